#include "SqliteWorkbookSource.h"

#include "ConnectionString.h"
#include "Platform.h"
#include "RowFilter.h"
#include "SheetTables.h"
#include "SqlFunctions.h"
#include "SqlValue.h"
#include "StatementTranslation.h"
#include "TextStore.h"
#include "UnicodeText.h"

#include <algorithm>
#include <set>
#include <sqlite3.h>
#include <unordered_map>
#include <vector>

namespace zort {

// A statement's whole result, read when the query opens. The query keeps one and reads each
// statement's result into it: the memory of one result serves the next.
struct SqliteQueryResult
{
    std::vector<std::string> columns;
    std::vector<SqlValue> values; // row after row, a value for every column
    std::size_t rowCount = 0;
    // The texts the values refer to: a text that many rows carry is held once, however long.
    TextStore texts;

    const SqlValue *row(std::size_t index) const { return values.data() + index * columns.size(); }

    void clear()
    {
        columns.clear();
        // The values of a large result go with it; a small one's room is kept for the next.
        if (values.capacity() > kKeptValues)
            values = {};
        else
            values.clear();
        rowCount = 0;
        texts.clear();
    }

    static constexpr std::size_t kKeptValues = 4096;
};

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

SqlValue columnValue(sqlite3_stmt *statement, int index, TextStore &texts)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return SqlValue::integer(static_cast<double>(sqlite3_column_int64(statement, index)));
    case SQLITE_FLOAT:
        return SqlValue::real(sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        if (!text)
            throw std::bad_alloc();
        const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, index));
        return SqlValue::fromText(texts.hold(std::string_view(text, size)));
    }
    default:
        return SqlValue::null();
    }
}

bool onlyBlanks(const char *text)
{
    for (; *text; ++text) {
        const char c = *text;
        if (!(c == ' ' || (c >= '\t' && c <= '\r') || c == ';'))
            return false;
    }
    return true;
}

} // namespace

// --- the connection ----------------------------------------------------------------------------

class SqliteWorkbookSource::SqliteConnection : public Connection
{
public:
    SqliteConnection(WorkbookOpener opener, std::shared_ptr<const RegionalSettings> settings)
        : m_opener(std::move(opener))
        , m_settings(std::move(settings))
    { }
    ~SqliteConnection() override
    {
        unbind();
        tearDown();
    }

    void setConnectionString(const std::string &connectionString) override
    {
        m_connectionString = connectionString;
    }
    std::string connectionString() const override { return m_connectionString; }

    void open() override
    {
        if (Connected())
            close();
        const ConnectionString parts = ConnectionString::parse(m_connectionString);
        const std::string dsn = parts.value("DSN");
        if (!text::equalsNoCase(dsn, ConnectionString::dataSourceName())) {
            throw DataSourceError(dsn.empty()
                                          ? std::string("В строке подключения не указан источник "
                                                        "данных")
                                          : "Источник данных \"" + dsn + "\" не найден");
        }
        std::string workbook = parts.value("DBQ");
        if (workbook.empty())
            throw DataSourceError("В строке подключения не указана книга (DBQ)");
        // A relative workbook path lies in the default folder, when there is one.
        std::filesystem::path path = platform::pathFromText(workbook);
        const std::string folder = parts.value("DefaultDir");
        if (!path.has_root_directory() && !path.has_root_name() && !folder.empty()) {
            path = platform::pathFromText(folder) / path;
            workbook = platform::pathText(path);
        }

        std::unique_ptr<TableProvider> provider;
        try {
            provider = m_opener(path);
            if (!m_db)
                setUp();
        } catch (const std::bad_alloc &) {
            throw outOfMemory(workbook);
        }
        if (!provider)
            throw DataSourceError("Не удалось открыть книгу \"" + workbook + "\"");
        m_provider = std::move(provider);
        m_workbook = std::move(workbook);
        if (onOpen)
            onOpen();
    }

    void close() override
    {
        if (m_provider && onClose)
            onClose();
        unbind();
    }

    bool Connected() const override { return m_provider != nullptr; }
    const std::string &workbook() const { return m_workbook; }

