// Opens a workbook from memory and reads the table of every defined name. Only FormatError may
// leave the reader; anything else escapes and is a finding.
#include "FuzzInput.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Inputs larger than kMaxInputSize return at once and are never tried.
    if (size > kMaxInputSize)
        return 0;
    const auto input = asBytes(data, size);
    try {
        // The input is copied into a vector for fromBytes.
        const auto book = zort::xls::Workbook::fromBytes({input.begin(), input.end()});
        (void)book.sheetNames();
        for (const auto &name : book.names()) {
            try {
                const auto table = book.readTable(name);
                for (std::size_t r = 0; r < table.rowCount(); ++r) {
                    for (std::size_t c = 0; c < table.columnCount(); ++c) {
                        const auto cell = table.cell(r, c);
                        if (cell.type == zort::xls::CellType::Text)
                            (void)table.text(cell);
                    }
                }
                // Row rowCount() is one past the last row. Reading it must give an Empty cell
                // rather than an error or data.
                if (table.cell(table.rowCount(), 0).type != zort::xls::CellType::Empty)
                    finding("a cell past the table's last row is not empty");
                // Reaching this line means readTable succeeded, so the name must have had an area.
                if (!name.area)
                    finding("a name without an area read as a table");
            } catch (const zort::xls::FormatError &) { }
            // This check sits outside the inner try, so it also runs for names whose table fails
            // to read.
            if (book.findName(name.name) == nullptr)
                finding("a listed name cannot be found by its name");
        }
    } catch (const zort::xls::FormatError &) { }
    return 0;
}
