#include "SheetCells.h"

#include "BiffRecords.h"
#include "ByteReader.h"
#include "CodePage.h"
#include "ContinuedReader.h"
#include "FormatError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace zort::xls {

namespace {

constexpr std::uint16_t kMaxColumn = 0xFF; // a BIFF sheet has columns A..IV
constexpr std::size_t kReservedCells = std::size_t(1) << 20; // at most reserved ahead
constexpr std::size_t kReadAhead = 1024; // bytes of the stream asked for ahead of the records

double rkNumber(std::uint32_t rk)
{
    double value = 0;
    if (rk & 0x02)
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    else
        value = std::bit_cast<double>(std::uint64_t {rk & 0xFFFFFFFCu} << 32);
    if (rk & 0x01)
        value /= 100;
    return value;
}

std::string bytesText(std::uint16_t codePage, std::span<const std::byte> bytes)
{
    return decodeCodePage(codePage, {reinterpret_cast<const char *>(bytes.data()), bytes.size()});
}

// Collects the cells of one area while walking a sheet's records. Only cells that hold
// something are kept; they usually come in row and column order and are simply appended. The
// area's first row, the header, is kept by column apart from the rows below it.
class AreaCollector
{
public:
    AreaCollector(std::span<const std::byte> stream, const WorkbookGlobals &globals,
                  const Area &area, std::size_t cellLimit, bool decodeSharedStrings)
        : m_stream(stream)
        , m_globals(globals)
        , m_area(area)
        , m_limit(cellLimit)
        , m_decodeSharedStrings(decodeSharedStrings)
    {
        const std::uint16_t lastColumn = std::min(area.lastColumn, kMaxColumn);
        m_width = area.firstColumn > lastColumn ? 1 : lastColumn - area.firstColumn + 1;
        m_texts.emplace_back(); // text 0: the empty text
    }

    void read(std::size_t offset, const std::string &sheetName);
    AreaCells finish();

private:
    // Reads the next record into `r`, first taking the records of an ordinary sheet itself:
    // see the definition. False at the end of the stream.
    bool nextUncommon(RecordReader &reader, Record &r);
    void handle(const Record &r, RecordReader &reader);
    void cellRecord(const Record &r, RecordReader &reader);
    // The same for a record too short for its fixed fields: read field by field, so that the
    // field missing is named.
    void shortCellRecord(const Record &r, RecordReader &reader);
    void mulRk(std::uint16_t row, std::uint16_t column, std::span<const std::byte> items);
    // Notes a used cell; returns whether it lies inside the area.
    bool use(std::uint32_t row, std::uint16_t column)
    {
        // Both start at 0, so the first cell's place is simply taken.
        m_used = true;
        m_lastRow = std::max(m_lastRow, row);
        m_lastColumn = std::max(m_lastColumn, column);
        return row >= m_area.firstRow && row <= m_area.lastRow && column >= m_area.firstColumn
               && column <= m_area.lastColumn && column <= kMaxColumn;
    }
    // Keeps the cell at (row, column), which use() found inside the area, replacing what an
    // earlier record put there. Runs for every cell: the rare cases are kept out of line.
    void put(std::uint32_t row, std::uint16_t column, CellType type, double number,
             std::uint32_t text = 0)
    {
        const std::uint32_t areaRow = row - m_area.firstRow;
        const auto areaColumn = static_cast<std::uint8_t>(column - m_area.firstColumn);
        const auto row16 = static_cast<std::uint16_t>(areaRow - 1);
        const std::uint32_t key = placeKey(row16, areaColumn);
        // In order, each cell comes after the last one kept: one comparison with its place.
        if (areaRow == 0 || (key <= m_lastKey && !m_cells.empty()) || m_unordered
            || m_cells.size() + m_headerCells >= m_limit || m_rowStart.size() < row16) {
            putRarely(areaRow, areaColumn, type, number, text);
            return;
        }
        StoredCell cell {text, row16, areaColumn, static_cast<std::uint8_t>(type)};
        if (type != CellType::Text) {
            // Whole numbers in 32 bits (-0 and NaN aside) are kept in the cell.
            const bool whole = number >= -2147483648.0 && number <= 2147483647.0
                               && number == static_cast<double>(static_cast<std::int32_t>(number))
                               && (number != 0 || !std::signbit(number));
            if (!whole) {
                putRarely(areaRow, areaColumn, type, number, text);
                return;
            }
            cell.value = static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
        }
        if (m_rowStart.size() == row16) // the row's first cell
            m_rowStart.push_back(static_cast<std::uint32_t>(m_cells.size()));
        m_cells.push_back(cell);
        m_lastKey = key;
    }
    // put() for the header, a cell out of order or in place of another, a row's first cell,
    // a number held apart and the cell limit.
    void putRarely(std::uint32_t areaRow, std::uint8_t areaColumn, CellType type, double number,
                   std::uint32_t text);
    void putHeader(std::uint8_t column, CellType type, double number, std::uint32_t text);
    // An empty cell: it only takes away what an earlier record put at the same place.
    void clear(std::uint32_t row, std::uint16_t column);
    void numberCell(std::uint32_t row, std::uint16_t column, double value, std::uint16_t xf)
    {
        put(row, column, m_globals.formats.isDate(xf) ? CellType::Date : CellType::Number, value);
    }
    void formulaCell(std::uint32_t row, std::uint16_t column, const std::byte *result,
                     std::uint16_t xf);
    void sharedTextCell(std::uint32_t row, std::uint16_t column, std::uint32_t index,
                        const Record &r);
    std::uint32_t ownText(std::string text);
    std::uint32_t sharedText(std::uint32_t index, const Record &r);
    std::string labelText(const Record &r, RecordReader &reader, std::size_t skip);
    [[noreturn]] void tooManyCells() const;
    // Row and column in one number that sorts as they do: the row below the header, then the
    // column.
    static std::uint32_t placeKey(std::uint32_t row, std::uint32_t column)
    {
        return (row << 8) | column;
    }