    // Runs one statement of the spreadsheet driver's dialect and reads its whole result into
    // `result`, which must be empty; after an error it holds part of it.
    void run(const std::string &statement, SqliteQueryResult &result)
    {
        if (!m_provider)
            throw DataSourceError("Книга не открыта: запрос выполнить нельзя");
        try {
            const std::string &sql = translated(statement);
            auto found = m_prepared.find(sql);
            if (found != m_prepared.end() && !reusable(found->second)) {
                m_prepared.erase(found);
                found = m_prepared.end();
            }
            if (found == m_prepared.end()) {
                if (m_prepared.size() >= kKeptStatements)
                    m_prepared.clear();
                found = m_prepared.emplace(sql, prepare(statement, sql)).first;
            }
            try {
                step(statement, found->second.statement.get(), result);
            } catch (...) {
                // A file cut short while read explains whatever failed with it.
                m_provider->throwIfChanged();
                throw;
            }
            m_provider->throwIfChanged();
        } catch (const std::bad_alloc &) {
            throw outOfMemory(m_workbook);
        }
    }

    DataSourceError outOfMemory(const std::string &workbook) const
    {
        return DataSourceError("Не хватило памяти, чтобы прочитать книгу \"" + workbook + "\"");
    }

    std::function<void()> onClose; // the query's result goes with the connection
    std::function<void()> onOpen; // a filter set for one workbook does not apply to the next

private:
    // A prepared statement kept for later workbooks, with every table it reads and the
    // declaration that table had when the statement was prepared. It runs on another workbook
    // only when that workbook's tables of those names have exactly these declarations: the
    // statement then resolves every name as a fresh one would, and reads that workbook alone.
    struct Prepared
    {
        Statement statement;
        std::vector<std::pair<std::string, std::string>> tables;
    };

    // How many statements are kept prepared; the checking run uses three.
    static constexpr std::size_t kKeptStatements = 32;

    // Statements read the workbook's tables and nothing else: no other database may be
    // attached, no pragma may change how this one works, nothing may be written.
    static int authorize(void *self, int action, const char *table, const char *, const char *,
                         const char *)
    {
        auto *connection = static_cast<SqliteConnection *>(self);
        if (connection->m_internal)
            return SQLITE_OK;
        switch (action) {
        case SQLITE_READ:
            // Every table a statement reads, even where the plan leaves it out.
            if (table)
                connection->m_read.insert(table);
            return SQLITE_OK;
        case SQLITE_SELECT:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        default:
            connection->m_denied = true;
            return SQLITE_DENY;
        }
    }

    // Our own changes of the schema pass the authorizer.
    struct Internal
    {
        explicit Internal(bool &flag)
            : m_flag(flag)
        {
            m_flag = true;
        }
        ~Internal() { m_flag = false; }
        bool &m_flag;
    };

    // The database lives as long as the connection: each workbook's tables are bound to it in
    // turn, so the engine, the dialect and the statements are set up once.
    void setUp()
    {
        // This program is SQLite's only user: nothing needs its count of memory in use, whose
        // upkeep takes a global lock on every allocation. Refused, harmlessly, once SQLite has
        // started.
        static const int quietMemory = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        (void)quietMemory;
        sqlite3 *db = nullptr;
        // One thread uses a connection: it needs no locks of its own.
        if (sqlite3_open_v2(":memory:", &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK) {
            const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw DataSourceError("Не удалось подготовить обработчик запросов: " + why);
        }
        m_db = db;
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_set_authorizer(db, authorize, this);
        try {
            registerDialect(db);
            m_tables = std::make_unique<SheetTables>(db, m_settings);
        } catch (...) {
            tearDown();
            throw;
        }
    }

    void tearDown()
    {
        m_prepared.clear();
        m_tables.reset(); // before the database: the module refers to it
        if (m_db)
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    // The workbook goes with everything bound to it; declarations and prepared statements
    // stay, for the next workbook to reuse where its columns are the same.
    void unbind()
    {
        if (m_tables)
            m_tables->unbindAll();
        m_unreadable.clear();
        m_provider.reset();
        m_workbook.clear();
    }

    // The statement in SQLite's dialect, translated once; valid until the next call.
    const std::string &translated(const std::string &statement)
    {
        const auto found = m_translated.find(statement);
        if (found != m_translated.end())
            return found->second;
        std::string sql = translateStatement(statement);
        if (m_translated.size() >= kKeptStatements)
            m_translated.clear();
        return m_translated.emplace(statement, std::move(sql)).first->second;
    }

    // Binds the open workbook's table of that name, reading it on first use. Nothing when the
    // workbook has no such name; throws the reader's error for a name that is no table.
    std::optional<std::string> bindTable(const std::string &name)
    {
        if (const auto index = m_tables->bound(name))
            return m_tables->declaration(*index);
        std::optional<xls::Table> table = m_provider->table(name);
        if (!table)
            return std::nullopt;
        Internal internal(m_internal);
        return m_tables->bind(name, std::move(*table), m_workbook);
    }

    // Whether a kept statement reads this workbook exactly as a fresh one would.
    bool reusable(const Prepared &prepared)
    {
        for (const auto &[name, declaration] : prepared.tables) {
            const std::optional<std::string> bound = bindTable(name);
            if (!bound)
                throw noTable(name);
            if (*bound != declaration)
                return false;
        }
        return true;
    }

    // Binds every table the statement may name that this workbook defines; a name whose table
    // cannot be read is remembered, for the message when the statement turns out to need it.
    void bindNamedTables(const std::vector<StatementName> &names)
    {
        for (const StatementName &name : names) {
            if (!name.tablePlace || m_tables->bound(name.name)
                || m_unreadable.contains(text::folded(name.name))
                || !m_provider->defines(name.name))
                continue;
            try {
                bindTable(name.name);
            } catch (const DataSourceError &error) {
                m_unreadable.emplace(text::folded(name.name), error.message());
            }
        }
    }

    struct Attempt
    {
        Statement statement;
        int rc = SQLITE_OK;
        int errorOffset = -1;
        const char *tail = nullptr;
        bool operator==(const Attempt &other) const
        {
            return rc == other.rc && errorOffset == other.errorOffset;
        }
    };

    Attempt attempt(const std::string &sql)
    {
        Attempt result;
        sqlite3_stmt *raw = nullptr;
        result.rc = sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()),
                                       SQLITE_PREPARE_PERSISTENT, &raw, &result.tail);
        result.statement.reset(raw);
        result.errorOffset = result.rc == SQLITE_OK ? -1 : sqlite3_error_offset(m_db);
        return result;
    }

