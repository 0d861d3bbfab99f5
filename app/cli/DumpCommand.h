#pragma once

#include <iosfwd>
#include <string>

namespace zort::cli {

// Prints what the reader sees in the workbook at `path` as one JSON object on `out`: its format,
// its sheets and every user-defined name with its area and table, written as it is read (a
// table row at a time), so that memory stays small however large the tables are. Returns 0.
// When the file cannot be opened, prints the reason on `err`, nothing on `out`, and returns 2;
// when a table in it turns out damaged, the output stops there, unfinished, the reason goes to
// `err` and the status is 2 as well.
int runDump(const std::string &path, std::ostream &out, std::ostream &err);

} // namespace zort::cli