    std::span<const std::byte> m_stream;
    const WorkbookGlobals &m_globals;
    Area m_area;
    std::size_t m_limit;
    bool m_decodeSharedStrings;
    std::size_t m_width = 1;
    std::array<TableCell, kMaxColumn + 1> m_header {}; // by column; Empty where none
    std::size_t m_headerCells = 0; // header cells that hold something
    std::vector<StoredCell> m_cells; // the rows below the header
    // Cells read by nextUncommon() wait here and go to m_cells in runs: appended one at a
    // time, every store to a cell would have the vector's ends read again.
    static constexpr std::size_t kBatch = 256;
    std::array<StoredCell, kBatch> m_batch;
    void flushBatch(std::size_t count);
    void beginRow(std::size_t firstCell);
    std::vector<double> m_numbers; // the numbers m_cells hold apart
    std::vector<std::uint32_t> m_rowStart; // while in order: where each row begun so far starts
    std::uint32_t m_lastKey = 0; // the place of m_cells.back()
    std::vector<std::string> m_texts;
    // Shared strings already decoded into m_texts: a string many cells use is decoded once.
    std::unordered_map<std::uint32_t, std::uint32_t> m_decoded;
    bool m_unordered = false; // a cell came before one already kept
    bool m_used = false;
    std::uint32_t m_lastRow = 0;
    std::uint16_t m_lastColumn = 0;
    // The cell of a FORMULA whose text result comes in the next STRING record: in the header
    // when m_pendingInHeader (m_pendingCell is then its column), else m_cells[m_pendingCell].
    std::size_t m_pendingCell = 0;
    bool m_pendingInHeader = false;
    bool m_pending = false;
};

void AreaCollector::read(std::size_t offset, const std::string &sheetName)
{
    RecordReader reader(m_stream, offset);
    Record r;
    if (offset >= m_stream.size() || !reader.next(r) || !r.is(RecordType::Bof))
        throw FormatError(ErrorKind::Corrupt,
                          "лист \"" + sheetName + "\" должен начинаться на смещении "
                                  + std::to_string(offset) + ", но записи BOF там нет");
    // The cells the area can hold, at most one per six bytes of what follows the sheet's start
    // (the smallest cell record); kept in place from the start rather than moved as they grow.
    const std::uint32_t lastRow = std::min<std::uint32_t>(m_area.lastRow, 0xFFFF);
    const std::size_t areaRows = lastRow > m_area.firstRow ? lastRow - m_area.firstRow : 0;
    // A sparse area over a huge sheet grows as it goes past a million cells (8 MB) instead of
    // taking that much address space at once.
    m_cells.reserve(std::min(
            {areaRows * m_width, m_limit, (m_stream.size() - offset) / 6 + 1, kReservedCells}));
    m_rowStart.reserve(std::min(areaRows, (m_stream.size() - offset) / 6) + 1);
    // Embedded charts bring BOF..EOF substreams of their own; only the outer level has cells.
    int depth = 1;
    while (depth > 0 && (depth == 1 ? nextUncommon(reader, r) : reader.next(r))) {
        if (r.is(RecordType::Bof)) {
            ++depth;
        } else if (r.is(RecordType::Eof)) {
            --depth;
        } else if (depth == 1) {
            try {
                handle(r, reader);
            } catch (const FormatError &e) {
                const std::string_view message = e.what();
                if (e.kind() != ErrorKind::Corrupt || message.starts_with("запись ")
                    || message.starts_with("область "))
                    throw;
                throw FormatError(ErrorKind::Corrupt, recordPlace(r.type, r.offset) + e.what());
            }
        }
    }
    if (depth > 0)
        throw FormatError(ErrorKind::Corrupt,
                          "поток книги обрезан: лист \"" + sheetName + "\" кончается на смещении "
                                  + std::to_string(reader.position()) + " без записи EOF");
}

// Most of a large sheet is number, shared-string and formula cells written row by row, with
// rows of RK numbers, and records that hold no cell (ROW, DBCELL, formats). Those are taken
// here in one loop whose state is kept in locals, for as long as each cell inside the area
// comes after the last one kept, in a row begun or the next one, and fits under the limit.
// Anything else (the header row, a cell out of order, a text or an empty formula result, a
// record too short for its fields or cut short, BOF and EOF) stops the loop, and the reader
// gives that record to the general path to read from its start: nothing of it is kept yet.
bool AreaCollector::nextUncommon(RecordReader &reader, Record &r)
{
    if (m_unordered)
        return reader.next(r);
    const std::byte *const stream = m_stream.data();
    const std::size_t streamSize = m_stream.size();
    std::size_t pos = reader.position();
    const std::uint32_t firstRow = m_area.firstRow;
    const std::uint32_t lastRow = m_area.lastRow;
    const std::uint16_t firstColumn = m_area.firstColumn;
    const std::uint16_t lastColumn = std::min(m_area.lastColumn, kMaxColumn);
    const std::size_t cellLimit = m_limit > m_headerCells ? m_limit - m_headerCells : 0;
    const bool sharedTextsKept = !m_decodeSharedStrings && m_globals.version == BiffVersion::Biff8;
    const std::size_t sharedCount = m_globals.strings.size();
    bool used = m_used;
    bool pending = m_pending;
    std::uint32_t usedRow = m_lastRow;
    std::uint16_t usedColumn = m_lastColumn;
    std::uint32_t lastKey = m_lastKey;
    std::size_t count = m_cells.size(); // kept, with those waiting in `batch`
    std::size_t rowsBegun = m_rowStart.size();
    std::array<StoredCell, kBatch> &batch = m_batch;
    std::size_t batched = 0;
    // Cells of one record share their cell format more often than not.
    std::uint16_t lastXf = 0;
    auto lastXfKind = static_cast<std::uint8_t>(m_globals.formats.isDate(0) ? CellType::Date
                                                                            : CellType::Number);
    const auto numberKind = [&](std::uint16_t xf) {
        if (xf != lastXf) {
            lastXf = xf;
            lastXfKind = static_cast<std::uint8_t>(m_globals.formats.isDate(xf) ? CellType::Date
                                                                                : CellType::Number);
        }
        return lastXfKind;
    };
    // A number is kept in the cell when whole, else in the list beside the cells.
    const auto placeNumber = [&](double number, std::uint8_t &kind) -> std::uint32_t {
        if (number >= -2147483648.0 && number <= 2147483647.0
            && number == static_cast<double>(static_cast<std::int32_t>(number))
            && (number != 0 || !std::signbit(number)))
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(number));
        kind |= StoredCell::kNumberApart;
        return static_cast<std::uint32_t>(m_numbers.size());
    };
    const auto inArea = [&](std::uint32_t row, std::uint16_t column) {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    };
    // Whether `cells` cells of the area from row16 (counted below the header) and place `key`
    // on come next in order and fit.
    const auto fitNext = [&](std::uint32_t row16, std::uint32_t key, std::size_t cells) {
        return (count == 0 || key > lastKey) && count + cells <= cellLimit
               && (rowsBegun == row16 || rowsBegun == row16 + 1);
    };
    // Keeps one cell of the area that fitNext() allowed.
    const auto keep = [&](std::uint32_t row, std::uint16_t column, std::uint32_t value,
                          std::uint8_t kind) {
        const std::uint32_t row16 = row - firstRow - 1;
        const std::uint32_t key = placeKey(row16, column - firstColumn);
        if (rowsBegun == row16) { // the row's first cell
            beginRow(count);
            ++rowsBegun;
        }
        if (batched == batch.size()) {
            flushBatch(batched);
            batched = 0;
        }
        batch[batched++] = {value, static_cast<std::uint16_t>(row16),
                            static_cast<std::uint8_t>(column - firstColumn), kind};
        ++count;
        lastKey = key;
    };
    const auto noteUsed = [&](std::uint32_t row, std::uint16_t column) {
        pending = false;
        used = true;
        usedRow = std::max(usedRow, row);
        usedColumn = std::max(usedColumn, column);
    };
    for (;;) {
        const std::size_t left = streamSize - pos;
        if (left < 4)
            break; // the end, or a header cut short: the reader tells which
        // Each record's length says where the next starts, and the hardware's own read-ahead
        // stops at every page: ask for the bytes a little ahead.
        if (left > kReadAhead)
            __builtin_prefetch(stream + pos + kReadAhead);
        const std::byte *const d = stream + pos + 4;
        const std::size_t size = loadU16(d - 2);
        if (size > left - 4)
            break;
        const auto type = static_cast<RecordType>(loadU16(d - 4));
        double number = 0;
        std::uint32_t value = 0;
        std::uint8_t kind = 0;
        if (type == RecordType::MulRk) {
            if (size < 6 || (size - 6) % 6 != 0)
                break;
            const std::uint16_t row = loadU16(d);
            const std::uint16_t column = loadU16(d + 2);
            const std::size_t end = std::min<std::size_t>(column + (size - 6) / 6, kMaxColumn + 1);
            if (end <= column)
                break; // nothing of it is a cell: the general path says so
            const std::size_t from = std::max<std::size_t>(column, firstColumn);
            const std::size_t to = std::min<std::size_t>(end, std::size_t {lastColumn} + 1);
            if (row >= firstRow && row <= lastRow && from < to) {
                if (row == firstRow)
                    break; // the header
                // Taken here only when every item can be: a row cut in two would be kept twice.
                const std::uint32_t row16 = row - firstRow - 1;
                if (!fitNext(row16, placeKey(row16, static_cast<std::uint32_t>(from - firstColumn)),
                             to - from))
                    break;
                for (std::size_t c = from; c < to; ++c) {
                    const std::byte *item = d + 4 + 6 * (c - column);
                    kind = numberKind(loadU16(item));
                    const std::uint32_t rk = loadU32(item + 2);
                    if ((rk & 0x03) == 0x02) { // a whole number in 30 bits
                        value = static_cast<std::uint32_t>(static_cast<std::int32_t>(rk) >> 2);
                    } else {
                        number = rkNumber(rk);
                        value = placeNumber(number, kind);
                        if (kind & StoredCell::kNumberApart)
                            m_numbers.push_back(number);
                    }
                    keep(row, static_cast<std::uint16_t>(c), value, kind);
                }
            }
            noteUsed(row, static_cast<std::uint16_t>(end - 1));
            pos += 4 + size;
            continue;
        }
        if (type == RecordType::Rk) {
            if (size < 10)
                break;
            kind = numberKind(loadU16(d + 4));
            const std::uint32_t rk = loadU32(d + 6);
            if ((rk & 0x03) == 0x02) {
                value = static_cast<std::uint32_t>(static_cast<std::int32_t>(rk) >> 2);
            } else {
                number = rkNumber(rk);
                value = placeNumber(number, kind);
            }
        } else if (type == RecordType::Number || type == RecordType::Formula) {
            // A formula's result is a number unless its last two bytes are FFFF.
            if (size < 14 || (type == RecordType::Formula && loadU16(d + 12) == 0xFFFF))
                break;
            kind = numberKind(loadU16(d + 4));
            number = std::bit_cast<double>(loadU64(d + 6));
            value = placeNumber(number, kind);
        } else if (type == RecordType::LabelSst) {
            if (size < 10 || !sharedTextsKept || loadU32(d + 6) >= sharedCount)
                break;
            kind = static_cast<std::uint8_t>(CellType::Text);
            value = Table::kSharedText | loadU32(d + 6);
        } else if (type == RecordType::Blank || type == RecordType::BoolErr
                   || type == RecordType::MulBlank || type == RecordType::Label
                   || type == RecordType::RString || type == RecordType::String
                   || type == RecordType::Bof || type == RecordType::Eof) {
            break;
        } else {
            pos += 4 + size; // no cell
            continue;
        }
        const std::uint16_t row = loadU16(d);
        const std::uint16_t column = loadU16(d + 2);
        if (column > kMaxColumn) {
            pending = false; // past column IV: no sheet of this format has it
            pos += 4 + size;
            continue;
        }
        if (inArea(row, column)) {
            if (row == firstRow)
                break; // the header
            const std::uint32_t row16 = row - firstRow - 1;
            if (!fitNext(row16, placeKey(row16, column - firstColumn), 1))
                break;
            keep(row, column, value, kind);
            if (kind & StoredCell::kNumberApart)
                m_numbers.push_back(number);
        }
        noteUsed(row, column);
        pos += 4 + size;
    }
    flushBatch(batched);
    m_used = used;
    m_pending = pending;
    m_lastRow = usedRow;
    m_lastColumn = usedColumn;
    m_lastKey = lastKey;
    reader = RecordReader(m_stream, pos);
    return reader.next(r);
}