    // Prepares the statement over this workbook's own tables: those it names that the workbook
    // defines are declared from their columns first, and every declaration left by an earlier
    // workbook is dropped, so that no name resolves to another workbook's table.
    Prepared prepare(const std::string &statement, const std::string &sql)
    {
        if (!isSelect(statement))
            throw onlySelect(statement);
        const std::vector<StatementName> names = statementNames(sql);
        bindNamedTables(names);
        {
            Internal internal(m_internal);
            m_tables->dropUnbound();
        }
        (void)m_tables->takePlanned();
        m_read.clear();
        m_denied = false;
        Attempt prepared = attempt(sql);
        if (prepared.rc != SQLITE_OK)
            throw statementError(statement, sql, names, prepared);
        if (!prepared.statement)
            throw DataSourceError("У запроса нет текста для выполнения");
        if (!onlyBlanks(prepared.tail))
            throw DataSourceError("Запрос \"" + statement
                                  + "\" не выполнен: можно выполнять только один запрос за раз");
        if (!sqlite3_stmt_readonly(prepared.statement.get()))
            throw onlySelect(statement);
        Prepared result;
        result.statement = std::move(prepared.statement);
        std::set<std::size_t> read;
        for (const std::size_t index : m_tables->takePlanned())
            read.insert(index);
        for (const std::string &name : m_read) {
            if (const auto index = m_tables->bound(name))
                read.insert(*index);
        }
        for (const std::size_t index : read)
            result.tables.emplace_back(m_tables->name(index), m_tables->declaration(index));
        return result;
    }

    // The statement's kind, from its first word: Select (or With, Values) reads; anything else
    // would change the workbook.
    static bool isSelect(const std::string &statement)
    {
        std::size_t i = 0;
        while (i < statement.size()) {
            const char c = statement[i];
            if (!(c == '(' || c == ' ' || (c >= '\t' && c <= '\r')))
                break;
            ++i;
        }
        std::size_t end = i;
        while (end < statement.size()
               && ((statement[end] >= 'A' && statement[end] <= 'Z')
                   || (statement[end] >= 'a' && statement[end] <= 'z')))
            ++end;
        if (end == i)
            return true; // no word: SQLite says what is wrong
        const std::string_view word = std::string_view(statement).substr(i, end - i);
        return text::equalsAsciiNoCase(word, "SELECT") || text::equalsAsciiNoCase(word, "WITH")
               || text::equalsAsciiNoCase(word, "VALUES");
    }

    DataSourceError onlySelect(const std::string &statement) const
    {
        return DataSourceError("Запрос \"" + statement + "\" к книге \"" + m_workbook
                               + "\" не выполнен: можно выполнять только запросы Select");
    }

