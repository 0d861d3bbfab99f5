/*
 * Tests the workbook source from makeWorkbookSource. Its FormConnection reads a connection string
 * and opens the workbook through an opener, and its qwData query runs the program's Select
 * statements over the workbook's tables. The query then offers field values, a forward cursor and
 * a row filter. Most tests use the SqliteSource fixture, whose opener records each path and
 * returns FakeTables over tables built in code. A test can change those tables before connect(),
 * count reads of each table, or make opening fail. The calls go setConnectionString and open on
 * the connection, then replaceStatement and open on the query. The last tests read example files
 * and simulate exhausted memory.
 */
#include "Platform.h"
#include "TableRows.h"
#include "source/SheetTables.h"
#include "source/WorkbookSource.h"
#include "xls/Table.h"
#include "xls/TextCase.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <string>
#include <vector>

using namespace zort;

namespace {

using Texts = std::vector<std::string>;

// The three statements the program runs: the form code, the captions joined from Name and Val, and
// the failed checks in order.
const std::string kIdentification = "Select Val from Data_Adr Where ID_Element = 'P_OKUD'";
const std::string kCaptions = "Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr";
const std::string kFailedChecks =
        "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where Result>0 "
        "Order by ID_Form, ID_Section, ID_Rule, ID_Check";
// Names the data source, a workbook and its default folder; the tests below expect the opener to
// receive "/forms/f1.xls".
const std::string kConnection = "DSN=DataVELT;DBQ=/forms/f1.xls;DefaultDir=/forms;";

// The text with every `from` made `to`.
std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    // Searching resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Cells are built as {type, number, text}. A boolean is stored as 1 or 0, an error keeps its code
// and a date keeps its serial, all in the number.
xls::Cell num(double v)
{
    return {xls::CellType::Number, v, {}};
}
xls::Cell text(std::string v)
{
    return {xls::CellType::Text, 0, std::move(v)};
}
xls::Cell boolean(bool v)
{
    return {xls::CellType::Boolean, v ? 1.0 : 0.0, {}};
}
xls::Cell error(std::uint8_t code)
{
    return {xls::CellType::Error, double(code), {}};
}
xls::Cell date(double serial)
{
    return {xls::CellType::Date, serial, {}};
}
xls::Cell none()
{
    return {};
}

using Tables = std::map<std::string, xls::Table>;

// Tables built in code; counts what is asked for and fails where told to.
class FakeTables : public TableProvider
{
public:
    FakeTables(Tables tables, std::map<std::string, int> *asked)
        : m_tables(std::move(tables))
        , m_asked(asked)
    { }
    // Counts every request under the name as asked, including a request for a table that is not
    // there. Looks the name up without regard to case. A table with no columns stands for a name
    // that exists but is no table, and it throws; an unknown name gives nullopt.
    std::optional<xls::Table> table(std::string_view name) override
    {
        const std::string wanted(name);
        ++(*m_asked)[wanted];
        for (const auto &[key, value] : m_tables) {
            if (!xls::equalsIgnoreCase(key, wanted))
                continue;
            if (value.columns.empty())
                throw DataSourceError("The name \"" + wanted + "\" is not a table");
            return value;
        }
        return std::nullopt;
    }
    // Asking whether a name exists reads nothing, as with the workbook reader.
    bool defines(std::string_view name) override
    {
        for (const auto &entry : m_tables) {
            if (xls::equalsIgnoreCase(entry.first, name))
                return true;
        }
        return false;
    }

private:
    Tables m_tables;
    // Points into the fixture's `asked`. The fixture declares `source` after `asked`, so the
    // provider `source` owns is destroyed first.
    std::map<std::string, int> *m_asked;
};

// P_Name has no Val, so its caption is its Name alone. The last row is all empty, so it joins to
// an empty caption.
xls::Table formDataAdr()
{
    return {{"ID_Element", "Name", "Val"},
            {{text("P_OKUD"), text("Код по ОКУД "), text("0606024")},
             {text("P_FormName"), text("Форма "), text("№ 1-РО")},
             {text("P_Name"), text("Организация: "), none()},
             {none(), none(), none()}}};
}

xls::Table formChecks()
{
    // Listed out of order; texts that hold numbers count, other texts and 0 or less do not.
    return {{"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"},
            {{num(1), num(2), num(1), num(1), text("2.1.1"), num(1)},
             {num(1), num(1), num(2), num(1), text("1.2.1"), text("3")},
             {num(1), num(1), num(1), num(2), text("1.1.2"), num(0.5)},
             {num(1), num(1), num(1), num(1), text("1.1.1"), num(2)},
             {num(1), num(1), num(1), num(3), text("zero"), num(0)},
             {num(1), num(1), num(1), num(4), text("negative"), num(-1)},
             {num(1), num(1), num(1), num(5), text("word"), text("fail")},
             {num(1), num(1), num(1), num(6), text("error"), error(0x07)},
             {num(1), num(1), num(1), num(7), text("true"), boolean(true)},
             {none(), none(), none(), none(), none(), none()}}};
}

class SqliteSource : public testing::Test
{
protected:
    // The opener captures `this`, so it reads `tables` and `failOpen` as they stand at each
    // connect, not as they were at construction. Filling `tables` in the body after the source is
    // made is fine, because the opener runs only on open. Each open gives a new FakeTables its own
    // copy of `tables`.
    SqliteSource()
        : source(makeWorkbookSource(
                [this](const std::filesystem::path &path) -> std::unique_ptr<TableProvider> {
                    opened.push_back(platform::pathText(path));
                    if (failOpen)
                        throw DataSourceError("The file \"" + platform::pathText(path)
                                              + "\" is not a workbook");
                    return std::make_unique<FakeTables>(tables, &asked);
                }))
    {
        tables = {{"Data_Adr", formDataAdr()}, {"T_Check", formChecks()}};
    }

