// Sheets of random cell records, mostly in the order writers put them and now and then not,
// read as a table and compared with a plain model of what the records mean: the later record
// for a cell wins, an empty one takes the cell away, and the table ends where the sheet's used
// range ends. The reader takes ordinary runs of cells one way and everything else another;
// the sheets here switch between the two at every kind of record.
#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/Workbook.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::SheetBuilder;
using zort::test::WorkbookBuilder;

namespace {

// What an RK value stands for, decoded the long way.
double rkValue(std::uint32_t rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = static_cast<double>(static_cast<std::int32_t>(rk & 0xFFFFFFFCu) / 4);
    } else {
        const std::uint64_t bits = std::uint64_t {rk & 0xFFFFFFFCu} << 32;
        value = std::bit_cast<double>(bits);
    }
    return (rk & 0x01) ? value / 100 : value;
}

std::vector<std::byte> textFormulaWithoutString(std::uint16_t row, std::uint16_t column);

// The sheet as its records say it should read.
class SheetModel
{
public:
    void set(std::uint32_t row, std::uint16_t column, const Cell &cell)
    {
        used = true;
        lastRow = std::max(lastRow, row);
        lastColumn = std::max(lastColumn, column);
        if (cell.type == CellType::Empty)
            cells.erase({row, column});
        else
            cells[{row, column}] = cell;
    }
    Cell at(std::uint32_t row, std::uint16_t column) const
    {
        const auto found = cells.find({row, column});
        return found == cells.end() ? Cell {} : found->second;
    }

    std::map<std::pair<std::uint32_t, std::uint16_t>, Cell> cells;
    bool used = false;
    std::uint32_t lastRow = 0;
    std::uint16_t lastColumn = 0;
};

class RandomSheet
{
public:
    RandomSheet(unsigned seed, SheetBuilder &sheet)
        : m_random(seed)
        , m_sheet(sheet)
    { }

    // One record (or a FORMULA with its STRING) for the cell at row, column.
    void writeCell(std::uint16_t row, std::uint16_t column)
    {
        m_pendingText.reset(); // any cell record ends the wait for a STRING
        switch (pick(18)) {
        case 0:
        case 1: { // the common whole number, in an RK or a NUMBER
            const auto n = static_cast<std::int32_t>(pick(2001)) - 1000;
            if (pick(2) == 0)
                m_sheet.setRk(row, column, (static_cast<std::uint32_t>(n) << 2) | 0x02);
            else
                m_sheet.setNumber(row, column, n);
            m_model.set(row, column, number(n));
            break;
        }
        case 2: { // an RK in hundredths, or a double's high half (no NaN: it equals nothing)
            std::uint32_t rk = static_cast<std::uint32_t>(m_random());
            if ((rk & 0x02) == 0 && (rk & 0x7FF00000u) == 0x7FF00000u)
                rk &= ~0x40000000u;
            m_sheet.setRk(row, column, rk);
            m_model.set(row, column, number(rkValue(rk)));
            break;
        }
        case 3: { // numbers that cannot sit in 32 bits
            static const double odd[] = {0.5, -0.0, 2147483648.0, -2147483649.0, 1e300, -1.25};
            const double n = odd[pick(6)];
            if (pick(2) == 0)
                m_sheet.setNumber(row, column, n);
            else
                m_sheet.setFormulaNumber(row, column, n);
            m_model.set(row, column, number(n));
            break;
        }
        case 4:
        case 5: { // a shared string
            const std::string t = "текст " + std::to_string(pick(30));
            m_sheet.setText(row, column, t);
            m_model.set(row, column, text(t));
            break;
        }
        case 6: {
            const std::string t = "label " + std::to_string(pick(30));
            m_sheet.setLabel(row, column, t);
            m_model.set(row, column, text(t));
            break;
        }
        case 7:
        case 8: {
            const auto n = static_cast<double>(pick(100000)) - 50000;
            m_sheet.setFormulaNumber(row, column, n);
            m_model.set(row, column, number(n));
            break;
        }
        case 9: {
            const std::string t = "итог " + std::to_string(pick(10));
            m_sheet.setFormulaText(row, column, t, pick(3) == 0 ? 0x04BC : 0);
            m_model.set(row, column, text(t));
            break;
        }
        case 10: {
            const bool b = pick(2) != 0;
            if (pick(2) == 0)
                m_sheet.setFormulaBoolean(row, column, b);
            else
                m_sheet.setBoolean(row, column, b);
            m_model.set(row, column, boolean(b));
            break;
        }
        case 11: {
            const bool formula = pick(2) == 0;
            const std::uint8_t code = formula ? zort::test::kErrorDiv0 : zort::test::kErrorNa;
            if (formula)
                m_sheet.setFormulaError(row, column, code);
            else
                m_sheet.setError(row, column, code);
            m_model.set(row, column, error(code));
            break;
        }
        case 12:
            m_sheet.setFormulaEmpty(row, column);
            m_model.set(row, column, text(""));
            break;
        case 13:
            m_sheet.setBlank(row, column);
            m_model.set(row, column, empty);
            break;
        case 14: {
            const double serial = 45000 + pick(400);
            m_sheet.setDate(row, column, serial);
            m_model.set(row, column, date(serial));
            break;
        }
        case 15: { // a text formula whose STRING has not come (yet)
            m_sheet.addRecord(0x0006, textFormulaWithoutString(row, column));
            m_model.set(row, column, text(""));
            m_pendingText = {row, column};
            break;
        }
        case 16: { // a cell further down written and emptied again at once, then this one
            const auto below = static_cast<std::uint16_t>(row + 1 + pick(3));
            writeCell(below, column);
            m_sheet.setBlank(below, column);
            m_model.set(below, column, empty);
            writeCell(row, column);
            break;
        }
        default: { // a record that holds no cell
            m_sheet.addRecord(0x0208, std::vector<std::byte>(16, std::byte {0})); // ROW
            writeCell(row, column);
            break;
        }
        }
    }

