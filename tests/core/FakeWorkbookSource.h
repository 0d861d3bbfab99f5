/*
 * Serves as an in-memory workbook source for tests. Tests fill workbooks with FakeTables built by
 * text, number, dataAdr and tCheck. The code under test then sets a connection string and opens
 * FakeConnection, which picks a workbook by the DBQ text. FakeQuery::open runs one of three known
 * statements against that workbook's tables. It turns cells into optional strings, with null for
 * empty or error cells, and then narrows the rows with a filter before next and eof walk them. The
 * query reads its tables through the owner's connection, and both append to the owner's log. The
 * calls must come in order: connect, set the statement, open the query, then filter and read
 * fields.
 */
#pragma once

// A stand-in for the workbook data source in tests of the checking core: workbooks are tables
// held in memory, keyed by the path the connection string names. It runs exactly the
// statements the core is meant to send and refuses any other text, so a statement changed by
// one character fails the test. It logs every call that changes the query's state.

#include "TableRows.h"
#include "source/WorkbookSource.h"
#include "xls/Table.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zort::test {

using FakeTables = std::map<std::string, xls::Table>; // "Data_Adr", "T_Check"

// A text cell; its number part is zero.
inline xls::Cell text(const char *utf8)
{
    return {xls::CellType::Text, 0, utf8};
}
// A number cell with no text.
inline xls::Cell number(double value)
{
    return {xls::CellType::Number, value, {}};
}
// A default cell, which the query reads as null.
inline xls::Cell empty()
{
    return {};
}

// "Data_Adr" with its three columns; each row is ID_Element, Name, Val.
inline xls::Table dataAdr(std::vector<std::vector<xls::Cell>> rows)
{
    return {{"ID_Element", "Name", "Val"}, std::move(rows)};
}

// "T_Check": ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result.
inline xls::Table tCheck(std::vector<std::vector<xls::Cell>> rows)
{
    return {{"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"}, std::move(rows)};
}

// ASCII letters compared without regard to case, as the driver compares names and keys.
inline bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, so Cyrillic letters in UTF-8 must match byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

class FakeWorkbookSource : public WorkbookSource
{
public:
    using Row = std::vector<std::optional<std::string>>;

    // The key must equal, character for character, the text between "DBQ=" and the next ";" of the
    // connection string.
    std::map<std::string, FakeTables> workbooks; // by the DBQ path's text
    // Holds "connect <string>", "disconnect", "open <statement>", "filter text '<text>'" and
    // "filter on"/"filter off" entries, in call order.
    std::vector<std::string> log;
    RegionalSettings settings;
    // Makes switching filtering on fail once it is on, as a source error between two filter
    // steps would.
    bool failWithFilterOn = false;

    Connection &FormConnection() override { return m_connection; }
    Query &qwData() override { return m_query; }
    void setRegionalSettings(const RegionalSettings &s) override { settings = s; }

private:
    class FakeConnection : public Connection
    {
    public:
        explicit FakeConnection(FakeWorkbookSource &owner)
            : m_owner(owner)
        { }
        void setConnectionString(const std::string &s) override { m_string = s; }
        std::string connectionString() const override { return m_string; }
        // The entry is logged before any check, so a failed open is logged too. A string with no
        // ";" after the DBQ value fails, e.g. "DSN=x;DBQ=/a.xls".
        void open() override
        {
            m_owner.log.push_back("connect " + m_string);
            const std::size_t key = m_string.find("DBQ=");
            const std::size_t end =
                    key == std::string::npos ? std::string::npos : m_string.find(';', key);
            if (end == std::string::npos)
                throw DataSourceError("Cannot open the workbook");
            const auto found = m_owner.workbooks.find(m_string.substr(key + 4, end - key - 4));
            if (found == m_owner.workbooks.end())
                throw DataSourceError("Cannot open the workbook");
            m_tables = &found->second;
        }
        // "disconnect" is logged only when a workbook was open, so a second close adds nothing.
        void close() override
        {
            if (m_tables)
                m_owner.log.push_back("disconnect");
            m_tables = nullptr;
        }
        bool Connected() const override { return m_tables != nullptr; }
        const FakeTables *tables() const { return m_tables; }

    private:
        FakeWorkbookSource &m_owner;
        std::string m_string;
        const FakeTables *m_tables = nullptr;
    };

    class FakeQuery : public Query
    {
    public:
        explicit FakeQuery(FakeWorkbookSource &owner)
            : m_owner(owner)
        { }

