#include "SheetTables.h"

#include "ResultText.h"
#include "SerialDate.h"
#include "UnicodeText.h"
#include "WorkbookSource.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace zort {

namespace {

struct SheetVtab
{
    sqlite3_vtab base {}; // first, as SQLite expects
    std::size_t index = 0;
    const SheetTables *owner = nullptr;
};

struct SheetCursor
{
    sqlite3_vtab_cursor base {};
    const xls::Table *table = nullptr; // the table bound when the scan started
    std::size_t row = 0;
    // A scan in the order a statement asked for: the rows in that order, the place in it.
    bool ordered = false;
    std::vector<std::uint32_t> order;
    std::size_t position = 0;
    std::string orderText; // what `order` was made for: the plan and the constraints' values
    const xls::Table *orderedTable = nullptr;
};

// One term of an ORDER BY the table delivers itself: a column (-1 the row id) and its direction.
struct OrderTerm
{
    int column;
    bool descending;
};

// A comparison of a column with a value that the scan may use to pass over rows.
struct RowTest
{
    int column;
    unsigned char op; // SQLITE_INDEX_CONSTRAINT_EQ, _GT, _LE, _LT or _GE
};

// What bestIndex planned for a scan: the order to deliver and the tests whose values xFilter
// receives, one argument each in this order.
struct ScanPlan
{
    std::vector<OrderTerm> order;
    std::vector<RowTest> tests;
};

// "o<c>,<d>;..." for order terms and "t<c>,<op>;..." for tests, as bestIndex writes idxStr.
ScanPlan parsePlan(const char *encoded)
{
    ScanPlan plan;
    const char *const last = encoded ? encoded + std::strlen(encoded) : nullptr;
    while (encoded && *encoded) {
        const char kind = *encoded++;
        long column = 0;
        long second = 0;
        const auto [end, error] = std::from_chars(encoded, last, column);
        if (error != std::errc() || end == last || *end != ',')
            return {};
        const auto [after, secondError] = std::from_chars(end + 1, last, second);
        if (secondError != std::errc() || after == last || *after != ';')
            return {};
        encoded = after + 1;
        if (kind == 'o')
            plan.order.push_back({static_cast<int>(column), second != 0});
        else if (kind == 't')
            plan.tests.push_back({static_cast<int>(column), static_cast<unsigned char>(second)});
        else
            return {};
    }
    return plan;
}

// A cell's value as SQLite sees what column() gives for it: null, a number or a text.
struct SortKey
{
    int kind = 0; // 0 null, 1 number, 2 text: SQLite sorts them in this order
    double number = 0;
    const std::string *text = nullptr;
};

// The table's rows in the order of the terms, as SQLite's own sorter would give them: nulls
// first, numbers by value, texts by the columns' collation zort_nocase; rows that compare
// equal keep their order. A text cell's decoded text is held once however many rows share it.
std::vector<std::uint32_t> orderedRows(const xls::Table &table,
                                       std::vector<std::uint32_t> candidates,
                                       const std::vector<OrderTerm> &terms,
                                       const RegionalSettings &settings)
{
    if (terms.empty())
        return candidates;
    const std::size_t rows = candidates.size();
    const std::size_t width = terms.size();
    std::unordered_map<std::uint32_t, std::string> shared; // decoded once each
    // The key of one term of a row; a date's text is made into `scratch`.
    const auto keyOf = [&](std::size_t r, std::size_t t, std::string &scratch) -> SortKey {
        const int index = terms[t].column;
        if (index < 0)
            return {1, double(r), nullptr};
        if (static_cast<std::size_t>(index) >= table.columnCount())
            return {};
        const xls::TableCell cell = table.cell(r, static_cast<std::size_t>(index));
        switch (cell.type) {
        case xls::CellType::Number:
            if (std::isnan(cell.number)) // SQLite takes NaN for null
                return {};
            return {1, cell.number, nullptr};
        case xls::CellType::Boolean:
            return {1, cell.number != 0 ? 1.0 : 0.0, nullptr};
        case xls::CellType::Text: {
            auto found = shared.find(cell.text);
            if (found == shared.end())
                found = shared.emplace(cell.text, table.text(cell)).first;
            return {2, 0, &found->second};
        }
        case xls::CellType::Date:
            scratch = serialDateText(cell.number, settings);
            return {2, 0, &scratch};
        case xls::CellType::Empty:
        case xls::CellType::Error:
            break;
        }
        return {};
    };
    const auto compare = [](const SortKey &a, const SortKey &b) {
        if (a.kind != b.kind)
            return a.kind < b.kind ? -1 : 1;
        if (a.kind == 1)
            return a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
        if (a.kind == 2)
            return text::compareNoCase(*a.text, *b.text);
        return 0;
    };
    // Nulls and numbers are compared through a code that keeps their order (null 0, a number
    // its bits made unsigned-comparable, a text the largest code, compared by its text then),
    // held beside the row for the first terms so that most comparisons touch nothing else.
    constexpr std::size_t kCoded = 4;
    constexpr std::uint64_t kText = ~std::uint64_t(0);
    const auto code = [](const SortKey &key) -> std::uint64_t {
        if (key.kind == 0)
            return 0;
        if (key.kind == 2)
            return kText;
        const double value = key.number == 0 ? 0.0 : key.number; // -0 sorts as 0
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bits = (bits & (std::uint64_t(1) << 63)) ? ~bits : bits | (std::uint64_t(1) << 63);
        return std::max<std::uint64_t>(1, std::min(bits, kText - 1));
    };
    struct Coded
    {
        std::array<std::uint64_t, kCoded> codes {};
        std::uint32_t row = 0;
    };
    const std::size_t coded = std::min(width, kCoded);
    std::vector<Coded> entries(rows);
    std::string scratch;
    for (std::size_t i = 0; i < rows; ++i) {
        entries[i].row = candidates[i];
        for (std::size_t t = 0; t < coded; ++t)
            entries[i].codes[t] = code(keyOf(candidates[i], t, scratch));
    }
    const auto less = [&](const Coded &a, const Coded &b) {
        for (std::size_t t = 0; t < width; ++t) {
            int c = 0;
            if (t < coded && a.codes[t] != b.codes[t])
                c = a.codes[t] < b.codes[t] ? -1 : 1;
            else if (t >= coded || a.codes[t] == kText) {
                std::string left, right;
                c = compare(keyOf(a.row, t, left), keyOf(b.row, t, right));
            }
            if (c != 0)
                return terms[t].descending ? c > 0 : c < 0;
        }
        return a.row < b.row;
    };
    // Forms list their checks mostly in order already: the rows that keep the order are taken
    // as they stand, the few others sorted apart and merged in.
    std::vector<Coded> stragglers;
    std::size_t kept = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        if (kept > 0 && less(entries[r], entries[kept - 1]))
            stragglers.push_back(entries[r]);
        else
            entries[kept++] = entries[r];
    }
    if (!stragglers.empty()) {
        entries.resize(kept);
        std::sort(stragglers.begin(), stragglers.end(), less);
        const auto middle = entries.insert(entries.end(), stragglers.begin(), stragglers.end());
        std::inplace_merge(entries.begin(), middle, entries.end(), less);
    }
    for (std::size_t i = 0; i < rows; ++i)
        candidates[i] = entries[i].row;
    return candidates;
}