    void connect(const std::string &connection = kConnection)
    {
        // Errors from either call reach the caller; errorOf relies on that.
        source->FormConnection().setConnectionString(connection);
        source->FormConnection().open();
    }

    Query &run(const std::string &statement)
    {
        // Replacing the statement closes any earlier result. The same Query object is returned
        // each time, so a Query& held by a test sees every later run.
        source->qwData().replaceStatement(statement);
        source->qwData().open();
        return source->qwData();
    }

    // Every row's field, from the current row to the end.
    Texts walk(const std::string &column)
    {
        Texts values;
        // Starts at the current row, not the first, and leaves the cursor at eof.
        for (Query &q = source->qwData(); !q.eof(); q.next())
            values.push_back(q.fieldText(column));
        return values;
    }

    // The message of the DataSourceError that `action` raises.
    template<typename Action> std::string errorOf(Action action)
    {
        // Only DataSourceError is caught here. Any other exception passes through and fails the
        // test on its own.
        try {
            action();
        } catch (const DataSourceError &e) {
            return e.message();
        }
        // Reached only when the action did not throw. The empty result then cannot match an
        // expected message.
        ADD_FAILURE() << "no DataSourceError";
        return {};
    }

    Tables tables;
    std::map<std::string, int> asked;
    Texts opened;
    bool failOpen = false;
    std::unique_ptr<WorkbookSource> source;
};

TEST_F(SqliteSource, IdentificationReadsTheFormCode)
{
    connect();
    // The DBQ path is absolute, so it reaches the opener unchanged. This connection opens one
    // workbook only once.
    EXPECT_EQ(opened, Texts {"/forms/f1.xls"});
    Query &q = run(kIdentification);
    EXPECT_TRUE(q.Active());
    EXPECT_FALSE(q.isEmpty());
    EXPECT_EQ(q.value(std::string("Val")).toText(), std::string("0606024"));
    EXPECT_EQ(q.fieldText(0), std::string("0606024"));
    // Names and keys ignore case, as the spreadsheet driver's do.
    run(std::string("select val from data_adr where id_element = 'p_okud'"));
    EXPECT_EQ(q.value(std::string("VAL")).toText(), std::string("0606024"));
}

TEST_F(SqliteSource, IdentificationWithoutTheCodeRowGivesNull)
{
    // Without the P_OKUD row nothing matches. The value is null, toText on it throws with a
    // message naming the workbook and the field, and fieldText gives "".
    test::editRows(tables["Data_Adr"], [](auto &rows) { rows.erase(rows.begin()); });
    connect();
    Query &q = run(kIdentification);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.value(std::string("Val")).isNull());
    EXPECT_EQ(errorOf([&q] { q.value(std::string("Val")).toText(); }),
              std::string("В книге \"/forms/f1.xls\" у поля \"Val\" нет значения: пустое "
                          "значение нельзя преобразовать в текст"));
    EXPECT_EQ(q.fieldText(0), std::string());
}

TEST_F(SqliteSource, CaptionsThroughTheFilterSteps)
{
    connect();
    Query &q = run(kCaptions);
    ASSERT_FALSE(q.isEmpty());
    // Filtering is switched off before the text is set and on again after it, as the program does.
    // The result is the caption of the first matching row.
    const auto caption = [&q](const std::string &filter) {
        q.setFiltered(false);
        q.setFilterText(filter);
        q.setFiltered(true);
        return q.fieldText(std::string("CaptionInForm"));
    };
    EXPECT_EQ(caption(std::string(" ID_Element = 'P_FormName'")), std::string("Форма № 1-РО"));
    // An empty value counts as empty text: the name alone.
    EXPECT_EQ(caption(std::string(" ID_Element = 'P_Name'")), std::string("Организация: "));
    // A filter that matches nothing gives an empty text, and isEmpty turns true while it is on.
    EXPECT_EQ(caption(std::string(" ID_Element = 'P_Missing'")), std::string());
    EXPECT_TRUE(q.isEmpty());
    q.setFiltered(false);
    // Once filtering is off, the cursor stands on the first row of the whole result again.
    q.setFilterText(std::string());
    // All four rows again, the empty one joined to null.
    EXPECT_EQ(q.fieldText(std::string("ID_Element")), std::string("P_OKUD"));
    EXPECT_EQ(walk(std::string("CaptionInForm")),
              (Texts {"Код по ОКУД 0606024", "Форма № 1-РО", "Организация: ", ""}));
}

TEST_F(SqliteSource, FailedChecksInTheirOrder)
{
    connect();
    run(kFailedChecks);
    EXPECT_EQ(walk(std::string("Name")), (Texts {"1.1.1", "1.1.2", "true", "1.2.1", "2.1.1"}));
    Query &q = source->qwData();
    EXPECT_TRUE(q.eof());
    q.next(); // stepping past the end does nothing
    EXPECT_TRUE(q.eof());
    // At eof a field reads as empty text rather than throwing.
    EXPECT_EQ(q.fieldText(std::string("Name")), std::string());
}

TEST_F(SqliteSource, NoFailedCheckGivesAnEmptyResult)
{
    // Sets every Result to 0, so the condition Result>0 fails on every row.
    test::editRows(tables["T_Check"], [](auto &rows) {
        for (auto &row : rows)
            row[5] = num(0);
    });
    connect();
    Query &q = run(kFailedChecks);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    q.next();
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldText(4), std::string());
    // With no rows, value() gives null rather than an error for a column the result has.
    EXPECT_TRUE(q.value(std::string("Result")).isNull());
}

struct ValueCase
{
    const char *name;
    xls::Cell cell;
    bool null;
    const char *text;
};

class SqliteSourceValue : public SqliteSource, public testing::WithParamInterface<ValueCase>
{
};