    // A statement that reaches beyond the workbook's tables (see authorize).
    DataSourceError refused(const std::string &statement) const
    {
        return DataSourceError("Запрос \"" + statement + "\" к книге \"" + m_workbook
                               + "\" не выполнен: такие запросы не разрешены");
    }

    DataSourceError noTable(const std::string &name) const
    {
        return DataSourceError("В книге \"" + m_workbook + "\" нет таблицы \"" + name + "\"");
    }

    // What is wrong with a statement that did not prepare, found from where SQLite stopped and
    // from trying the statement again, never from the words of SQLite's message.
    DataSourceError statementError(const std::string &statement, const std::string &sql,
                                   const std::vector<StatementName> &names, const Attempt &failed)
    {
        const std::string detail = sqlite3_errmsg(m_db);
        // Some SQLite versions refuse a table-valued pragma without asking the authorizer in a way
        // it records; the result code says the same.
        if (m_denied || (failed.rc & 0xff) == SQLITE_AUTH)
            return refused(statement);
        // The tables of the open workbook the statement names.
        std::vector<std::string> tables;
        for (const StatementName &name : names) {
            if (name.tablePlace && m_tables->bound(name.name) && !containsNoCase(tables, name.name))
                tables.push_back(name.name);
        }
        if (failed.errorOffset >= 0) {
            // SQLite stopped at a name of the statement: a column, unless some table of the
            // statement has it (then it is ambiguous or misused).
            for (const StatementName &name : names) {
                if (name.utf8Offset != static_cast<std::size_t>(failed.errorOffset))
                    continue;
                if (isColumnOfAny(name.name, tables))
                    break;
                if (tables.size() == 1)
                    return DataSourceError("В книге \"" + m_workbook + "\" у таблицы \""
                                           + tables.front() + "\" нет столбца \"" + name.name
                                           + "\"");
                return DataSourceError("В книге \"" + m_workbook + "\" нет столбца \"" + name.name
                                       + "\" ни в одной из таблиц запроса \"" + statement + "\"");
            }
        } else if (const std::optional<std::string> missing = missingTable(sql, names, failed)) {
            const auto unreadable = m_unreadable.find(text::folded(*missing));
            if (unreadable != m_unreadable.end())
                return DataSourceError(unreadable->second);
            return noTable(*missing);
        }
        return DataSourceError("В книге \"" + m_workbook + "\" не выполняется запрос \"" + statement
                               + "\": " + detail);
    }

    static bool containsNoCase(const std::vector<std::string> &names, const std::string &name)
    {
        return std::any_of(names.begin(), names.end(), [&name](const std::string &other) {
            return text::equalsNoCase(other, name);
        });
    }

    bool isColumnOfAny(const std::string &column, const std::vector<std::string> &tables) const
    {
        for (const std::string &table : tables) {
            if (const auto index = m_tables->bound(table);
                index && containsNoCase(m_tables->columns(*index), column))
                return true;
        }
        return false;
    }

    // The name in a table's place that the statement fails for: the names this workbook has
    // no table for are stood in, one after another, by an empty table; the one whose stand-in
    // changes how the statement fails is missing.
    std::optional<std::string> missingTable(const std::string &sql,
                                            const std::vector<StatementName> &names,
                                            const Attempt &failed)
    {
        std::optional<std::string> missing;
        std::vector<std::string> standIns;
        try {
            for (const StatementName &name : names) {
                if (!name.tablePlace || m_tables->bound(name.name))
                    continue;
                {
                    Internal internal(m_internal);
                    m_tables->bind(name.name, xls::Table({"F1"}, {}), m_workbook);
                }
                standIns.push_back(name.name);
                if (!(attempt(sql) == failed)) {
                    missing = name.name;
                    break;
                }
            }
        } catch (const DataSourceError &) {
            // A stand-in that cannot be declared settles nothing.
        }
        for (const std::string &name : standIns)
            m_tables->unbind(name);
        Internal internal(m_internal);
        m_tables->dropUnbound();
        return missing;
    }

