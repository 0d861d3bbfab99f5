/*
 * Hands SQLite a copy of a string as a UTF-8 result: read up to its NUL when possible, by length
 * otherwise.
 */
#include "ResultText.h"

#include <climits>
#include <sqlite3.h>

namespace zort {

void setResultText(sqlite3_context *context, const std::string &text)
{
    if (text.size() < INT_MAX && text.find('\0') == std::string::npos)
        sqlite3_result_text(context, text.c_str(), -1, SQLITE_TRANSIENT);
    else
        sqlite3_result_text64(context, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace zort
