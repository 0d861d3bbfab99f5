#pragma once

struct sqlite3;

namespace zort {

// Registers on a database what translated statements call: zort_concat, zort_num and the
// collation zort_nocase (also the collation of every workbook table's columns); LIKE is
// replaced by one that ignores case in every script. Throws DataSourceError.
void registerDialect(sqlite3 *db);

} // namespace zort