// Kept out of nextUncommon()'s loop, whose state then stays in registers.
void AreaCollector::flushBatch(std::size_t count)
{
    m_cells.insert(m_cells.end(), m_batch.begin(), m_batch.begin() + count);
}

void AreaCollector::beginRow(std::size_t firstCell)
{
    m_rowStart.push_back(static_cast<std::uint32_t>(firstCell));
}

// An area costs what its cells that hold something cost, however far it reaches: a name over
// whole columns with one cell in a far corner is an ordinary, cheap table. Only a stream that
// keeps more cells than its bytes could hold honestly (every cell record takes at least six
// bytes) is damaged.
void AreaCollector::tooManyCells() const
{
    throw FormatError(ErrorKind::Corrupt,
                      "в области " + areaToA1(m_area) + " больше " + std::to_string(m_limit)
                              + " ячеек, намного больше, чем может быть в книге такого размера");
}

void AreaCollector::putRarely(std::uint32_t areaRow, std::uint8_t areaColumn, CellType type,
                              double number, std::uint32_t text)
{
    if (areaRow == 0) {
        putHeader(areaColumn, type, number, text);
        return;
    }
    const auto row16 = static_cast<std::uint16_t>(areaRow - 1);
    const std::uint32_t key = placeKey(row16, areaColumn);
    if (key <= m_lastKey && !m_cells.empty()) {
        if (key == m_lastKey) {
            m_cells.back() = StoredCell::make(type, number, text, row16, areaColumn, m_numbers);
            return;
        }
        m_unordered = true;
    }
    if (m_cells.size() + m_headerCells >= m_limit)
        tooManyCells();
    // In order, a row's cells start where the first of them is put.
    while (!m_unordered && m_rowStart.size() <= row16)
        m_rowStart.push_back(static_cast<std::uint32_t>(m_cells.size()));
    m_cells.push_back(StoredCell::make(type, number, text, row16, areaColumn, m_numbers));
    m_lastKey = key;
}

