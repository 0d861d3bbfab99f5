#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zort::xls {

enum class CellType : std::uint8_t {
    Empty,
    Number,
    Text, // text is UTF-8
    Boolean, // number is 0 or 1
    Error, // number is the BIFF error code (0x07 is #DIV/0!)
    Date, // a number whose cell format is a date or time; number is the serial
};

// A cell's value with its text decoded: what Table::value gives, and what tables built by hand
// (tests, tools) are made of.
struct Cell
{
    CellType type = CellType::Empty;
    double number = 0;
    std::string text;

    friend bool operator==(const Cell &, const Cell &) = default;
};

// A cell as Table::cell gives it: a text cell holds which text it is, and Table::text decodes
// it, so a text used by many cells is kept once.
struct TableCell
{
    double number = 0;
    std::uint32_t text = 0; // text cells only: the table's reference to the text
    std::uint8_t column = 0; // the cell's column in its table
    CellType type = CellType::Empty;
    std::uint16_t row = 0; // the cell's row in its table (in its area, of a header cell)
};

// How a table keeps a cell that holds something, 8 bytes: a text reference, a boolean, an
// error code or a whole number is held in place; any other number sits in the table's list of
// numbers, which `value` then indexes. Table::cell gives it back as a TableCell.
struct StoredCell
{
    static constexpr std::uint8_t kNumberApart = 0x80; // in kind: value indexes the numbers

    std::uint32_t value = 0;
    std::uint16_t row = 0; // the cell's row in its table, 0-based
    std::uint8_t column = 0; // the cell's column in its table
    std::uint8_t kind = 0; // the CellType, with kNumberApart

    CellType type() const { return static_cast<CellType>(kind & ~kNumberApart); }

    // The cell of that type, number and text reference (text cells only); a number it cannot
    // hold in place is added to `numbers`.
    static StoredCell make(CellType type, double number, std::uint32_t text, std::uint16_t row,
                           std::uint8_t column, std::vector<double> &numbers)
    {
        StoredCell cell {0, row, column, static_cast<std::uint8_t>(type)};
        if (type == CellType::Text) {
            cell.value = text;
        } else if (type != CellType::Empty) {
            // Whole numbers in 32 bits, -0 and NaN aside, are kept in place.
            if (number >= -2147483648.0 && number <= 2147483647.0
                && number == static_cast<double>(static_cast<std::int32_t>(number))
                && !(number == 0 && std::signbit(number))) {
                cell.value = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
            } else {
                cell.value = static_cast<std::uint32_t>(numbers.size());
                cell.kind |= kNumberApart;
                numbers.push_back(number);
            }
        }
        return cell;
    }
};
static_assert(sizeof(StoredCell) == 8);

// The spreadsheet's own text for a BIFF error code ("#DIV/0!"), "#N/A" for unknown codes.
std::string_view errorText(std::uint8_t code);

// Decodes the shared strings a table refers to; the workbook's shared strings are one.
class TextSource
{
public:
    virtual ~TextSource() = default;
    // Throws FormatError Corrupt for an index past the strings.
    virtual std::string text(std::uint32_t index) const = 0;
};

// A named area read as a table: the first row names the columns, every further row of the
// area is a record (empty rows included); an area past the sheet's used range ends there.
//
// Only the cells that hold something are kept, row by row in column order: an empty cell, an
// empty row or a mostly empty area costs next to nothing. A row whose every cell is filled is
// looked up directly, any other row by a binary search over its cells.
class Table
{
public:
    // A text reference with this bit set names a shared string of `strings` (its index in the
    // low bits); without it, one of the table's own texts.
    static constexpr std::uint32_t kSharedText = 0x80000000u;

    Table() = default;
    // A table made by hand: every row is cut or padded to the columns' count. Throws
    // std::length_error past 256 columns or 65,536 rows, which no sheet holds.
    Table(std::vector<std::string> columns, const std::vector<std::vector<Cell>> &rows);
    // A table from cells already sorted by row and then column, each row's columns distinct
    // and below the columns' count; empty cells may be left out. `numbers` are the numbers the
    // cells hold apart, `texts` the texts without kSharedText.
    // `rowStart`, when it has rowCount + 1 entries, tells where each row's cells start (and
    // the end), as the cells' reader found them; otherwise the table finds them.
    Table(std::vector<std::string> columns, std::size_t rowCount, std::vector<StoredCell> cells,
          std::vector<double> numbers, std::vector<std::string> texts,
          std::shared_ptr<const TextSource> strings, std::vector<std::uint32_t> rowStart = {});

    std::vector<std::string> columns; // UTF-8; an empty header cell is "F<n>", n 1-based

    std::size_t rowCount() const { return m_rowStart.empty() ? 0 : m_rowStart.size() - 1; }
    std::size_t columnCount() const { return columns.size(); }

    // The cell at `row`, `column`; an Empty cell past the table or where nothing was written.
    TableCell cell(std::size_t row, std::size_t column) const
    {
        if (row + 1 >= m_rowStart.size() || column >= columns.size())
            return {};
        const std::uint32_t begin = m_rowStart[row];
        const std::uint32_t count = m_rowStart[row + 1] - begin;
        if (count == columns.size())
            return expanded(m_cells[begin + column]); // a full row
        return findInRow(begin, count, column);
    }

    // A text cell's text (decoded from the workbook's shared strings when it refers to one);
    // empty for other cells. Throws FormatError Corrupt when a shared string is damaged.
    std::string text(const TableCell &cell) const;
    // The cell with its text decoded.
    Cell value(std::size_t row, std::size_t column) const;
    // A whole row decoded, columnCount() cells.
    std::vector<Cell> values(std::size_t row) const;

    // What the table keeps besides its column names, in bytes (a measure for tests).
    std::size_t storageBytes() const;

private:
    TableCell findInRow(std::uint32_t begin, std::uint32_t count, std::size_t column) const;
    void index(std::size_t rowCount);
    TableCell expanded(const StoredCell &cell) const
    {
        TableCell whole;
        whole.column = cell.column;
        whole.row = cell.row;
        whole.type = cell.type();
        if (whole.type == CellType::Text)
            whole.text = cell.value;
        else if (cell.kind & StoredCell::kNumberApart)
            whole.number = m_numbers[cell.value];
        else
            whole.number = static_cast<double>(static_cast<std::int32_t>(cell.value));
        return whole;
    }

    std::vector<StoredCell> m_cells; // the cells that hold something, by row and column
    std::vector<double> m_numbers; // the numbers cells hold apart
    std::vector<std::uint32_t> m_rowStart; // row r's cells are [m_rowStart[r], m_rowStart[r+1])
    std::vector<std::string> m_texts; // texts of this table's own cells
    // What decodes the shared strings; it keeps the workbook's data alive.
    std::shared_ptr<const TextSource> m_strings;
};

} // namespace zort::xls