// A test's value as a scan reads it, once for all rows.
struct ScanBound
{
    unsigned char op = 0;
    bool numeric = false; // a number: a null cell never passes
    bool exact = false; // a number a double holds exactly, compared here
    double bound = 0;
};

ScanBound scanBound(unsigned char op, sqlite3_value *value)
{
    ScanBound result;
    result.op = op;
    const int type = sqlite3_value_type(value);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT)
        return result;
    result.numeric = true;
    // An integer beyond a double's exact range is left to SQLite, which compares it exactly.
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 whole = sqlite3_value_int64(value);
        if (whole > (sqlite3_int64(1) << 53) || whole < -(sqlite3_int64(1) << 53))
            return result;
    }
    result.exact = true;
    result.bound = sqlite3_value_double(value);
    return result;
}

// What a test sees of a cell: a null (a comparison with null is never true), a number, or a
// text (texts and dates, made texts) that is left for SQLite to compare.
enum class Seen { Null, Number, Text };

Seen seenAs(const xls::TableCell &cell, double &number)
{
    switch (cell.type) {
    case xls::CellType::Empty:
    case xls::CellType::Error:
        return Seen::Null;
    case xls::CellType::Number:
        if (std::isnan(cell.number)) // SQLite takes NaN for null
            return Seen::Null;
        number = cell.number;
        return Seen::Number;
    case xls::CellType::Boolean:
        number = cell.number != 0 ? 1 : 0;
        return Seen::Number;
    case xls::CellType::Text:
    case xls::CellType::Date:
        break;
    }
    return Seen::Text;
}