void AreaCollector::putHeader(std::uint8_t column, CellType type, double number, std::uint32_t text)
{
    TableCell &cell = m_header[column];
    if (cell.type == CellType::Empty) {
        if (m_cells.size() + m_headerCells >= m_limit)
            tooManyCells();
        ++m_headerCells;
    }
    cell = {number, text, column, type, 0};
}

void AreaCollector::clear(std::uint32_t row, std::uint16_t column)
{
    const std::uint32_t areaRow = row - m_area.firstRow;
    const auto c = static_cast<std::uint8_t>(column - m_area.firstColumn);
    if (areaRow == 0) {
        if (m_header[c].type != CellType::Empty) {
            m_header[c] = {};
            --m_headerCells;
        }
        return;
    }
    if (m_cells.empty())
        return;
    const StoredCell &last = m_cells.back();
    const std::uint32_t lastKey = placeKey(last.row, last.column);
    const std::uint32_t key = placeKey(areaRow - 1, c);
    if (!m_unordered && lastKey == key) {
        m_cells.pop_back(); // in order, a cell's records follow one another
        m_lastKey = m_cells.empty() ? 0 : placeKey(m_cells.back().row, m_cells.back().column);
        // The rows begun after the last cell kept now have none: a cell for one of them comes
        // later and begins it again.
        m_rowStart.resize(m_cells.empty() ? 0 : std::size_t {m_cells.back().row} + 1);
    } else if (m_unordered || lastKey > key) {
        put(row, column, CellType::Empty, 0); // sorted out, and dropped, at the end
    }
}

