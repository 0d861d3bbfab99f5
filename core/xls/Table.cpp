/*
 * Implements Table. The hand-made constructor flattens rows into StoredCells, and the other
 * constructor takes cells already sorted by row and column. Both leave m_rowStart as an offset per
 * row, so a row's cells form one run in m_cells. Lookups either index a full row directly or
 * binary-search a partial one. Text references go to the table's own texts, or to the shared
 * TextSource when kSharedText is set.
 */
#include "Table.h"

#include <algorithm>
#include <stdexcept>

namespace zort::xls {

std::string_view errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#N/A";
    }
}

Table::Table(std::vector<std::string> columnNames, const std::vector<std::vector<Cell>> &rows)
    : columns(std::move(columnNames))
{
    // Rows and columns are later cast to 16 and 8 bits, so larger tables could not be stored.
    if (columns.size() > 256 || rows.size() > 65536)
        throw std::length_error("a table holds at most 256 columns and 65536 rows");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::size_t width = std::min(rows[r].size(), columns.size());
        for (std::size_t c = 0; c < width; ++c) {
            const Cell &value = rows[r][c];
            if (value.type == CellType::Empty)
                continue;
            // A text cell's reference is its position in m_texts; other cells pass 0, which make
            // ignores.
            std::uint32_t text = 0;
            if (value.type == CellType::Text) {
                text = static_cast<std::uint32_t>(m_texts.size());
                m_texts.push_back(value.text);
            }
            m_cells.push_back(StoredCell::make(value.type, value.number, text,
                                               static_cast<std::uint16_t>(r),
                                               static_cast<std::uint8_t>(c), m_numbers));
        }
    }
    index(rows.size());
}

Table::Table(std::vector<std::string> columnNames, std::size_t rowCount,
             std::vector<StoredCell> cells, std::vector<double> numbers,
             std::vector<std::string> texts, std::shared_ptr<const TextSource> strings,
             std::vector<std::uint32_t> rowStart)
    : columns(std::move(columnNames))
    , m_cells(std::move(cells))
    , m_numbers(std::move(numbers))
    , m_texts(std::move(texts))
    , m_strings(std::move(strings))
{
    // A rowStart is taken as given only when its size and last entry match the cells; otherwise
    // index rebuilds it and checks every cell on the way.
    if (rowStart.size() == rowCount + 1 && rowStart.back() == m_cells.size())
        m_rowStart = std::move(rowStart);
    else
        index(rowCount);
}

void Table::index(std::size_t rowCount)
{
    // Counting sort over already-ordered cells: for row indices 0, 0 and 2 with rowCount 3, the
    // counts [0,2,0,1] become the prefix sums [0,2,2,3].
    m_rowStart.assign(rowCount + 1, 0);
    std::uint32_t *const starts = m_rowStart.data();
    const std::size_t width = columns.size();
    for (const StoredCell &cell : m_cells) {
        if (cell.row >= rowCount || cell.column >= width
            || ((cell.kind & StoredCell::kNumberApart) && cell.value >= m_numbers.size()))
            throw std::invalid_argument("a table cell lies outside its table");
        ++starts[std::size_t {cell.row} + 1];
    }
    for (std::size_t r = 1; r <= rowCount; ++r)
        starts[r] += starts[r - 1];
}

TableCell Table::findInRow(std::uint32_t begin, std::uint32_t count, std::size_t column) const
{
    const auto first = m_cells.begin() + begin;
    const auto last = first + count;
    // This relies on the cells of a row being sorted by column.
    const auto found =
            std::lower_bound(first, last, column,
                             [](const StoredCell &cell, std::size_t c) { return cell.column < c; });
    if (found == last || found->column != column)
        return {};
    return expanded(*found);
}

std::string Table::text(const TableCell &cell) const
{
    if (cell.type != CellType::Text)
        return {};
    if (cell.text & kSharedText) {
        // A shared reference without a TextSource yields empty text rather than throwing.
        if (!m_strings)
            return {};
        return m_strings->text(cell.text & ~kSharedText);
    }
    if (cell.text >= m_texts.size())
        return {};
    return m_texts[cell.text];
}

Cell Table::value(std::size_t row, std::size_t column) const
{
    const TableCell cell = this->cell(row, column);
    return {cell.type, cell.number, text(cell)};
}

std::vector<Cell> Table::values(std::size_t row) const
{
    std::vector<Cell> cells;
    cells.reserve(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        cells.push_back(value(row, c));
    return cells;
}

std::size_t Table::storageBytes() const
{
    std::size_t bytes = m_cells.capacity() * sizeof(StoredCell)
                        + m_numbers.capacity() * sizeof(double)
                        + m_rowStart.capacity() * sizeof(std::uint32_t)
                        + m_texts.capacity() * sizeof(std::string);
    // Heap bytes are counted only for texts whose capacity exceeds 15; shorter ones count as held
    // within the string object.
    for (const std::string &text : m_texts)
        bytes += text.capacity() > 15 ? text.capacity() : 0;
    return bytes;
}

} // namespace zort::xls