// Keeps the rows whose cell in `column` may pass a numeric test: false only when SQLite is sure
// to reject the row, because the cell is null or a number for which `holds` (the comparison
// with the test's value) is false. `first`: `rows` is still to be made, from every row. The
// scan spends its time here: the cell lookups are made part of the loop, not calls from it.
template<typename Holds>
[[gnu::flatten]] void keepPassing(const xls::Table &table, std::size_t column, Holds holds,
                                  bool first, std::vector<std::uint32_t> &rows)
{
    const auto passes = [&](std::size_t row) {
        double number = 0;
        switch (seenAs(table.cell(row, column), number)) {
        case Seen::Null:
            return false;
        case Seen::Number:
            return holds(number);
        case Seen::Text:
            break;
        }
        return true;
    };
    if (first) {
        const std::size_t count = table.rowCount();
        rows.reserve(count / 8);
        for (std::size_t r = 0; r < count; ++r) {
            if (passes(r))
                rows.push_back(static_cast<std::uint32_t>(r));
        }
    } else {
        rows.erase(std::remove_if(rows.begin(), rows.end(),
                                  [&](std::uint32_t row) { return !passes(row); }),
                   rows.end());
    }
}

// The rows that may pass every test, in table order. A test of a text value passes every row;
// each numeric test is applied to the rows the earlier ones left, its comparison chosen once.
std::vector<std::uint32_t> candidateRows(const xls::Table &table, const std::vector<RowTest> &tests,
                                         sqlite3_value **values)
{
    std::vector<std::uint32_t> rows;
    bool first = true;
    for (std::size_t t = 0; t < tests.size(); ++t) {
        const ScanBound test = scanBound(tests[t].op, values[t]);
        if (!test.numeric)
            continue;
        const auto column = static_cast<std::size_t>(tests[t].column);
        const double bound = test.bound;
        const auto keep = [&](auto holds) { keepPassing(table, column, holds, first, rows); };
        switch (test.exact ? test.op : 0) {
        case SQLITE_INDEX_CONSTRAINT_EQ:
            keep([bound](double number) { return number == bound; });
            break;
        case SQLITE_INDEX_CONSTRAINT_GT:
            keep([bound](double number) { return number > bound; });
            break;
        case SQLITE_INDEX_CONSTRAINT_GE:
            keep([bound](double number) { return number >= bound; });
            break;
        case SQLITE_INDEX_CONSTRAINT_LT:
            keep([bound](double number) { return number < bound; });
            break;
        case SQLITE_INDEX_CONSTRAINT_LE:
            keep([bound](double number) { return number <= bound; });
            break;
        default: // a value compared by SQLite alone: only a null cell surely fails
            keep([](double) { return true; });
            break;
        }
        first = false;
    }
    if (first) {
        rows.resize(table.rowCount());
        std::iota(rows.begin(), rows.end(), std::uint32_t(0));
    }
    return rows;
}

// The constraint values as part of the key an ordered scan is kept under.
std::string valuesKey(int count, sqlite3_value **values)
{
    std::string key;
    for (int i = 0; i < count; ++i) {
        key += '|';
        switch (sqlite3_value_type(values[i])) {
        case SQLITE_INTEGER:
            key += 'i' + std::to_string(sqlite3_value_int64(values[i]));
            break;
        case SQLITE_FLOAT: {
            const double number = sqlite3_value_double(values[i]);
            char bits[sizeof number];
            std::memcpy(bits, &number, sizeof number);
            key += 'f';
            key.append(bits, sizeof bits);
            break;
        }
        default:
            key += 'x'; // not used to pass over rows
            break;
        }
    }
    return key;
}