std::uint32_t AreaCollector::ownText(std::string text)
{
    if (text.empty())
        return 0;
    if (m_texts.size() >= Table::kSharedText)
        throw FormatError(ErrorKind::Corrupt, "слишком много текстов в одной области");
    m_texts.push_back(std::move(text));
    return static_cast<std::uint32_t>(m_texts.size() - 1);
}

std::uint32_t AreaCollector::sharedText(std::uint32_t index, const Record &r)
{
    m_globals.strings.requireIndex(index, r.type, r.offset);
    if (!m_decodeSharedStrings)
        return Table::kSharedText | index;
    const auto found = m_decoded.find(index);
    if (found != m_decoded.end())
        return found->second;
    const std::uint32_t text = ownText(m_globals.strings.text(index, r.type, r.offset));
    m_decoded.emplace(index, text);
    return text;
}

std::string AreaCollector::labelText(const Record &r, RecordReader &reader, std::size_t skip)
{
    if (m_globals.version == BiffVersion::Biff5) {
        ByteReader in(r.data, r.dataOffset());
        in.skip(skip, "положение ячейки");
        const std::uint16_t length = in.u16("длина текста");
        return bytesText(m_globals.codePage, in.bytes(length, "текст"));
    }
    // A long BIFF8 text may go on in CONTINUE records.
    if (reader.peekType() == static_cast<std::uint16_t>(RecordType::Continue)) {
        const auto fragments = readContinued(reader, r);
        ContinuedReader in(fragments, r.type);
        in.skip(skip, "положение ячейки");
        const std::uint16_t length = in.u16("длина текста");
        return in.unicodeString(length);
    }
    const Fragment whole {r.data, r.dataOffset()};
    ContinuedReader in(std::span<const Fragment>(&whole, 1), r.type);
    in.skip(skip, "положение ячейки");
    const std::uint16_t length = in.u16("длина текста");
    return in.unicodeString(length);
}