    // A run of RK numbers, or of empty cells, from `column` on.
    void pastColumnIV(std::uint16_t row)
    {
        m_pendingText.reset();
        m_sheet.setNumber(row, 300, 1);
    }

    void writeRun(std::uint16_t row, std::uint16_t column, std::uint16_t count)
    {
        m_pendingText.reset();
        if (pick(4) == 0) {
            m_sheet.setMulBlank(row, column, static_cast<std::uint16_t>(column + count - 1));
            for (std::uint16_t c = 0; c < count; ++c)
                m_model.set(row, static_cast<std::uint16_t>(column + c), empty);
            return;
        }
        std::vector<std::uint32_t> rks;
        for (std::uint16_t c = 0; c < count; ++c) {
            // Whole numbers mostly; else any RK with no NaN or infinity among them.
            const std::uint32_t rk = pick(3) == 0
                                             ? static_cast<std::uint32_t>(m_random()) & ~0x40000000u
                                             : (pick(500) << 2) | 0x02;
            rks.push_back(rk);
            m_model.set(row, static_cast<std::uint16_t>(column + c), number(rkValue(rk)));
        }
        m_sheet.setMulRk(row, column, rks);
    }

    // Rows in order, their cells in order with gaps, now and then a record out of place.
    void write(std::uint16_t rows, std::uint16_t columns)
    {
        for (std::uint16_t row = 0; row < rows; ++row) {
            if (pick(6) == 0)
                continue; // an empty row
            for (std::uint16_t column = 0; column < columns;) {
                if (pick(8) == 0) {
                    const auto count = static_cast<std::uint16_t>(
                            1 + pick(std::min<unsigned>(4, columns - column)));
                    writeRun(row, column, count);
                    column = static_cast<std::uint16_t>(column + count);
                    continue;
                }
                if (pick(4) != 0)
                    writeCell(row, column);
                ++column;
                if (pick(25) == 0) // out of place: anywhere, earlier or later
                    writeCell(static_cast<std::uint16_t>(pick(rows + 2u)),
                              static_cast<std::uint16_t>(pick(columns + 2u)));
                if (pick(12) == 0) // a cell past column IV is no cell, but a cell record
                    pastColumnIV(row);
                if (pick(6) == 0)
                    writeString();
            }
        }
        if (pick(4) == 0) // a run of numbers that ends the used range
            writeRun(static_cast<std::uint16_t>(pick(rows)), columns, 3);
    }