// Plans a scan: the rows are offered in the order of an ORDER BY on this table's columns, so
// that no sorter holds (or spills to temporary files) a copy of every row the statement returns;
// comparisons of a column with a value ("Result>0") let the scan pass over rows that cannot
// match, so that only the rest are sorted. SQLite still tests every comparison itself.
void planScan(sqlite3_index_info *info, std::size_t columns)
{
    std::string encoded;
    int arguments = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &constraint = info->aConstraint[i];
        const unsigned char op = constraint.op;
        const bool comparison = op == SQLITE_INDEX_CONSTRAINT_EQ || op == SQLITE_INDEX_CONSTRAINT_GT
                                || op == SQLITE_INDEX_CONSTRAINT_GE
                                || op == SQLITE_INDEX_CONSTRAINT_LT
                                || op == SQLITE_INDEX_CONSTRAINT_LE;
        if (!constraint.usable || !comparison || constraint.iColumn < 0
            || static_cast<std::size_t>(constraint.iColumn) >= columns)
            continue;
        info->aConstraintUsage[i].argvIndex = ++arguments;
        info->aConstraintUsage[i].omit = 0;
        encoded += 't' + std::to_string(constraint.iColumn) + ',' + std::to_string(op) + ';';
    }
    for (int i = 0; i < info->nOrderBy; ++i) {
        const auto &term = info->aOrderBy[i];
        encoded += 'o' + std::to_string(term.iColumn) + ',' + (term.desc ? '1' : '0') + ';';
    }
    if (encoded.empty())
        return;
    info->idxNum = 1;
    info->idxStr = sqlite3_mprintf("%s", encoded.c_str());
    if (!info->idxStr) {
        for (int i = 0; i < info->nConstraint; ++i)
            info->aConstraintUsage[i].argvIndex = 0;
        return;
    }
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = info->nOrderBy > 0 ? 1 : 0;
    if (arguments > 0)
        info->estimatedCost /= 2; // fewer rows come out than go in
}

std::string quotedName(const std::string &name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// SQLite compares table names without regard to ASCII case only.
std::string schemaKey(const std::string &name)
{
    std::string key = name;
    for (char &c : key)
        c = text::asciiLower(c);
    return key;
}

std::string declarationOf(const std::vector<std::string> &columns)
{
    std::string declared = "CREATE TABLE x(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            declared += ", ";
        declared += quotedName(columns[i]) + " COLLATE zort_nocase";
    }
    return declared + ')';
}