TEST_P(SqliteSourceValue, KeepsItsOwnType)
{
    // Each parameter replaces P_OKUD's Val. The settings are set before connect, so dates are
    // written with "dd.MM.yyyy".
    test::editRows(tables["Data_Adr"], [this](auto &rows) { rows[0][2] = GetParam().cell; });
    RegionalSettings settings;
    settings.shortDateFormat = std::string("dd.MM.yyyy");
    source->setRegionalSettings(settings);
    connect();
    Query &q = run(kIdentification);
    const FieldValue value = q.value(std::string("Val"));
    EXPECT_EQ(value.isNull(), GetParam().null);
    EXPECT_EQ(q.fieldText(std::string("Val")), std::string(GetParam().text));
    if (!value.isNull()) {
        EXPECT_EQ(value.toText(), std::string(GetParam().text));
    }
    // Joined to a text, the value reads the same.
    run(kCaptions);
    // kCaptions joins "Код по ОКУД " with Val. Each kind of value joins as the same text that
    // fieldText gave, and null joins as empty.
    EXPECT_EQ(q.fieldText(0), std::string("Код по ОКУД ") + std::string(GetParam().text));
}

// Errors and empty cells read as null with empty text, booleans as 1 and 0, and numbers as
// numberText writes them. Dates use the short date format. date(61) is the day after the serial
// numbering's missing 29 February 1900.
INSTANTIATE_TEST_SUITE_P(Table, SqliteSourceValue,
                         testing::Values(ValueCase {"Integer", num(606024), false, "606024"},
                                         ValueCase {"Fraction", num(12.5), false, "12.5"},
                                         ValueCase {"Tenth", num(0.1), false, "0.1"},
                                         ValueCase {"Large", num(1e15), false, "1E+15"},
                                         ValueCase {"Text", text("0606024"), false, "0606024"},
                                         ValueCase {"EmptyText", text(""), false, ""},
                                         ValueCase {"True", boolean(true), false, "1"},
                                         ValueCase {"False", boolean(false), false, "0"},
                                         ValueCase {"Error", error(0x07), true, ""},
                                         ValueCase {"Empty", none(), true, ""},
                                         ValueCase {"Date", date(45292), false, "01.01.2024"},
                                         ValueCase {"AfterLeapDay", date(61), false, "01.03.1900"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SqliteSource, DatesFollowTheSettingsInForceWhenRead)
{
    test::editRows(tables["Data_Adr"], [](auto &rows) { rows[0][2] = date(45292); });
    connect();
    RegionalSettings settings;
    settings.shortDateFormat = std::string("yyyy-MM-dd");
    source->setRegionalSettings(settings);
    // The settings change after connect and still apply. Dates become text when a field is read,
    // not when the table is loaded.
    EXPECT_EQ(run(kIdentification).fieldText(0), std::string("2024-01-01"));
    settings.shortDateFormat = std::string("dd/MM/yy");
    source->setRegionalSettings(settings);
    EXPECT_EQ(run(kIdentification).fieldText(0), std::string("01/01/24"));
}

TEST_F(SqliteSource, QueryFollowsItsStatementAndCursor)
{
    connect();
    Query &q = source->qwData();
    // Connecting alone runs no statement, so the query is not yet active.
    EXPECT_FALSE(q.Active());
    run(kCaptions);
    q.next();
    EXPECT_EQ(q.fieldText(std::string("ID_Element")), std::string("P_FormName"));
    // Replacing the statement closes the result.
    q.replaceStatement(kFailedChecks);
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.statement(), kFailedChecks);
    // A closed query has no row, so reading a field throws.
    EXPECT_THROW(q.fieldText(0), DataSourceError);
    q.open();
    EXPECT_EQ(q.fieldText(std::string("Name")), std::string("1.1.1"));
    q.close();
    EXPECT_FALSE(q.Active());
    // eof is also true on a query that is not active.
    EXPECT_TRUE(q.eof());
    // Opening again runs the statement again, from its first row.
    q.open();
    EXPECT_EQ(q.fieldText(std::string("Name")), std::string("1.1.1"));
}

TEST_F(SqliteSource, FilteringWorksOnTheResultAndStartsAtItsFirstRow)
{
    connect();
    Query &q = run(kFailedChecks);
    q.next();
    // The cursor stood on the second row. Turning filtering on restarts at the first matching row.
    q.setFilterText(std::string("ID_Section = 1 AND ID_Rule = 1"));
    q.setFiltered(true);
    EXPECT_TRUE(q.Filtered());
    EXPECT_EQ(walk(std::string("Name")), (Texts {"1.1.1", "1.1.2", "true"}));
    // A new text while filtering is on applies at once.
    q.setFilterText(std::string("Name LIKE '2*'"));
    EXPECT_EQ(walk(std::string("Name")), Texts {"2.1.1"});
    q.setFiltered(false);
    // Turning filtering off returns to the first row of the whole result, not the row filtering
    // stood on.
    EXPECT_EQ(q.fieldText(std::string("Name")), std::string("1.1.1"));
    EXPECT_EQ(walk("Name").size(), 5u);
}

TEST_F(SqliteSource, FilteringStaysOnForTheNextStatement)
{
    connect();
    Query &q = run(kCaptions);
    q.setFilterText(std::string(" ID_Element = 'P_Name'"));
    q.setFiltered(true);
    // The filter text and the filter flag outlive replaceStatement and are applied at the next
    // open.
    q.replaceStatement(kIdentification);
    // The identification's result has no ID_Element: the filter cannot apply.
    const std::string message = errorOf([&q] { q.open(); });
    EXPECT_TRUE(contains(message, "\"ID_Element\"")) << message;
    EXPECT_FALSE(q.Active());
    q.setFiltered(false);
    q.open();
    EXPECT_EQ(q.fieldText(0), std::string("0606024"));
}

// Fields are found by name, and a filter is read, for the columns of the result at hand: the
// next result, its columns in another order, reads its own.
TEST_F(SqliteSource, FieldsAndFiltersFollowTheColumnsOfEachResult)
{
    connect();
    Query &q = run(std::string("Select Name, ID_Element from Data_Adr"));
    q.setFilterText(std::string(" ID_Element = 'P_FormName'"));
    q.setFiltered(true);
    EXPECT_EQ(q.fieldText(std::string("Name")) + "|" + q.fieldText(std::string("ID_Element")),
              std::string("Форма |P_FormName"));
    // The filter from the earlier result stays on. It finds ID_Element at its new first position,
    // and fields are again found by name in the new order.
    run(std::string("Select ID_Element, Val, Name from Data_Adr"));
    EXPECT_EQ(q.fieldText(std::string("Name")) + "|" + q.fieldText(std::string("ID_Element")) + "|"
                      + q.fieldText(std::string("Val")),
              std::string("Форма |P_FormName|№ 1-РО"));
    q.setFilterText(std::string(" ID_Element = 'P_Name'"));
    EXPECT_EQ(q.fieldText(std::string("name")), std::string("Организация: "));
    q.setFilterText(std::string(" ID_Element = 'P_FormName'"));
    EXPECT_EQ(q.fieldText(std::string("NAME")), std::string("Форма "));
}

TEST_F(SqliteSource, AnInvalidFilterLeavesTheResultAsItWas)
{
    connect();
    Query &q = run(kCaptions);
    q.setFilterText(std::string("ID_Element = "));
    // The broken filter throws when filtering is turned on, and the flag stays off.
    EXPECT_THROW(q.setFiltered(true), DataSourceError);
    EXPECT_FALSE(q.Filtered());
    EXPECT_EQ(walk("ID_Element").size(), 4u);
}

TEST_F(SqliteSource, TablesAreReadOncePerConnection)
{
    connect();
    run(kIdentification);
    run(kCaptions);
    // The third statement joins both tables.
    run(std::string("Select ID_Element from Data_Adr, T_Check where Val = Result"));
    // Each table is read once across three statements. `asked` counts requests to the provider, so
    // the source keeps the tables it has read.
    EXPECT_EQ(asked, (std::map<std::string, int> {{"Data_Adr", 1}, {"T_Check", 1}}));
    // A new connection opens the workbook afresh and drops the old tables.
    connect(std::string("DSN=DataVELT;DBQ=/forms/f2.xls;DefaultDir=/forms;"));
    EXPECT_EQ(opened, (Texts {"/forms/f1.xls", "/forms/f2.xls"}));
    run(kIdentification);
    // The second connection asked once more, so the earlier read was not reused.
    EXPECT_EQ(asked["Data_Adr"], 2);
}

TEST_F(SqliteSource, EachWorkbookIsReadWithItsOwnTables)
{
    connect();
    EXPECT_EQ(run(kIdentification).fieldText(0), std::string("0606024"));
    run(kFailedChecks);
    EXPECT_EQ(walk("Name").size(), 5u);

    // The next workbook: Data_Adr with other columns, no T_Check at all.
    tables = {{"Data_Adr", xls::Table {{"Val", "ID_Element", "Extra"},
                                       {{text("0606021"), text("P_OKUD"), num(7)},
                                        {text("Сведения"), text("P_FormName"), none()}}}}};
    // Reconnecting replaces the provider, which copies the new `tables`. Data_Adr now has other
    // columns, and T_Check is missing.
    connect(std::string("DSN=DataVELT;DBQ=/forms/f2.xls;DefaultDir=/forms;"));
    EXPECT_EQ(run(kIdentification).fieldText(0), std::string("0606021"));
    EXPECT_EQ(run(std::string("Select Extra from Data_Adr")).fieldText(0), std::string("7"));
    Query &q = source->qwData();
    q.replaceStatement(kFailedChecks);
    EXPECT_EQ(errorOf([&q] { q.open(); }),
              std::string("В книге \"/forms/f2.xls\" нет таблицы \"T_Check\""));
    q.replaceStatement(kCaptions);
    EXPECT_EQ(errorOf([&q] { q.open(); }),
              std::string("В книге \"/forms/f2.xls\" у таблицы \"Data_Adr\" нет столбца "
                          "\"Name\""));

    // A third workbook like the first: its own rows, not those of either before it.
    tables = {{"Data_Adr", formDataAdr()}, {"T_Check", formChecks()}};
    test::editRows(tables["Data_Adr"], [](auto &rows) { rows[0][2] = text("0606026"); });
    test::editRows(tables["T_Check"], [](auto &rows) { rows.resize(1); });
    connect(std::string("DSN=DataVELT;DBQ=/forms/f3.xls;DefaultDir=/forms;"));
    EXPECT_EQ(run(kIdentification).fieldText(0), std::string("0606026"));
    run(kFailedChecks);
    EXPECT_EQ(walk(std::string("Name")), (Texts {"2.1.1"}));
    run(kCaptions);
    EXPECT_EQ(walk("CaptionInForm").size(), 4u);
    // Each of the three connections read each table once, the missing one included, which gives 3
    // and 3.
    EXPECT_EQ(asked, (std::map<std::string, int> {{"Data_Adr", 3}, {"T_Check", 3}}));
}

TEST_F(SqliteSource, ClosingTheConnectionClosesTheQuery)
{
    connect();
    Query &q = run(kIdentification);
    // Closing the connection closes the open query as well. A later open fails because no workbook
    // is open.
    source->FormConnection().close();
    EXPECT_FALSE(source->FormConnection().Connected());
    EXPECT_FALSE(q.Active());
    const std::string message = errorOf([&q] { q.open(); });
    EXPECT_EQ(message, std::string("Книга не открыта: запрос выполнить нельзя"));
}

TEST_F(SqliteSource, ConnectionsNeedTheDataSourceAndAWorkbook)
{
    struct Case
    {
        const char *connection;
        const char *expected; // part of the message
    };
    // Each string breaks one rule: an unknown data source, no DSN, an empty string, no DBQ, or an
    // unclosed brace. None may leave a connection or call the opener.
    const Case cases[] = {
            {"DSN=Other;DBQ=/forms/f1.xls;", "Источник данных \"Other\" не найден"},
            {"DBQ=/forms/f1.xls;", "В строке подключения не указан источник данных"},
            {"", "В строке подключения не указан источник данных"},
            {"DSN=DataVELT;DefaultDir=/forms;", "В строке подключения не указана книга (DBQ)"},
            {"DSN=DataVELT;DBQ={/forms", "нет закрывающей \"}\""},
    };
    for (const Case &c : cases) {
        const std::string message = errorOf([&] { connect(c.connection); });
        EXPECT_TRUE(contains(message, c.expected)) << c.connection << ": " << message;
        EXPECT_FALSE(source->FormConnection().Connected()) << c.connection;
    }
    EXPECT_TRUE(opened.empty());
    // The name of the data source ignores case; a relative workbook lies in the default folder.
    connect(std::string("dsn=datavelt;dbq=/forms/f1.xls"));
    EXPECT_TRUE(source->FormConnection().Connected());
    connect(std::string("DSN=DataVELT;DBQ=f2.xls;DefaultDir=/forms;"));
    // Braces quote values that hold ";". "{/x;y}" and "{a;b.xls}" join into "/x;y/a;b.xls". An
    // empty DefaultDir leaves the relative name as it is.
    connect(std::string("DSN=DataVELT;DBQ={a;b.xls};DefaultDir={/x;y};"));
    connect(std::string("DSN=DataVELT;DBQ=f3.xls;DefaultDir=;"));
    EXPECT_EQ(opened, (Texts {"/forms/f1.xls", "/forms/f2.xls", "/x;y/a;b.xls", "f3.xls"}));
}

// A name in another code page's bytes (an archive unpacked from Windows) reaches the opener
// and the messages as those very bytes.
TEST_F(SqliteSource, APathKeepsItsOwnBytes)
{
    const std::string name = "\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0.xls"; // Windows-1251
    // The bytes pass through to the opener and into the message without conversion; the
    // expectations compare them byte for byte.
    connect("DSN=DataVELT;DBQ=" + name + ";DefaultDir=/forms;");
    EXPECT_EQ(opened, Texts {"/forms/" + name});
    source->qwData().replaceStatement("Select Val from Missing");
    EXPECT_EQ(errorOf([this] { source->qwData().open(); }),
              "В книге \"/forms/" + name + "\" нет таблицы \"Missing\"");
}

TEST_F(SqliteSource, AWorkbookThatCannotBeOpenedLeavesNoConnection)
{
    connect();
    failOpen = true;
    // The second connect fails, and it also drops the connection that was open before.
    const std::string message = errorOf([this] { connect(); });
    EXPECT_EQ(message, std::string("The file \"/forms/f1.xls\" is not a workbook"));
    EXPECT_FALSE(source->FormConnection().Connected());
}

TEST_F(SqliteSource, ErrorsNameWhatIsMissing)
{
    // An empty xls::Table makes FakeTables throw. Its own message reaches the test unchanged.
    tables["Broken"] = xls::Table {}; // a name that is not a table
    connect();
    struct Case
    {
        std::string statement;
        std::string expected;
    };
    const Case cases[] = {
            {std::string("Select Val from Missing"),
             std::string("В книге \"/forms/f1.xls\" нет таблицы \"Missing\"")},
            {std::string("Select Val from Data_Adr, [Missing 2]"),
             std::string("В книге \"/forms/f1.xls\" нет таблицы \"Missing 2\"")},
            {std::string("Select Valx from Data_Adr"),
             std::string("В книге \"/forms/f1.xls\" у таблицы \"Data_Adr\" нет столбца "
                         "\"Valx\"")},
            {std::string("Select Data_Adr.Val, Valx from Data_Adr, T_Check"),
             std::string("В книге \"/forms/f1.xls\" нет столбца \"Valx\" ни в одной из "
                         "таблиц запроса")},
            {std::string("Select Val from Broken"),
             std::string("The name \"Broken\" is not a table")},
            {std::string("Select Val from Data_Adr where"),
             std::string("В книге \"/forms/f1.xls\" не выполняется запрос \"Select Val "
                         "from Data_Adr where\"")},
            {std::string("Delete from Data_Adr"), std::string("только запросы Select")},
            {std::string("Create table Extra(a)"), std::string("только запросы Select")},
            {std::string("Attach 'other.db' as other"), std::string("только запросы Select")},
            {std::string("Pragma table_info(Data_Adr)"), std::string("только запросы Select")},
            {std::string("Select * from pragma_table_info('Data_Adr')"),
             std::string("такие запросы не разрешены")},
            {std::string("Select 1; Select 2"), std::string("только один запрос за раз")},
            {std::string("   "), std::string("У запроса нет текста для выполнения")},
    };
    Query &q = source->qwData();
    for (const Case &c : cases) {
        q.replaceStatement(c.statement);
        const std::string message = errorOf([&q] { q.open(); });
        EXPECT_TRUE(contains(message, c.expected)) << message;
        // Each failed open leaves the query inactive, ready for the next statement.
        EXPECT_FALSE(q.Active());
    }
    run(kIdentification);
    // An unknown field name is quoted in the message. A position past the last column, or a
    // negative one, throws too.
    EXPECT_TRUE(contains(errorOf([&q] { q.value("Name"); }), "\"Name\""));
    EXPECT_THROW(q.fieldText(1), DataSourceError);
    EXPECT_THROW(q.fieldText(-1), DataSourceError);
}

TEST_F(SqliteSource, QueryWithoutAConnectionRaises)
{
    source->qwData().replaceStatement(kIdentification);
    EXPECT_THROW(source->qwData().open(), DataSourceError);
    EXPECT_FALSE(source->qwData().Active());
}

TEST_F(SqliteSource, HeadersThatDoNotNameAColumnUniquely)
{
    // The blank header and the repeated "name" (the same as "Name" without regard to case) become
    // F2 and F3 by their positions.
    tables["Odd"] = xls::Table {{"Name", "", "name", "Val"},
                                {{text("a"), text("b"), text("c"), text("d")}}};
    connect();
    Query &q = run(std::string("Select Name, F2, F3, Val from Odd"));
    EXPECT_EQ(q.fieldText(0) + q.fieldText(1) + q.fieldText(2) + q.fieldText(3),
              std::string("abcd"));
}

// The one rule for headers that do not name their column uniquely: a blank or repeated header
// (without regard to case) gives way to "F<n>", and when that is taken too, to "F<n>_2",
// "F<n>_3"...; earlier columns keep their names first.
TEST(SheetTableColumns, DuplicateHeadersGetDistinctNamesByOneRule)
{
    struct Case
    {
        std::vector<std::string> header;
        Texts columns;
    };
    // Worked example for {"F2", "", "F2_2", ""}. Column 1 keeps F2. Column 2 is blank and F2 is
    // taken, so it gets F2_2. Column 3's own F2_2 is now taken, so it falls to F3, and column 4
    // gets F4. A header holding a NUL gives way like a blank one.
    const Case cases[] = {
            {{"Name", "", "name", "Val"}, {"Name", "F2", "F3", "Val"}},
            {{"ID", "F5", "x", "y", "F5"}, {"ID", "F5", "x", "y", "F5_2"}},
            {{"F2", "", "F2_2", ""}, {"F2", "F2_2", "F3", "F4"}},
            {{"A", "a", "F2"}, {"A", "F2", "F3"}},
            {{"Val", "VAL", "val", "F2", "F3"}, {"Val", "F2", "F3", "F4", "F5"}},
            {{"Ж", "ж", std::string("a\0b", 3)}, {"Ж", "F2", "F3"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SheetTables::columnNames(c.header), c.columns);
    }
}

TEST_F(SqliteSource, DoubledHeadersAreReadByTheirNames)
{
    tables["Odd"] = xls::Table {{"F5", "b", "c", "d", "F5"},
                                {{text("1"), text("2"), text("3"), text("4"), text("5")}}};
    connect();
    // The second "F5" column is reached as F5_2, the name columnNames gives it.
    Query &q = run(std::string("Select F5, F5_2 from Odd"));
    EXPECT_EQ(q.fieldText(0) + q.fieldText(1), std::string("15"));
}

TEST_F(SqliteSource, HeadersWithQuotesAndBracketsAreNamesLikeAnyOther)
{
    tables["Odd"] = xls::Table {{"a\"b", "x) ; drop", "[c]"}, {{text("1"), text("2"), text("3")}}};
    connect();
    // Quoted names use doubled double quotes, or brackets, so headers with quotes, parentheses,
    // ";" or brackets read like any other name.
    Query &q = run(std::string("Select \"a\"\"b\", [x) ; drop], \"[c]\" from Odd"));
    EXPECT_EQ(q.fieldText(0) + q.fieldText(1) + q.fieldText(2), std::string("123"));
}

// A text is handed to SQLite up to its NUL where it has none of its own: one that holds a NUL
// is read whole, from a cell and from a joined text, in the result and in a comparison.
TEST_F(SqliteSource, TextsHoldingANulAreReadWhole)
{
    const std::string nul("a\0b", 3);
    // The rows give a NUL inside Name, a Val that is a single NUL, and a row "a" that the where
    // clause removes.
    tables["Odd"] = xls::Table {{"Name", "Val"},
                                {{text(nul), text("c")},
                                 {text("plain"), text(std::string(1, '\0'))},
                                 {text("a"), text("d")}}};
    connect();
    Texts fields;
    for (Query &q =
                 run(std::string("Select Name, Name & Val as Joined from Odd where Name <> 'a'"));
         !q.eof(); q.next()) {
        fields.push_back(q.fieldText("Name"));
        fields.push_back(q.fieldText("Joined"));
    }
    // "plain" joined to the single NUL keeps the NUL at the end, six bytes in all.
    EXPECT_EQ(fields, (Texts {nul, nul + "c", "plain", std::string("plain\0", 6)}));
}

// Joined texts are whole however long, one after another: a long one before a short one, and
// after it.
TEST_F(SqliteSource, JoinedTextsAreWholeHoweverLong)
{
    const std::string longText(100000, 'z');
    // A 100000-character text comes between short ones, so a long join cannot spill into the next
    // row's text. The number 5 joins as "5", and both nulls give "".
    tables["Odd"] = xls::Table {{"Name", "Val"},
                                {{text("a"), text("b")},
                                 {text(longText), text("c")},
                                 {text("d"), num(5)},
                                 {none(), none()}}};
    connect();
    Texts joined;
    for (Query &q = run(std::string("Select Name & Val as Joined from Odd")); !q.eof(); q.next())
        joined.push_back(q.fieldText("Joined"));
    EXPECT_EQ(joined, (Texts {"ab", longText + "c", "d5", ""}));
}

// Damaged statements (a character dropped, an operator or a parenthesis slipped in) either run
// or raise DataSourceError: never anything else.
TEST_F(SqliteSource, DamagedStatementsRunOrRaise)
{
    connect();
    int ran = 0;
    int raised = 0;
    for (const std::string &statement : {kIdentification, kCaptions, kFailedChecks}) {
        // Runs up to i equal to the size. There erase removes nothing, so the statement runs
        // unchanged, and the inserts append.
        for (std::size_t i = 0; i <= statement.size(); ++i) {
            // Every place is a character boundary: the statements are ASCII.
            for (const std::string &damaged :
                 {std::string(statement).erase(i, 1), std::string(statement).insert(i, 1, '&'),
                  std::string(statement).insert(i, 1, '('),
                  std::string(statement).insert(i, 1, '\'')}) {
                try {
                    run(damaged);
                    ++ran;
                } catch (const DataSourceError &) {
                    ++raised;
                }
            }
        }
    }
    // The run needs both outcomes, so the damage actually reached both paths.
    EXPECT_GT(ran, 0);
    EXPECT_GT(raised, 0);
}

// The table hands SQLite its rows in the order an ORDER BY asks for, and passes over rows that
// cannot meet a comparison with a number; "+A" is an expression SQLite sorts and compares itself
// (with the column's collation). Both agree for every mix of nulls, numbers, booleans, dates and
// texts differing in case.
TEST_F(SqliteSource, OrderDeliveredByTheTableIsSqlitesOwn)
{
    const xls::Cell values[] = {none(),      num(2),      num(-1.5),  num(10),       text("b"),
                                text("B"),   text("а"),   text("А"),  text("ё"),     text("Ё"),
                                text("10"),  text("9"),   text(""),   boolean(true), boolean(false),
                                error(0x07), date(45000), text("Zz"), text("zZ"),    num(0)};
    const std::size_t n = std::size(values);
    std::vector<std::vector<xls::Cell>> mixedRows;
    for (std::size_t i = 0; i < 3 * n; ++i)
        mixedRows.push_back({values[i % n], values[(i * 7 + 3) % n], values[(i * 11 + 5) % n]});
    tables["Mixed"] = xls::Table({"A", "B", "C"}, mixedRows);
    connect();
    const auto rows = [this](const std::string &statement) {
        Texts out;
        for (Query &q = run(statement); !q.eof(); q.next())
            out.push_back(q.fieldText(0) + '|' + q.fieldText(1) + '|' + q.fieldText(2));
        return out;
    };
    // Puts the prefix in place of each "%1". With "+", SQLite evaluates "+A" as an expression.
    // With an empty prefix, the bare column can be ordered and scanned by the table.
    const auto spelled = [](const char *pattern, const std::string &prefix) {
        std::string text = pattern;
        for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at))
            text.replace(at, 2, prefix);
        return text;
    };
    for (const char *where :
         {"", "where %1A > 0", "where %1B <= 2", "where %1A = 10", "where %1C >= -1.5 and %1A < 10",
          "where %1B > 1 and %1B < 100", "where %1A > 'a'", "where %1C = 1"}) {
        for (const char *order : {"", "Order by %1A, %1B, %1C", "Order by %1A desc, %1B, %1C desc",
                                  "Order by %1C, %1A desc, %1B", "Order by %1B desc, %1rowid"}) {
            const auto statement = [&](const std::string &prefix) {
                return std::string("Select A, B, C from Mixed ") + spelled(where, prefix) + ' '
                       + spelled(order, prefix);
            };
            const Texts expected = rows(statement("+"));
            // Only without a where clause must every row come back, 3 * n of them.
            if (*where == '\0') {
                ASSERT_EQ(expected.size(), 3 * n);
            }
            // The bare spelling must give the same rows in the same order as the spelling SQLite
            // works out itself.
            EXPECT_EQ(rows(statement(std::string())), expected) << where << ' ' << order;
        }
    }
}