        // Closing first drops the old columns, rows and cursor, but keeps the filter text and
        // flag, which apply at the next open.
        void replaceStatement(const std::string &statement) override
        {
            close();
            m_statement = statement;
        }
        std::string statement() const override { return m_statement; }
        // A query opened before its connection fails here. If the statement is unknown, run throws
        // before m_active is set, so the query stays inactive. The filter is applied last, so one
        // set before open takes effect at once.
        void open() override
        {
            m_owner.log.push_back("open " + m_statement);
            const FakeTables *tables = m_owner.m_connection.tables();
            if (!tables)
                throw DataSourceError("Connection is closed");
            run(*tables);
            m_active = true;
            applyFilter();
        }
        void close() override
        {
            m_active = false;
            m_columns.clear();
            m_rows.clear();
            m_visible.clear();
        }
        bool Active() const override { return m_active; }
        // Counts only the rows the filter lets through.
        bool isEmpty() const override { return m_visible.empty(); }
        // Returns an empty FieldValue both for a null cell and when the cursor is past the last
        // visible row. An unknown column name throws.
        FieldValue value(std::string_view column) const override
        {
            const std::optional<std::string> &cell = field(indexOf(column));
            return cell ? FieldValue(*cell) : FieldValue();
        }
        // The index is checked against the columns; past the last row it gives "".
        std::string fieldText(int index) const override
        {
            if (index < 0 || index >= int(m_columns.size()))
                throw DataSourceError("No column " + std::to_string(index));
            return field(index).value_or(std::string());
        }
        std::string fieldText(std::string_view column) const override
        {
            return field(indexOf(column)).value_or(std::string());
        }
        // New text is applied at once only while filtering is on; otherwise it waits for
        // setFiltered.
        void setFilterText(const std::string &filter) override
        {
            m_owner.log.push_back("filter text '" + filter + "'");
            m_filter = filter;
            if (m_filtered)
                applyFilter();
        }
        std::string filterText() const override { return m_filter; }
        // The flag and visible rows change before the error is thrown, so with failWithFilterOn
        // the query stays filtered after the failure.
        void setFiltered(bool on) override
        {
            m_owner.log.push_back(on ? "filter on" : "filter off");
            m_filtered = on;
            applyFilter();
            if (on && m_owner.failWithFilterOn)
                throw DataSourceError("Filter failed");
        }
        bool Filtered() const override { return m_filtered; }
        void next() override
        {
            if (m_current < m_visible.size())
                ++m_current;
        }
        bool eof() const override { return m_current >= m_visible.size(); }

    private:
        // Numbers print with "%.15g", so 606024 reads as "606024", without the leading zero the
        // text code "0606024" has, and 1.0 reads as "1".
        static std::string cellText(const xls::Cell &cell)
        {
            if (cell.type == xls::CellType::Text)
                return cell.text;
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.15g", cell.number);
            return buffer;
        }
        // Empty and Error cells are null; a Text cell holding "" stays a non-null empty string.
        static std::optional<std::string> cellValue(const xls::Cell &cell)
        {
            if (cell.type == xls::CellType::Empty || cell.type == xls::CellType::Error)
                return std::nullopt;
            return cellText(cell);
        }
        static const xls::Table &table(const FakeTables &tables, const char *name)
        {
            const auto found = tables.find(name);
            if (found == tables.end())
                throw DataSourceError(std::string("No table ") + name);
            return found->second;
        }
        static std::size_t column(const xls::Table &t, const char *name)
        {
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                if (t.columns[i] == name)
                    return i;
            }
            throw DataSourceError(std::string("No column ") + name);
        }