    void step(const std::string &statement, sqlite3_stmt *prepared, SqliteQueryResult &result)
    {
        // The statement is kept: it goes back to its start however the reading ends.
        struct Rewind
        {
            sqlite3_stmt *statement;
            ~Rewind() { sqlite3_reset(statement); }
        } rewind {prepared};

        const int columns = sqlite3_column_count(prepared);
        for (int i = 0; i < columns; ++i)
            result.columns.emplace_back(sqlite3_column_name(prepared, i));
        for (;;) {
            const int rc = sqlite3_step(prepared);
            if (rc == SQLITE_DONE)
                break;
            if (rc == SQLITE_NOMEM)
                throw std::bad_alloc();
            // Some SQLite versions ask the authorizer only when a table-valued pragma runs.
            if ((rc & 0xff) == SQLITE_AUTH)
                throw refused(statement);
            if (rc != SQLITE_ROW)
                throw DataSourceError("В книге \"" + m_workbook + "\" не выполняется запрос \""
                                      + statement + "\": " + sqlite3_errmsg(m_db));
            for (int i = 0; i < columns; ++i)
                result.values.push_back(columnValue(prepared, i, result.texts));
            ++result.rowCount;
        }
    }

    WorkbookOpener m_opener;
    std::shared_ptr<const RegionalSettings> m_settings;
    std::string m_connectionString;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<SheetTables> m_tables;
    std::unique_ptr<TableProvider> m_provider; // the open workbook
    std::string m_workbook;
    std::unordered_map<std::string, std::string> m_unreadable; // folded name -> why no table
    std::unordered_map<std::string, std::string> m_translated;
    std::unordered_map<std::string, Prepared> m_prepared;
    bool m_internal = false; // our own schema changes are under way
    bool m_denied = false; // the authorizer refused part of the statement being prepared
    // The tables the statement being prepared reads, as the authorizer saw.
    std::set<std::string> m_read;
};

// --- the query ---------------------------------------------------------------------------------

class SqliteWorkbookSource::SqliteQuery : public Query
{
public:
    explicit SqliteQuery(SqliteConnection &connection)
        : m_connection(connection)
    { }

    void replaceStatement(const std::string &statement) override
    {
        close();
        m_statement = statement;
    }
    std::string statement() const override { return m_statement; }

    void open() override
    {
        close();
        if (!m_connection.Connected())
            throw DataSourceError("Книга не открыта: запрос выполнить нельзя");
        if (text::trimmed(m_statement).empty())
            throw DataSourceError("У запроса нет текста для выполнения");
        try {
            m_connection.run(m_statement, m_result);
            try {
                selectRows(m_filtered, m_filterText);
            } catch (const std::bad_alloc &) {
                throw m_connection.outOfMemory(m_connection.workbook());
            }
        } catch (...) {
            m_result.clear();
            throw;
        }
        m_current = 0;
        m_active = true;
    }

    void close() override
    {
        m_active = false;
        m_result.clear();
        m_namedColumns.clear();
        if (m_visible.capacity() > SqliteQueryResult::kKeptValues) {
            m_visible = {};
            m_selected = {};
        } else {
            m_visible.clear();
        }
        m_current = 0;
    }

    bool Active() const override { return m_active; }

    bool isEmpty() const override { return !m_active || m_visible.empty(); }

    FieldValue value(std::string_view column) const override
    {
        const SqlValue *field = current(columnIndex(column));
        if (!field || field->isNull())
            return FieldValue::null(m_connection.workbook(), std::string(column));
        return FieldValue(field->toText());
    }

    std::string fieldText(int index) const override
    {
        requireActive();
        if (index < 0 || static_cast<std::size_t>(index) >= m_result.columns.size())
            throw DataSourceError("В результате запроса нет поля " + std::to_string(index));
        const SqlValue *field = current(static_cast<std::size_t>(index));
        return field ? field->toText() : std::string();
    }

    std::string fieldText(std::string_view column) const override
    {
        const SqlValue *field = current(columnIndex(column));
        return field ? field->toText() : std::string();
    }

    void setFilterText(const std::string &filter) override
    {
        if (m_active && m_filtered) {
            selectRows(true, filter);
            m_current = 0;
        }
        m_filterText = filter;
    }
    std::string filterText() const override { return m_filterText; }

    void setFiltered(bool on) override
    {
        if (m_active) {
            selectRows(on, m_filterText);
            m_current = 0;
        }
        m_filtered = on;
    }
    bool Filtered() const override { return m_filtered; }
    void forgetFilter()
    {
        m_filtered = false;
        m_filterText.clear();
    }

    void next() override
    {
        requireActive();
        if (m_current < m_visible.size())
            ++m_current;
    }

    bool eof() const override { return !m_active || m_current >= m_visible.size(); }

private:
    void requireActive() const
    {
        if (!m_active)
            throw DataSourceError("Запрос не открыт");
    }