void AreaCollector::handle(const Record &r, RecordReader &reader)
{
    switch (static_cast<RecordType>(r.type)) {
    case RecordType::String: {
        if (!m_pending)
            return; // a STRING after no text-result FORMULA carries nothing of ours
        m_pending = false;
        const std::uint32_t text = ownText(labelText(r, reader, 0));
        if (m_pendingInHeader)
            m_header[m_pendingCell].text = text;
        else
            m_cells[m_pendingCell].value = text;
        return;
    }
    case RecordType::ShrFmla:
    case RecordType::Array:
    case RecordType::Table:
    case RecordType::Continue:
        return; // may stand between a FORMULA and its STRING
    default:
        cellRecord(r, reader);
    }
}

void AreaCollector::formulaCell(std::uint32_t row, std::uint16_t column, const std::byte *result,
                                std::uint16_t xf)
{
    if (loadU16(result + 6) != 0xFFFF) {
        numberCell(row, column, std::bit_cast<double>(loadU64(result)), xf);
        return;
    }
    const auto kind = std::to_integer<std::uint8_t>(result[0]);
    const auto value = std::to_integer<std::uint8_t>(result[2]);
    switch (kind) {
    case 0: // the text follows in a STRING record
        put(row, column, CellType::Text, 0);
        m_pending = true;
        m_pendingInHeader = row == m_area.firstRow;
        m_pendingCell =
                m_pendingInHeader ? std::size_t(column - m_area.firstColumn) : m_cells.size() - 1;
        break;
    case 1:
        put(row, column, CellType::Boolean, double(value != 0));
        break;
    case 2:
        put(row, column, CellType::Error, double(value));
        break;
    case 3:
        put(row, column, CellType::Text, 0);
        break;
    default:
        clear(row, column);
    }
}

