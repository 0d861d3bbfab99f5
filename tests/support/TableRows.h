#pragma once

// Tables built by hand in tests, edited as rows of decoded cells.
#include "xls/Table.h"

#include <cstddef>
#include <vector>

namespace zort::test {

inline std::vector<std::vector<xls::Cell>> rowsOf(const xls::Table &table)
{
    std::vector<std::vector<xls::Cell>> rows;
    rows.reserve(table.rowCount());
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.values(r));
    return rows;
}

// Rebuilds `table` from its rows as `edit` leaves them; the columns stay.
template<typename Edit> void editRows(xls::Table &table, Edit edit)
{
    auto rows = rowsOf(table);
    edit(rows);
    table = xls::Table(table.columns, rows);
}

} // namespace zort::test
