/*
 * Builds workbooks through WorkbookBuilder whose named areas reach far past the few cells they
 * hold, or whose file is large while holding little, so that a reader sizing its work by area or
 * by file size would take far more memory than the data needs. Each function adds one or two
 * sheets, a handful of cells and one or more names, then returns the built bytes;
 * writeSparseWorkbook instead writes to disk and lengthens the file with resize_file.
 */
#include "MemoryBombs.h"

#include "WorkbookBuilder.h"

#include <filesystem>

namespace zort::test {

namespace {

constexpr std::uint16_t kIgnoredRecord = 0x00EC; // drawing data: no reader of cells looks at it

xls::Area area(std::uint32_t firstRow, std::uint16_t firstColumn, std::uint32_t lastRow,
               std::uint16_t lastColumn, bool wholeColumns = false)
{
    // Only the wholeColumns flag varies here: farCornerWorkbook sets it for its A:IV name, and
    // every other area leaves it false.
    return {firstRow, lastRow, firstColumn, lastColumn, wholeColumns, false};
}

} // namespace

std::vector<std::byte> farCornerWorkbook(std::size_t paddingBytes)
{
    WorkbookBuilder b;
    auto &sheet = b.addSheet("Corner");
    sheet.setText(0, 0, "Header").setNumber(0xFFFF, 0xFF, 1);
    auto &padding = b.addSheet("Padding");
    const std::vector<std::byte> chunk(8000, std::byte {0x5A});
    // Whole 8000-byte records are added until at least paddingBytes are written, so the padding
    // rounds up: 20000 asked gives three records, 24000 bytes.
    for (std::size_t written = 0; written < paddingBytes; written += chunk.size())
        padding.addRecord(kIgnoredRecord, chunk);
    b.addName("All", 0, area(0, 0, 0xFFFF, 0xFF, true));
    return b.build();
}

std::vector<std::byte> manyLargeNamesWorkbook(std::size_t names, std::uint16_t lastRow)
{
    WorkbookBuilder b;
    auto &sheet = b.addSheet("Data");
    sheet.setText(0, 0, "Header").setNumber(lastRow, 0xFF, 1);
    for (std::size_t i = 1; i <= names; ++i)
        b.addName("N" + std::to_string(i), 0, area(0, 0, lastRow, 0xFF));
    return b.build();
}

std::vector<std::byte> repeatedStringWorkbook(std::uint16_t rows, std::size_t length)
{
    WorkbookBuilder b;
    auto &sheet = b.addSheet("Контроль");
    const char *headers[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
    for (std::uint16_t c = 0; c < 6; ++c)
        sheet.setText(0, c, headers[c]);
    const std::string text(length, 'x');
    // The counter is 32 bits wide so that `i <= rows` still ends when rows is 65535; a 16-bit
    // counter would wrap to 0 and loop for ever.
    for (std::uint32_t i = 1; i <= rows; ++i) {
        const auto r = static_cast<std::uint16_t>(i);
        sheet.setNumber(r, 0, 1).setNumber(r, 1, 1).setNumber(r, 2, 1).setNumber(r, 3, r);
        sheet.setText(r, 4, text).setNumber(r, 5, 1);
    }
    // Rows 0 to `rows` cover the header row plus every check row.
    b.addName("T_Check", 0, area(0, 0, rows, 5));
    return b.build();
}

void writeSparseWorkbook(const std::string &path, std::uint64_t size)
{
    WorkbookBuilder b;
    auto &sheet = b.addSheet("Титульный");
    sheet.setText(0, 0, "ID_Element").setText(0, 1, "Val");
    sheet.setText(1, 0, "P_OKUD").setText(1, 1, "0606024");
    b.addName("Data_Adr", 0, area(0, 0, 1, 1));
    b.writeFile(path);
    // The file is made longer than the bytes just written; the form stays intact at the front.
    std::filesystem::resize_file(path, size);
}

} // namespace zort::test