        void run(const FakeTables &tables)
        {
            m_rows.clear();
            // Each statement must match the text exactly, down to the two blanks after "&".
            if (m_statement == "Select Val from Data_Adr Where ID_Element = 'P_OKUD'") {
                const xls::Table &t = table(tables, "Data_Adr");
                const std::size_t id = column(t, "ID_Element"), val = column(t, "Val");
                m_columns = {"Val"};
                for (const auto &row : rowsOf(t)) {
                    // ID_Element is compared as text, so a number cell here never matches
                    // "P_OKUD".
                    if (cellText(row[id]) == "P_OKUD")
                        m_rows.push_back({cellValue(row[val])});
                }
            } else if (m_statement
                       == "Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr") {
                const xls::Table &t = table(tables, "Data_Adr");
                const std::size_t id = column(t, "ID_Element"), name = column(t, "Name"),
                                  val = column(t, "Val");
                m_columns = {"CaptionInForm", "ID_Element"};
                for (const auto &row : rowsOf(t)) {
                    const auto n = cellValue(row[name]), v = cellValue(row[val]);
                    std::optional<std::string> caption;
                    // The caption is null only when both Name and Val are null; otherwise a null
                    // part counts as "", e.g. "Форма " + "А" gives "Форма А".
                    if (n || v)
                        caption = n.value_or(std::string()) + v.value_or(std::string());
                    m_rows.push_back({caption, cellValue(row[id])});
                }
            } else if (m_statement
                       == "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from "
                          "T_Check where Result>0 Order by ID_Form, ID_Section, ID_Rule, "
                          "ID_Check") {
                const xls::Table &t = table(tables, "T_Check");
                const char *names[] = {"ID_Form",  "ID_Section", "ID_Rule",
                                       "ID_Check", "Name",       "Result"};
                std::vector<std::size_t> at;
                for (const char *n : names)
                    at.push_back(column(t, n));
                m_columns.assign(std::begin(names), std::end(names));
                const auto rows = rowsOf(t);
                std::vector<const std::vector<xls::Cell> *> failed;
                for (const auto &row : rows) {
                    const xls::Cell &result = row[at[5]];
                    // Only Number cells above zero pass "Result>0"; a Text Result never does.
                    if (result.type == xls::CellType::Number && result.number > 0)
                        failed.push_back(&row);
                }
                // Rows are ordered by the four IDs compared through their number field;
                // stable_sort keeps the table order of full ties.
                std::stable_sort(failed.begin(), failed.end(), [&](auto *a, auto *b) {
                    for (int k = 0; k < 4; ++k) {
                        const double x = (*a)[at[k]].number, y = (*b)[at[k]].number;
                        if (x != y)
                            return x < y;
                    }
                    return false;
                });
                for (const auto *row : failed) {
                    Row out;
                    for (std::size_t i : at)
                        out.push_back(cellValue((*row)[i]));
                    m_rows.push_back(out);
                }
            } else {
                throw DataSourceError("Unexpected statement: " + m_statement);
            }
        }

        // Every call puts the cursor back on the first visible row. An inactive query shows
        // nothing, and an empty or switched-off filter shows all rows.
        void applyFilter()
        {
            m_visible.clear();
            m_current = 0;
            if (!m_active)
                return;
            if (!m_filtered || m_filter.empty()) {
                for (std::size_t i = 0; i < m_rows.size(); ++i)
                    m_visible.push_back(i);
                return;
            }
            // " <column> = '<text>'" and nothing else.
            const std::size_t equals = m_filter.find(" = '");
            if (m_filter.size() < 6 || m_filter[0] != ' ' || equals == std::string::npos
                || m_filter.back() != '\'' || equals + 4 > m_filter.size() - 1)
                throw DataSourceError("Bad filter: " + m_filter);
            const std::string name = m_filter.substr(1, equals - 1);
            const std::string wanted = m_filter.substr(equals + 4, m_filter.size() - equals - 5);
            // A quote inside the wanted text, or a blank or quote inside the column name, is
            // rejected.
            if (name.empty() || wanted.find('\'') != std::string::npos
                || name.find_first_of(" '") != std::string::npos)
                throw DataSourceError("Bad filter: " + m_filter);
            const int at = indexOf(name);
            for (std::size_t i = 0; i < m_rows.size(); ++i) {
                // Matching folds ASCII case only, and a null cell counts as "".
                if (sameIgnoringCase(m_rows[i][std::size_t(at)].value_or(std::string()), wanted))
                    m_visible.push_back(i);
            }
        }

        int indexOf(std::string_view name) const
        {
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                if (sameIgnoringCase(m_columns[i], name))
                    return int(i);
            }
            throw DataSourceError("No column " + std::string(name));
        }
        // Past the last visible row every field reads as null.
        std::optional<std::string> field(int index) const
        {
            if (m_current >= m_visible.size())
                return std::nullopt;
            return m_rows[m_visible[m_current]][std::size_t(index)];
        }

        FakeWorkbookSource &m_owner;
        std::string m_statement;
        bool m_active = false;
        std::vector<std::string> m_columns;
        std::vector<Row> m_rows;
        std::vector<std::size_t> m_visible;
        std::size_t m_current = 0;
        std::string m_filter;
        bool m_filtered = false;
    };

    // Both members hold the owner, so the query reaches the connection's tables and both write to
    // the shared log.
    FakeConnection m_connection {*this};
    FakeQuery m_query {*this};
};

} // namespace zort::test