    std::size_t columnIndex(std::string_view column) const
    {
        requireActive();
        // A caller reading row after row asks by the same few names: each is compared without
        // regard to case once per result, and found again by its very bytes.
        for (const auto &[name, index] : m_namedColumns) {
            if (name == column)
                return index;
        }
        for (std::size_t i = 0; i < m_result.columns.size(); ++i) {
            if (text::equalsNoCase(m_result.columns[i], column)) {
                if (m_namedColumns.size() < kNamedColumns)
                    m_namedColumns.emplace_back(column, i);
                return i;
            }
        }
        throw DataSourceError("В результате запроса нет поля \"" + std::string(column) + "\"");
    }

    // The current row's field; nothing past the last row.
    const SqlValue *current(std::size_t index) const
    {
        if (m_current >= m_visible.size())
            return nullptr;
        return &m_result.row(m_visible[m_current])[index];
    }

    // Makes the rows the filter keeps (every row unless filtered) the visible ones; leaves them
    // as they were when the filter cannot be read or the memory runs out.
    void selectRows(bool filtered, const std::string &filter)
    {
        const std::size_t count = m_result.rowCount;
        std::vector<std::size_t> &rows = m_selected;
        rows.clear();
        rows.reserve(count);
        if (!filtered) {
            for (std::size_t i = 0; i < count; ++i)
                rows.push_back(i);
        } else {
            const RowFilter &rowFilter = parsedFilter(filter);
            for (std::size_t i = 0; i < count; ++i) {
                if (rowFilter.matches(m_result.row(i)))
                    rows.push_back(i);
            }
        }
        std::swap(m_visible, rows);
    }

    // The filter read for the result's columns. The checker switches between a few filters
    // over results of the same columns: each is read once and kept, with the columns it was
    // read for, since the same text and columns always read the same.
    const RowFilter &parsedFilter(const std::string &filter)
    {
        for (const ParsedFilter &parsed : m_parsedFilters) {
            if (parsed.text == filter && parsed.columns == m_result.columns)
                return parsed.filter;
        }
        RowFilter rowFilter(filter, m_result.columns);
        if (m_parsedFilters.size() >= kParsedFilters)
            m_parsedFilters.erase(m_parsedFilters.begin());
        m_parsedFilters.push_back({filter, m_result.columns, std::move(rowFilter)});
        return m_parsedFilters.back().filter;
    }

    struct ParsedFilter
    {
        std::string text;
        std::vector<std::string> columns;
        RowFilter filter;
    };
    static constexpr std::size_t kParsedFilters = 4;
    static constexpr std::size_t kNamedColumns = 16;

    SqliteConnection &m_connection;
    std::string m_statement;
    bool m_active = false;
    SqliteQueryResult m_result;
    std::vector<std::size_t> m_visible; // indexes of m_result's rows, filtered or not
    std::vector<std::size_t> m_selected; // where selectRows makes them
    // Names the result's columns were asked for by, with the column each found.
    mutable std::vector<std::pair<std::string, std::size_t>> m_namedColumns;
    std::vector<ParsedFilter> m_parsedFilters;
    std::size_t m_current = 0;
    std::string m_filterText;
    bool m_filtered = false;
};

// --- the source --------------------------------------------------------------------------------

SqliteWorkbookSource::SqliteWorkbookSource(WorkbookOpener opener)
    : m_settings(std::make_shared<RegionalSettings>())
    , m_connection(std::make_unique<SqliteConnection>(std::move(opener), m_settings))
    , m_query(std::make_unique<SqliteQuery>(*m_connection))
{
    m_connection->onClose = [query = m_query.get()] { query->close(); };
    m_connection->onOpen = [query = m_query.get()] { query->forgetFilter(); };
}

SqliteWorkbookSource::~SqliteWorkbookSource()
{
    m_connection->onClose = nullptr;
    m_connection->onOpen = nullptr;
}

Connection &SqliteWorkbookSource::FormConnection()
{
    return *m_connection;
}

Query &SqliteWorkbookSource::qwData()
{
    return *m_query;
}

void SqliteWorkbookSource::setRegionalSettings(const RegionalSettings &settings)
{
    *m_settings = settings;
}

std::unique_ptr<WorkbookSource> makeWorkbookSource(WorkbookOpener opener)
{
    return std::make_unique<SqliteWorkbookSource>(std::move(opener));
}

} // namespace zort