int connect(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **vtab,
            char **error)
{
    const auto *owner = static_cast<const SheetTables *>(aux);
    // argv: module name, database, table name, then our one argument: the table's index.
    char *end = nullptr;
    const unsigned long index = argc == 4 ? std::strtoul(argv[3], &end, 10) : owner->count();
    if (index >= owner->count() || end == argv[3]) {
        *error = sqlite3_mprintf("no workbook table behind %s", argc > 2 ? argv[2] : "?");
        return SQLITE_ERROR;
    }
    const int rc = sqlite3_declare_vtab(db, owner->declaration(index).c_str());
    if (rc != SQLITE_OK)
        return rc;
    auto *sheet = new SheetVtab;
    sheet->index = index;
    sheet->owner = owner;
    *vtab = &sheet->base;
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const auto *sheet = reinterpret_cast<SheetVtab *>(vtab);
    sheet->owner->planned(sheet->index);
    // Every statement scans the table: constraints are left to SQLite to test.
    const xls::Table *table = sheet->owner->table(sheet->index);
    const std::size_t rows = table ? table->rowCount() : 0;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    info->estimatedCost = static_cast<double>(rows) + 1;
    planScan(info, table ? table->columnCount() : 0);
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<SheetVtab *>(vtab);
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    *cursor = &(new SheetCursor)->base;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor *cursor)
{
    delete reinterpret_cast<SheetCursor *>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor *cursor, int idxNum, const char *idxStr, int argc,
           sqlite3_value **argv)
{
    auto *c = reinterpret_cast<SheetCursor *>(cursor);
    auto *sheet = reinterpret_cast<SheetVtab *>(cursor->pVtab);
    c->row = 0;
    c->ordered = false;
    c->table = sheet->owner->table(sheet->index);
    if (!c->table) {
        // The connection binds every table a statement reads before running it.
        sqlite3_free(sheet->base.zErrMsg);
        sheet->base.zErrMsg = sqlite3_mprintf("no workbook table behind %s",
                                              sheet->owner->name(sheet->index).c_str());
        return SQLITE_ERROR;
    }
    if (idxNum == 1 && idxStr) {
        // An inner loop scans again with the same plan and values: the rows are found once.
        const std::string key = idxStr + valuesKey(argc, argv);
        if (c->orderedTable != c->table || c->orderText != key) {
            try {
                const ScanPlan plan = parsePlan(idxStr);
                if (plan.tests.size() != static_cast<std::size_t>(argc)) {
                    sqlite3_free(sheet->base.zErrMsg);
                    sheet->base.zErrMsg = sqlite3_mprintf("scan plan does not fit its values");
                    return SQLITE_ERROR;
                }
                c->order = orderedRows(*c->table, candidateRows(*c->table, plan.tests, argv),
                                       plan.order, sheet->owner->settings());
            } catch (const std::bad_alloc &) {
                return SQLITE_NOMEM;
            } catch (const std::exception &e) {
                sqlite3_free(sheet->base.zErrMsg);
                sheet->base.zErrMsg = sqlite3_mprintf("%s", e.what());
                return SQLITE_ERROR;
            }
            c->orderText = key;
            c->orderedTable = c->table;
        }
        c->ordered = true;
        c->position = 0;
        c->row = c->order.empty() ? c->table->rowCount() : c->order.front();
    }
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor *cursor)
{
    auto *c = reinterpret_cast<SheetCursor *>(cursor);
    if (!c->ordered) {
        ++c->row;
        return SQLITE_OK;
    }
    ++c->position;
    c->row = c->position < c->order.size() ? c->order[c->position] : c->table->rowCount();
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cursor)
{
    const auto *c = reinterpret_cast<SheetCursor *>(cursor);
    return !c->table || c->row >= c->table->rowCount();
}

// Called for every field a statement reads: the cell lookup is made part of it.
[[gnu::flatten]] int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int index)
{
    const auto *c = reinterpret_cast<SheetCursor *>(cursor);
    const auto *sheet = reinterpret_cast<SheetVtab *>(cursor->pVtab);
    if (index < 0 || static_cast<std::size_t>(index) >= c->table->columnCount()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const xls::TableCell cell = c->table->cell(c->row, static_cast<std::size_t>(index));
    switch (cell.type) {
    case xls::CellType::Number:
        sqlite3_result_double(context, cell.number);
        break;
    case xls::CellType::Text:
        // Decoded when a statement reads it: a shared string stays in the workbook till then.
        try {
            setResultText(context, c->table->text(cell));
        } catch (const std::exception &e) {
            sqlite3_result_error(context, e.what(), -1);
        }
        break;
    case xls::CellType::Boolean:
        sqlite3_result_int(context, cell.number != 0 ? 1 : 0);
        break;
    case xls::CellType::Date:
        setResultText(context, serialDateText(cell.number, sheet->owner->settings()));
        break;
    case xls::CellType::Empty:
    case xls::CellType::Error:
        sqlite3_result_null(context);
        break;
    }
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *id)
{
    *id = static_cast<sqlite3_int64>(reinterpret_cast<SheetCursor *>(cursor)->row);
    return SQLITE_OK;
}

const sqlite3_module *sheetModule()
{
    static const sqlite3_module module = [] {
        sqlite3_module m {};
        m.xCreate = connect;
        m.xConnect = connect;
        m.xBestIndex = bestIndex;
        m.xDisconnect = disconnect;
        m.xDestroy = disconnect;
        m.xOpen = openCursor;
        m.xClose = closeCursor;
        m.xFilter = filter;
        m.xNext = next;
        m.xEof = eof;
        m.xColumn = column;
        m.xRowid = rowid;
        return m;
    }();
    return &module;
}

} // namespace