// The large form: 60,000 checks, every hundredth failed.
// The rows a scan passes over before SQLite compares them are only ones SQLite would reject:
// comparisons right at their bounds, with cells of every kind, one or several at a time, with
// a value or, in a join, with another table's cell.
TEST_F(SqliteSource, ScanPassesOverOnlyRowsSqliteRejects)
{
    const xls::Cell values[] = {num(0),        num(1),         num(2),    num(-1),     num(2.5),
                                boolean(true), boolean(false), none(),    error(0x07), text("2"),
                                text("x"),     date(2),        num(1e300)};
    const std::size_t n = std::size(values);
    std::vector<std::vector<xls::Cell>> cells;
    // n is 13, so 2197 rows hold every ordered triple of the values.
    for (std::size_t i = 0; i < n * n * n; ++i)
        cells.push_back({values[i % n], values[i / n % n], values[i / n / n]});
    tables["Bounds"] = xls::Table({"A", "B", "C"}, cells);
    tables["Wanted"] = xls::Table({"V"}, {{num(1)}, {num(2.5)}, {boolean(false)}, {num(-1)}});
    connect();
    // The rows in the order they come, or sorted where a join may come in another order.
    const auto rows = [this](const std::string &statement, bool sorted) {
        Texts out;
        for (Query &q = run(statement); !q.eof(); q.next())
            out.push_back(q.fieldText(0) + '|' + q.fieldText(1) + '|' + q.fieldText(2));
        if (sorted)
            std::sort(out.begin(), out.end());
        return out;
    };
    for (const char *where :
         {"%1A >= 2", "%1A > 1", "%1A >= 0 and %1B > 0", "%1B >= 1 and %1A > 0 and %1C > -1",
          "%1C > 2 and %1A >= -1", "%1A >= 1 and %1B >= 1"}) {
        const std::string statement = std::string("Select A, B, C from Bounds where ") + where;
        // The expected rows come from the "+" spelling. Each condition must keep some rows, or the
        // comparison would prove nothing.
        const Texts expected = rows(replaced(statement, "%1", "+"), false);
        EXPECT_FALSE(expected.empty()) << where;
        EXPECT_EQ(rows(replaced(statement, "%1", ""), false), expected) << where;
    }
    for (const char *where :
         {"%1A = V", "%1A > V", "%1A >= V and %1B = V", "%1C = V and %1A > 0"}) {
        const std::string statement =
                std::string("Select A, B, C from Bounds, Wanted where ") + where;
        // Join results are sorted before comparing, since the two spellings may join in another
        // order.
        const Texts expected = rows(replaced(statement, "%1", "+"), true);
        EXPECT_FALSE(expected.empty()) << where;
        EXPECT_EQ(rows(replaced(statement, "%1", ""), true), expected) << where;
    }
}