void AreaCollector::sharedTextCell(std::uint32_t row, std::uint16_t column, std::uint32_t index,
                                   const Record &r)
{
    if (m_globals.version != BiffVersion::Biff8)
        throw FormatError(ErrorKind::Corrupt, "ячейка с общей строкой на листе BIFF5");
    put(row, column, CellType::Text, 0, sharedText(index, r));
}

void AreaCollector::mulRk(std::uint16_t row, std::uint16_t column, std::span<const std::byte> items)
{
    const std::size_t count = items.size() / 6;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t c = std::size_t {column} + i;
        if (c > kMaxColumn)
            break;
        if (!use(row, static_cast<std::uint16_t>(c)))
            continue;
        const std::byte *item = items.data() + 6 * i;
        numberCell(row, static_cast<std::uint16_t>(c), rkNumber(loadU32(item + 2)), loadU16(item));
    }
}

// The common cell records, their fixed fields read at once; a record too short for them goes
// to shortCellRecord, which says which field is missing.
void AreaCollector::cellRecord(const Record &r, RecordReader &reader)
{
    const std::span<const std::byte> d = r.data;
    const auto type = static_cast<RecordType>(r.type);
    std::size_t fixed = 0; // the bytes of the fixed fields
    switch (type) {
    case RecordType::Blank:
        fixed = 6;
        break;
    case RecordType::BoolErr:
        fixed = 8;
        break;
    case RecordType::Rk:
    case RecordType::LabelSst:
        fixed = 10;
        break;
    case RecordType::Number:
    case RecordType::Formula:
        fixed = 14;
        break;
    case RecordType::MulRk:
    case RecordType::MulBlank:
        fixed = 6;
        if (d.size() >= 6 && (d.size() - 6) % (type == RecordType::MulRk ? 6 : 2) == 0)
            break;
        shortCellRecord(r, reader);
        return;
    case RecordType::Label:
    case RecordType::RString:
        shortCellRecord(r, reader);
        return;
    default:
        return;
    }
    if (d.size() < fixed) {
        shortCellRecord(r, reader);
        return;
    }
    m_pending = false;
    const std::uint16_t row = loadU16(d.data());
    const std::uint16_t column = loadU16(d.data() + 2);
    if (type == RecordType::MulRk) {
        mulRk(row, column, d.subspan(4, d.size() - 6));
        return;
    }
    if (type == RecordType::MulBlank) {
        const std::size_t count = (d.size() - 6) / 2;
        for (std::size_t c = column; c < std::size_t {column} + count && c <= kMaxColumn; ++c) {
            if (use(row, static_cast<std::uint16_t>(c)))
                clear(row, static_cast<std::uint16_t>(c));
        }
        return;
    }
    if (column > kMaxColumn)
        return; // past column IV: no sheet of this format has it
    if (!use(row, column))
        return;
    const std::uint16_t xf = loadU16(d.data() + 4);
    switch (type) {
    case RecordType::Number:
        numberCell(row, column, std::bit_cast<double>(loadU64(d.data() + 6)), xf);
        break;
    case RecordType::Rk:
        numberCell(row, column, rkNumber(loadU32(d.data() + 6)), xf);
        break;
    case RecordType::LabelSst:
        sharedTextCell(row, column, loadU32(d.data() + 6), r);
        break;
    case RecordType::BoolErr: {
        const auto value = std::to_integer<std::uint8_t>(d[6]);
        const bool isError = d[7] != std::byte {0};
        put(row, column, isError ? CellType::Error : CellType::Boolean,
            isError ? double(value) : double(value != 0));
        break;
    }
    case RecordType::Blank:
        clear(row, column);
        break;
    case RecordType::Formula:
        formulaCell(row, column, d.data() + 6, xf);
        break;
    default:
        break;
    }
}