    // A STRING record: the text of a text formula just before it, else of nothing.
    void writeString()
    {
        const std::string t = "string " + std::to_string(pick(100));
        m_sheet.addRecord(0x0207, zort::test::RecordBody().biff8String(t).take());
        if (m_pendingText) {
            m_model.set(m_pendingText->first, m_pendingText->second, text(t));
            m_pendingText.reset();
        }
    }

    const SheetModel &model() const { return m_model; }

private:
    unsigned pick(unsigned n) { return static_cast<unsigned>(m_random() % n); }

    std::mt19937 m_random;
    SheetBuilder &m_sheet;
    SheetModel m_model;
    // The cell of a text formula written without its STRING, while no cell record followed.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> m_pendingText;
};

// A FORMULA whose result is a text, which a STRING record is to bring.
std::vector<std::byte> textFormulaWithoutString(std::uint16_t row, std::uint16_t column)
{
    zort::test::RecordBody b;
    b.u16(row).u16(column).u16(0);
    b.u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u16(0xFFFF); // the result: a text to come
    b.u16(0).u32(0).u16(3).u8(0x1E).u16(1); // options, cache, the formula =1
    return b.take();
}

} // namespace

// Four hundred sheets, each read through three areas (one at the sheet's corner, one inside it,
// one reaching past it), with texts decoded at once and on demand.
TEST(SheetCellsModel, RandomSheetsReadAsTheirRecordsSay)
{
    for (unsigned seed = 1; seed <= 400; ++seed) {
        WorkbookBuilder book;
        auto &sheet = book.addSheet("S");
        RandomSheet random(seed, sheet);
        const auto rows = static_cast<std::uint16_t>(3 + seed % 40);
        const auto columns = static_cast<std::uint16_t>(1 + seed % 9);
        random.write(rows, columns);
        const std::vector<Area> areas = {
                area(0, 0, rows, columns),
                area(1 + seed % 3, seed % 2, rows / 2 + 2,
                     static_cast<std::uint16_t>(columns / 2 + 1)),
                area(seed % 5, 1, 0xFFFF, 255),
        };
        for (std::size_t a = 0; a < areas.size(); ++a)
            book.addName("T" + std::to_string(a), 0, areas[a]);
        const Workbook workbook = Workbook::fromBytes(book.build());
        const SheetModel &model = random.model();
        for (std::size_t a = 0; a < areas.size(); ++a) {
            const Area &ar = areas[a];
            std::size_t rowCount = 0;
            std::size_t columnCount = 1;
            if (model.used && model.lastRow > ar.firstRow)
                rowCount = std::min<std::uint32_t>(model.lastRow, ar.lastRow) - ar.firstRow;
            if (model.used && model.lastColumn >= ar.firstColumn)
                columnCount = std::min(model.lastColumn, ar.lastColumn) - ar.firstColumn + 1u;
            for (const TextReading reading : {TextReading::Decode, TextReading::OnDemand}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", area " + std::to_string(a));
                const Table t = workbook.readTable("T" + std::to_string(a), reading);
                ASSERT_EQ(t.rowCount(), rowCount);
                ASSERT_EQ(t.columnCount(), columnCount);
                for (std::size_t r = 0; r < rowCount; ++r) {
                    for (std::size_t c = 0; c < columnCount; ++c) {
                        const Cell expected =
                                model.at(static_cast<std::uint32_t>(ar.firstRow + 1 + r),
                                         static_cast<std::uint16_t>(ar.firstColumn + c));
                        ASSERT_EQ(t.value(r, c), expected) << "row " << r << ", column " << c;
                    }
                }
            }
        }
    }
}
