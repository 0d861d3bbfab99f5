#include "SheetTables.h"

#include "SqlDialect.h"
#include "WorkbookSource.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unordered_map>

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
    std::string orderText; // what `order` was made for
    const xls::Table *orderedTable = nullptr;
};

// One term of an ORDER BY the table delivers itself: a column (-1 the row id) and its direction.
struct OrderTerm
{
    int column;
    bool descending;
};

// "c,d;c,d;..." as written into idxStr by bestIndex.
std::vector<OrderTerm> parseOrder(const char *encoded)
{
    std::vector<OrderTerm> terms;
    while (encoded && *encoded) {
        char *end = nullptr;
        const long column = std::strtol(encoded, &end, 10);
        if (end == encoded || *end != ',')
            return {};
        const bool descending = end[1] == '1';
        terms.push_back({static_cast<int>(column), descending});
        encoded = end + 2;
        if (*encoded == ';')
            ++encoded;
    }
    return terms;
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
std::vector<std::uint32_t> orderedRows(const xls::Table &table, const std::vector<OrderTerm> &terms,
                                       const RegionalSettings &settings)
{
    const std::size_t rows = table.rows.size();
    const std::size_t width = terms.size();
    std::unordered_map<std::uint32_t, std::string> shared; // decoded once each
    // The key of one term of a row; a date's text is made into `scratch`.
    const auto keyOf = [&](std::size_t r, std::size_t t, std::string &scratch) -> SortKey {
        const int index = terms[t].column;
        if (index < 0)
            return {1, double(r), nullptr};
        if (static_cast<std::size_t>(index) >= table.rows[r].size())
            return {};
        const xls::Cell &cell = table.rows[r][static_cast<std::size_t>(index)];
        switch (cell.type) {
        case xls::CellType::Number:
            if (std::isnan(cell.number)) // SQLite takes NaN for null
                return {};
            return {1, cell.number, nullptr};
        case xls::CellType::Boolean:
            return {1, cell.number != 0 ? 1.0 : 0.0, nullptr};
        case xls::CellType::Text:
            if (cell.sharedString != 0) {
                auto found = shared.find(cell.sharedString);
                if (found == shared.end())
                    found = shared.emplace(cell.sharedString, table.text(cell)).first;
                return {2, 0, &found->second};
            }
            return {2, 0, &cell.text};
        case xls::CellType::Date:
            scratch = serialDateText(cell.number, settings).toStdString();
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
            return compareUtf8NoCase(a.text->data(), int(a.text->size()), b.text->data(),
                                     int(b.text->size()));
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
    for (std::size_t r = 0; r < rows; ++r) {
        entries[r].row = static_cast<std::uint32_t>(r);
        for (std::size_t t = 0; t < coded; ++t)
            entries[r].codes[t] = code(keyOf(r, t, scratch));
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
    std::vector<std::uint32_t> order(rows);
    for (std::size_t r = 0; r < rows; ++r)
        order[r] = entries[r].row;
    return order;
}

// Offers SQLite the rows in the order of an ORDER BY on this table's columns, so that no
// sorter holds (or spills to temporary files) a copy of every row the statement returns.
void offerOrder(sqlite3_index_info *info)
{
    if (info->nOrderBy <= 0)
        return;
    std::string encoded;
    for (int i = 0; i < info->nOrderBy; ++i) {
        const auto &term = info->aOrderBy[i];
        encoded += std::to_string(term.iColumn) + ',' + (term.desc ? '1' : '0') + ';';
    }
    info->idxNum = 1;
    info->idxStr = sqlite3_mprintf("%s", encoded.c_str());
    if (!info->idxStr)
        return;
    info->needToFreeIdxStr = 1;
    info->orderByConsumed = 1;
}

QString quotedName(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// SQLite compares table names without regard to ASCII case only.
QString schemaKey(const QString &name)
{
    QString key = name;
    for (QChar &c : key) {
        if (c.unicode() < 0x80)
            c = c.toLower();
    }
    return key;
}

QByteArray declarationOf(const QStringList &columns)
{
    QStringList declared;
    for (const QString &column : columns)
        declared << quotedName(column) + QStringLiteral(" COLLATE zort_nocase");
    return QStringLiteral("CREATE TABLE x(%1)").arg(declared.join(QStringLiteral(", "))).toUtf8();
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
    const int rc = sqlite3_declare_vtab(db, owner->declaration(index).constData());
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
    const std::size_t rows = table ? table->rows.size() : 0;
    info->estimatedRows = static_cast<sqlite3_int64>(rows);
    info->estimatedCost = static_cast<double>(rows) + 1;
    offerOrder(info);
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

int filter(sqlite3_vtab_cursor *cursor, int idxNum, const char *idxStr, int, sqlite3_value **)
{
    auto *c = reinterpret_cast<SheetCursor *>(cursor);
    auto *sheet = reinterpret_cast<SheetVtab *>(cursor->pVtab);
    c->row = 0;
    c->ordered = false;
    c->table = sheet->owner->table(sheet->index);
    if (!c->table) {
        // The connection binds every table a statement reads before running it.
        sqlite3_free(sheet->base.zErrMsg);
        sheet->base.zErrMsg =
                sqlite3_mprintf("no workbook table behind %s",
                                sheet->owner->name(sheet->index).toUtf8().constData());
        return SQLITE_ERROR;
    }
    if (idxNum == 1 && idxStr) {
        // An inner loop scans again with the same order: it is made once.
        if (c->orderedTable != c->table || c->orderText != idxStr) {
            try {
                c->order = orderedRows(*c->table, parseOrder(idxStr), sheet->owner->settings());
            } catch (const std::bad_alloc &) {
                return SQLITE_NOMEM;
            } catch (const std::exception &e) {
                sqlite3_free(sheet->base.zErrMsg);
                sheet->base.zErrMsg = sqlite3_mprintf("%s", e.what());
                return SQLITE_ERROR;
            }
            c->orderText = idxStr;
            c->orderedTable = c->table;
        }
        c->ordered = true;
        c->position = 0;
        c->row = c->order.empty() ? c->table->rows.size() : c->order.front();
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
    c->row = c->position < c->order.size() ? c->order[c->position] : c->table->rows.size();
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cursor)
{
    const auto *c = reinterpret_cast<SheetCursor *>(cursor);
    return !c->table || c->row >= c->table->rows.size();
}

int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int index)
{
    const auto *c = reinterpret_cast<SheetCursor *>(cursor);
    const auto *sheet = reinterpret_cast<SheetVtab *>(cursor->pVtab);
    const auto &row = c->table->rows[c->row];
    if (index < 0 || static_cast<std::size_t>(index) >= row.size()) {
        sqlite3_result_null(context);
        return SQLITE_OK;
    }
    const xls::Cell &cell = row[static_cast<std::size_t>(index)];
    switch (cell.type) {
    case xls::CellType::Number:
        sqlite3_result_double(context, cell.number);
        break;
    case xls::CellType::Text:
        if (cell.sharedString != 0) {
            // Left in the workbook until a statement reads it.
            try {
                const std::string text = c->table->text(cell);
                sqlite3_result_text(context, text.data(), static_cast<int>(text.size()),
                                    SQLITE_TRANSIENT);
            } catch (const std::exception &e) {
                sqlite3_result_error(context, e.what(), -1);
            }
            break;
        }
        // The table outlives every statement: results are read whole before anything changes.
        sqlite3_result_text(context, cell.text.data(), static_cast<int>(cell.text.size()),
                            SQLITE_STATIC);
        break;
    case xls::CellType::Boolean:
        sqlite3_result_int(context, cell.number != 0 ? 1 : 0);
        break;
    case xls::CellType::Date: {
        const QByteArray text = serialDateText(cell.number, sheet->owner->settings()).toUtf8();
        sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT);
        break;
    }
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
        throw DataSourceError(QStringLiteral("Не удалось подготовить таблицы книги: %1")
                                      .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

SheetTables::~SheetTables() = default;

QStringList SheetTables::columnNames(const std::vector<std::string> &header)
{
    QStringList columns;
    QSet<QString> taken; // case-folded
    for (std::size_t i = 0; i < header.size(); ++i) {
        QString name = QString::fromStdString(header[i]);
        if (name.trimmed().isEmpty() || name.contains(QChar(0))
            || taken.contains(name.toCaseFolded())) {
            const QString generated = QStringLiteral("F%1").arg(i + 1);
            name = generated;
            for (int k = 2; taken.contains(name.toCaseFolded()); ++k)
                name = generated + QStringLiteral("_%1").arg(k);
        }
        taken.insert(name.toCaseFolded());
        columns << name;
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

void SheetTables::execute(const QString &sql, const QString &name)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw DataSourceError(
                QStringLiteral("Не удалось прочитать таблицу \"%1\": %2").arg(name, why));
    }
}

QByteArray SheetTables::bind(const QString &name, xls::Table table, const QString &workbook)
{
    if (table.columns.empty())
        throw DataSourceError(
                QStringLiteral("В книге \"%1\" у таблицы \"%2\" нет ни одного столбца")
                        .arg(workbook, name));
    QStringList columns = columnNames(table.columns);
    QByteArray declared = declarationOf(columns);
    const QString key = schemaKey(name);
    auto found = m_byName.constFind(key);
    std::size_t index = 0;
    if (found == m_byName.cend()) {
        index = m_entries.size();
        m_entries.push_back({name, {}, {}, false, nullptr});
        m_byName.insert(key, index);
    } else {
        index = *found;
    }
    Entry &entry = m_entries[index];
    entry.table.reset();
    if (entry.declared && entry.declaration != declared) {
        entry.declared = false;
        execute(QStringLiteral("DROP TABLE %1").arg(quotedName(entry.name)), name);
    }
    entry.columns = std::move(columns);
    entry.declaration = declared;
    if (!entry.declared) {
        execute(QStringLiteral("CREATE VIRTUAL TABLE %1 USING zort_sheet(%2)")
                        .arg(quotedName(entry.name))
                        .arg(index),
                name);
        entry.declared = true;
    }
    entry.table = std::make_unique<xls::Table>(std::move(table));
    return declared;
}

void SheetTables::unbind(const QString &name)
{
    const auto found = m_byName.constFind(schemaKey(name));
    if (found != m_byName.cend())
        m_entries[*found].table.reset();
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
            execute(QStringLiteral("DROP TABLE %1").arg(quotedName(entry.name)), entry.name);
        }
    }
}

std::optional<std::size_t> SheetTables::bound(const QString &name) const
{
    const auto found = m_byName.constFind(schemaKey(name));
    if (found == m_byName.cend() || !m_entries[*found].table)
        return std::nullopt;
    return *found;
}

} // namespace zort
