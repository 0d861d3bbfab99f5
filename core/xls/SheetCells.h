#pragma once

#include "WorkbookGlobals.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zort::xls {

// The cells of one area of a sheet, clipped to the sheet's used range: `rows` rows of `width`
// cells from the area's first row and column, which are kept even when the sheet has nothing
// in them. The first row is kept apart in `header`, the rows below it in `cells`, so that a
// table is made from them without moving its cells. Only cells that hold something are listed,
// sorted by row and column, each once (StoredCell::row of `cells` counts from the row below the
// first, 0-based). A text cell refers to texts[i] or, with Table::kSharedText, to a shared
// string.
struct AreaCells
{
    std::vector<TableCell> header;
    std::vector<StoredCell> cells;
    std::vector<double> numbers; // the numbers `cells` hold apart
    // Where each row's cells start in `cells`, one more for the end, when they came in order;
    // empty otherwise (the table then finds them itself).
    std::vector<std::uint32_t> rowStart;
    std::vector<std::string> texts;
    std::size_t rows = 0;
    std::size_t width = 0;
};

// Reads the sheet substream at globals.sheets[sheet] and keeps only the cells inside `area`,
// while tracking the sheet's last used row and column. Throws Corrupt for damaged records, and
// when the area would keep more than `cellLimit` cells that hold something (or mark
// a cell emptied out of order).
// With decodeSharedStrings, each shared string the area uses is decoded once into `texts`;
// without, its cells refer to it in the shared strings.
AreaCells readAreaCells(std::span<const std::byte> stream, const WorkbookGlobals &globals,
                        int sheet, const Area &area, std::size_t cellLimit,
                        bool decodeSharedStrings);

} // namespace zort::xls