void AreaCollector::shortCellRecord(const Record &r, RecordReader &reader)
{
    const auto type = static_cast<RecordType>(r.type);
    m_pending = false;
    ByteReader in(r.data, r.dataOffset());
    const std::uint16_t row = in.u16("строка ячейки");
    const std::uint16_t column = in.u16("столбец ячейки");

    if (type == RecordType::MulRk || type == RecordType::MulBlank) {
        // cellRecord takes every whole row of cells; only a broken one comes here.
        throw FormatError(ErrorKind::Corrupt, "ряд ячеек размером " + std::to_string(r.data.size())
                                                      + " байт не делится на целое число ячеек");
    }

    const std::uint16_t xf = in.u16("формат ячейки");
    if (column > kMaxColumn)
        return; // past column IV: no sheet of this format has it
    if (!use(row, column))
        return;
    switch (type) {
    case RecordType::Number:
        numberCell(row, column, in.f64("число"), xf);
        break;
    case RecordType::Rk:
        numberCell(row, column, rkNumber(in.u32("число RK")), xf);
        break;
    case RecordType::Label:
    case RecordType::RString:
        put(row, column, CellType::Text, 0, ownText(labelText(r, reader, 6)));
        break;
    case RecordType::LabelSst: {
        if (m_globals.version != BiffVersion::Biff8)
            throw FormatError(ErrorKind::Corrupt, "ячейка с общей строкой на листе BIFF5");
        sharedTextCell(row, column, in.u32("номер общей строки"), r);
        break;
    }
    case RecordType::BoolErr: {
        const std::uint8_t value = in.u8("значение ячейки");
        const bool isError = in.u8("вид значения ячейки") != 0;
        put(row, column, isError ? CellType::Error : CellType::Boolean,
            isError ? double(value) : double(value != 0));
        break;
    }
    case RecordType::Formula:
        formulaCell(row, column, in.bytes(8, "результат формулы").data(), xf);
        break;
    default:
        break;
    }
}

AreaCells AreaCollector::finish()
{
    std::size_t rows = 1;
    std::size_t width = 1;
    if (m_used) {
        if (m_lastRow >= m_area.firstRow)
            rows = std::min(m_lastRow, m_area.lastRow) - m_area.firstRow + 1;
        if (m_lastColumn >= m_area.firstColumn)
            width = std::min<std::size_t>(
                    std::min(m_lastColumn, m_area.lastColumn) - m_area.firstColumn + 1, m_width);
    }
    if (m_unordered) {
        // Records out of order: sort by place, the later of two records for one cell wins.
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const StoredCell &a, const StoredCell &b) {
                             return placeKey(a.row, a.column) < placeKey(b.row, b.column);
                         });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_cells.size(); ++i) {
            if (i + 1 < m_cells.size() && m_cells[i + 1].row == m_cells[i].row
                && m_cells[i + 1].column == m_cells[i].column)
                continue;
            if (m_cells[i].type() != CellType::Empty)
                m_cells[kept++] = m_cells[i];
        }
        m_cells.resize(kept);
    }
    if (m_cells.capacity() > m_cells.size() + m_cells.size() / 4)
        m_cells.shrink_to_fit();
    if (m_unordered) {
        m_rowStart.clear();
    } else {
        // The rows past the last cell, and the end.
        while (m_rowStart.size() < rows)
            m_rowStart.push_back(static_cast<std::uint32_t>(m_cells.size()));
    }
    std::vector<TableCell> header;
    header.reserve(m_headerCells);
    for (const TableCell &cell : m_header) {
        if (cell.type != CellType::Empty)
            header.push_back(cell);
    }
    return {std::move(header),
            std::move(m_cells),
            std::move(m_numbers),
            std::move(m_rowStart),
            std::move(m_texts),
            rows,
            width};
}

} // namespace

AreaCells readAreaCells(std::span<const std::byte> stream, const WorkbookGlobals &globals,
                        int sheet, const Area &area, std::size_t cellLimit,
                        bool decodeSharedStrings)
{
    AreaCollector collector(stream, globals, area, cellLimit, decodeSharedStrings);
    const SheetEntry &entry = globals.sheets.at(static_cast<std::size_t>(sheet));
    collector.read(entry.offset, entry.name);
    return collector.finish();
}

} // namespace zort::xls