TEST_F(SqliteSource, LargeFormIsQuick)
{
    xls::Table &checks = tables["T_Check"];
    test::editRows(checks, [](auto &rows) {
        rows.clear();
        // ID_Section is 60000 - i, and every i divisible by 100 fails. The failed row with the
        // smallest section is i = 59900, section 100, which sorts first.
        for (int i = 0; i < 60000; ++i) {
            rows.push_back({num(1), num(60000 - i), num(1), num(i % 7),
                            text("Check " + std::to_string(i)), num(i % 100 == 0 ? 1 : 0)});
        }
    });
    connect();
    // The first run loads the table, so the timed part covers only a second run over the table
    // already read, and the walk.
    run(kFailedChecks); // reads the table from the workbook
    const auto start = std::chrono::steady_clock::now();
    run(kFailedChecks);
    const Texts names = walk("Name");
    const auto elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(names.size(), 600u);
    EXPECT_EQ(names.front(), std::string("Check 59900")); // section 100 sorts first
    // The time is recorded and printed; no bound on it is asserted.
    RecordProperty("milliseconds", std::to_string(elapsed.count()));
    std::cout << "failed checks of 60,000: " << elapsed.count() << " ms\n";
}

} // namespace

namespace {

// A form workbook from the examples, read by the workbook reader.
TEST(SqliteWorkbookSourceOnFile, ReadsAnExampleForm)
{
    // ZORT_SOURCE_DIR comes from the build and points at the source folder with the example
    // workbooks.
    const std::string folder = ZORT_SOURCE_DIR "/examples";
    const std::string path = folder + "/form-0606026-errors.xls";
    // Without an opener the source reads files with the workbook reader.
    const auto source = makeWorkbookSource();
    RegionalSettings settings;
    settings.shortDateFormat = "dd.MM.yyyy";
    source->setRegionalSettings(settings);
    source->FormConnection().setConnectionString("DSN=DataVELT;DBQ=" + path
                                                 + ";DefaultDir=" + folder + ";");
    source->FormConnection().open();
    Query &q = source->qwData();
    q.replaceStatement(kIdentification);
    q.open();
    EXPECT_EQ(q.value("Val").toText(), "0606026");

    q.replaceStatement(kCaptions);
    q.open();
    Texts captions;
    for (; !q.eof(); q.next())
        captions.push_back(q.fieldText("ID_Element") + '=' + q.fieldText(0));
    EXPECT_EQ(
            captions,
            (Texts {"P_OKUD=Код формы по ОКУД: 0606026",
                    "P_FormName=Форма № 26-РС «Сведения о работах по договорам подряда»",
                    "P_Name=Наименование организации: АО «Вологдастрой»", "P_INN=ИНН: 3525012345",
                    "P_Period=Отчётный период: январь – декабрь 2024 г.",
                    "P_Address=Почтовый адрес: 160000, г. Вологда, ул. Мира, д. 12",
                    "P_Head=Руководитель: Иванова Е. П.", "P_Date=Дата составления: 20.01.2025"}));

    q.replaceStatement(kFailedChecks);
    q.open();
    Texts failed;
    for (; !q.eof(); q.next()) {
        failed.push_back(q.fieldText(0) + '.' + q.fieldText(1) + '.' + q.fieldText(2) + '.'
                         + q.fieldText(3));
    }
    // Rule 10 sorts after rule 2, so the IDs are ordered as numbers, not as texts.
    EXPECT_EQ(failed, (Texts {"1.1.1.2", "1.1.2.1", "1.1.10.1", "1.2.1.1"}));
}

// Running out of memory while a workbook is read ends in the data source's own error naming
// the workbook, whether it happens on opening or on reading a table.
TEST(SqliteWorkbookSourceOutOfMemory, IsADataSourceErrorNamingTheWorkbook)
{
    class Exhausted : public TableProvider
    {
    public:
        // Every table request throws std::bad_alloc, simulating exhausted memory during a read.
        std::optional<xls::Table> table(std::string_view) override { throw std::bad_alloc(); }
    };
    // true throws while the workbook opens, false while a table is read. Both must end in the same
    // message, and an empty message fails when nothing was thrown.
    for (const bool onOpen : {true, false}) {
        const auto source = makeWorkbookSource(
                [onOpen](const std::filesystem::path &) -> std::unique_ptr<TableProvider> {
                    if (onOpen)
                        throw std::bad_alloc();
                    return std::make_unique<Exhausted>();
                });
        source->FormConnection().setConnectionString(kConnection);
        std::string message;
        try {
            source->FormConnection().open();
            source->qwData().replaceStatement(kIdentification);
            source->qwData().open();
        } catch (const DataSourceError &e) {
            message = e.message();
        }
        EXPECT_EQ(message, "Не хватило памяти, чтобы прочитать книгу \"/forms/f1.xls\"") << onOpen;
    }
}

TEST(SqliteWorkbookSourceOnFile, AFileThatCannotBeReadIsReportedByName)
{
    // One file exists but is not a workbook, the other does not exist. Both messages must contain
    // the path, and no connection may remain.
    for (const char *name : {"fods.py", "no-such-file.xls"}) {
        const std::string path = std::string(ZORT_SOURCE_DIR "/examples/") + name;
        const auto source = makeWorkbookSource();
        source->FormConnection().setConnectionString("DSN=DataVELT;DBQ=" + path + ";");
        try {
            source->FormConnection().open();
            ADD_FAILURE() << "opened " << name;
        } catch (const DataSourceError &error) {
            EXPECT_TRUE(contains(error.message(), path)) << error.what();
        }
        EXPECT_FALSE(source->FormConnection().Connected());
    }
}

} // namespace