SheetTables::SheetTables(sqlite3 *db, std::shared_ptr<const RegionalSettings> settings)
    : m_db(db)
    , m_settings(std::move(settings))
{
    if (sqlite3_create_module_v2(db, "zort_sheet", sheetModule(), this, nullptr) != SQLITE_OK)
        throw DataSourceError(std::string("Не удалось подготовить таблицы книги: ")
                              + sqlite3_errmsg(db));
}

SheetTables::~SheetTables() = default;

std::vector<std::string> SheetTables::columnNames(const std::vector<std::string> &header)
{
    std::vector<std::string> columns;
    std::unordered_set<std::string> taken; // case-folded
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string name = header[i];
        if (text::trimmed(name).empty() || name.find('\0') != std::string::npos
            || taken.contains(text::folded(name))) {
            const std::string generated = "F" + std::to_string(i + 1);
            name = generated;
            for (int k = 2; taken.contains(text::folded(name)); ++k)
                name = generated + "_" + std::to_string(k);
        }
        taken.insert(text::folded(name));
        columns.push_back(std::move(name));
    }
    return columns;
}

void SheetTables::planned(std::size_t index) const
{
    m_planned.push_back(index);
}

std::vector<std::size_t> SheetTables::takePlanned()
{
    std::vector<std::size_t> planned = std::move(m_planned);
    m_planned.clear();
    std::sort(planned.begin(), planned.end());
    planned.erase(std::unique(planned.begin(), planned.end()), planned.end());
    return planned;
}

void SheetTables::execute(const std::string &sql, const std::string &name)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string why = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DataSourceError("Не удалось прочитать таблицу \"" + name + "\": " + why);
    }
}

std::string SheetTables::bind(const std::string &name, xls::Table table,
                              const std::string &workbook)
{
    if (table.columns.empty())
        throw DataSourceError("В книге \"" + workbook + "\" у таблицы \"" + name
                              + "\" нет ни одного столбца");
    const std::string key = schemaKey(name);
    auto found = m_byName.find(key);
    std::size_t index = 0;
    if (found == m_byName.end()) {
        index = m_entries.size();
        m_entries.push_back({name, {}, {}, {}, false, nullptr});
        m_byName.emplace(key, index);
    } else {
        index = found->second;
    }
    Entry &entry = m_entries[index];
    entry.table.reset();
    // Forms of one kind share their headers: the names made from a header are kept with it.
    if (entry.header != table.columns || entry.declaration.empty()) {
        std::vector<std::string> columns = columnNames(table.columns);
        std::string declared = declarationOf(columns);
        if (entry.declared && entry.declaration != declared) {
            entry.declared = false;
            execute("DROP TABLE " + quotedName(entry.name), name);
        }
        entry.header = table.columns;
        entry.columns = std::move(columns);
        entry.declaration = std::move(declared);
    }
    if (!entry.declared) {
        execute("CREATE VIRTUAL TABLE " + quotedName(entry.name) + " USING zort_sheet("
                        + std::to_string(index) + ")",
                name);
        entry.declared = true;
    }
    entry.table = std::make_unique<xls::Table>(std::move(table));
    return entry.declaration;
}

void SheetTables::unbind(const std::string &name)
{
    const auto found = m_byName.find(schemaKey(name));
    if (found != m_byName.end())
        m_entries[found->second].table.reset();
}

void SheetTables::unbindAll()
{
    for (Entry &entry : m_entries)
        entry.table.reset();
    m_planned.clear();
}

void SheetTables::dropUnbound()
{
    for (Entry &entry : m_entries) {
        if (entry.declared && !entry.table) {
            entry.declared = false;
            execute("DROP TABLE " + quotedName(entry.name), entry.name);
        }
    }
}

std::optional<std::size_t> SheetTables::bound(const std::string &name) const
{
    const auto found = m_byName.find(schemaKey(name));
    if (found == m_byName.end() || !m_entries[found->second].table)
        return std::nullopt;
    return found->second;
}

} // namespace zort
