#pragma once

#include <string>

struct sqlite3_context;

namespace zort {

// Makes a copy of `text` the result of a column or a function. SQLite copies a text it is given
// by its length without a NUL after it, and copies it once more, to add one, when the text is
// read; a text given up to its NUL is copied with that NUL, once. A text holding a NUL of its own
// is given by its length, so that it is not cut there.
void setResultText(sqlite3_context *context, const std::string &text);

} // namespace zort
