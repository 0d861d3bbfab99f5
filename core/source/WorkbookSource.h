#pragma once

#include "RegionalSettings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zort::xls {
class Table;
class Workbook;
} // namespace zort::xls

namespace zort {

// Any failure of the data source: the workbook cannot be opened, a table or column is missing,
// a statement is wrong. The message is complete, in UTF-8, and meant for a user.
class DataSourceError : public std::runtime_error
{
public:
    explicit DataSourceError(const std::string &message)
        : std::runtime_error(message)
    { }
    std::string message() const { return what(); }
};

// A field's value as the query holds it: null for no row or an empty cell.
class FieldValue
{
public:
    FieldValue() = default;
    explicit FieldValue(std::string text)
        : m_null(false)
        , m_text(std::move(text))
    { }
    // A null that knows where it was read, for the message of toText().
    static FieldValue null(std::string workbook, std::string column)
    {
        FieldValue value;
        value.m_workbook = std::move(workbook);
        value.m_column = std::move(column);
        return value;
    }

    bool isNull() const { return m_null; }
    // Throws DataSourceError for a null value: a null has no text.
    std::string toText() const;

private:
    bool m_null = true;
    std::string m_text;
    std::string m_workbook; // of a null: where it was read, when known
    std::string m_column;
};

// The connection to one workbook, named by an ODBC-style connection string
// "DSN=DataVELT;DBQ=<workbook>;DefaultDir=<folder>;". Texts are UTF-8; a path inside one is in
// the form platform::pathText gives.
class Connection
{
public:
    virtual ~Connection() = default;
    virtual void setConnectionString(const std::string &connectionString) = 0;
    virtual std::string connectionString() const = 0;
    // Opens the workbook named in the connection string; throws DataSourceError.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool Connected() const = 0;
};

// One statement over the open connection, with a row filter.
class Query
{
public:
    virtual ~Query() = default;
    // Closes an open result and makes the statement the whole statement text.
    virtual void replaceStatement(const std::string &statement) = 0;
    virtual std::string statement() const = 0;
    // Runs the statement on the open connection; the current row is the first. Throws.
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool Active() const = 0;
    // The result, or the filtered result, has no row.
    virtual bool isEmpty() const = 0;
    // The value of a column of the current row; null when there is no row. Throws for a
    // column the result does not have.
    virtual FieldValue value(std::string_view column) const = 0;
    // The current row's field as text; empty text on an empty result or a null field.
    virtual std::string fieldText(int index) const = 0;
    virtual std::string fieldText(std::string_view column) const = 0;
    // A filter such as " ID_Element = 'P_FormName'". Filtering on keeps only matching rows;
    // either switch makes the first (remaining) row current.
    virtual void setFilterText(const std::string &filter) = 0;
    virtual std::string filterText() const = 0;
    virtual void setFiltered(bool on) = 0;
    virtual bool Filtered() const = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
};

// The connection and the query the checking core reads workbooks through.
class WorkbookSource
{
public:
    virtual ~WorkbookSource() = default;
    virtual Connection &FormConnection() = 0;
    virtual Query &qwData() = 0;
    // Date-formatted cells made text follow these settings.
    virtual void setRegionalSettings(const RegionalSettings &settings) = 0;
};

// The tables of one opened workbook, asked for by name as statements need them.
class TableProvider
{
public:
    virtual ~TableProvider() = default;
    // Nothing when the workbook has no such name; throws DataSourceError for a name that is
    // not a table or whose cells are damaged. The name is UTF-8 and compared without regard
    // to case.
    virtual std::optional<xls::Table> table(std::string_view name) = 0;
    // False only when the workbook surely has no such name, told without reading a table; a
    // provider that cannot tell so cheaply keeps this default, and table() answers instead.
    virtual bool defines(std::string_view) { return true; }
    // Throws DataSourceError when the workbook's file was found changed while it was read, so
    // that nothing read from it is taken for the workbook's content; called after each result.
    virtual void throwIfChanged() const { }
};

// Opens the workbook at a path; throws DataSourceError with a message for the user.
using WorkbookOpener =
        std::function<std::unique_ptr<TableProvider>(const std::filesystem::path &path)>;

// Reads workbooks from files with the workbook reader.
WorkbookOpener workbookFileOpener();

// The tables of a workbook already opened by the reader; `name` names it in messages.
std::unique_ptr<TableProvider> workbookTables(xls::Workbook workbook, const std::string &name);

// The data source: statements of the spreadsheet driver's dialect run over the open workbook's
// defined names as tables. Nothing of one workbook changes what a statement sees in another.
// Every error is a DataSourceError with a Russian message naming the workbook.
std::unique_ptr<WorkbookSource> makeWorkbookSource(WorkbookOpener opener = workbookFileOpener());

} // namespace zort
