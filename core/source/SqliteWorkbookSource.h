#pragma once

#include "WorkbookSource.h"
#include "xls/Table.h"
#include "xls/Workbook.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace zort {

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
};

// Opens the workbook at a path; throws DataSourceError with a message for the user.
using WorkbookOpener = std::function<std::unique_ptr<TableProvider>(const QString &path)>;

// Reads workbooks from files with the workbook reader.
WorkbookOpener workbookFileOpener();
// The tables of a workbook already opened by the reader; `path` names it in messages.
std::unique_ptr<TableProvider> workbookTables(xls::Workbook workbook, const QString &path);

// The data source over SQLite: statements read the open workbook's defined names as tables,
// each declared from that workbook's own header row when a statement first names it, so that
// nothing of one workbook changes what a statement sees in another. Statements are translated
// from the spreadsheet driver's dialect; a query's result is read whole when it opens (a text
// that many rows carry is held once), and filtering works on those rows. Opening a workbook
// switches filtering off. Every error is a DataSourceError with a Russian message naming the
// workbook; running out of memory is one too.
class SqliteWorkbookSource : public WorkbookSource
{
public:
    SqliteWorkbookSource(); // opens workbook files with workbookFileOpener()
    explicit SqliteWorkbookSource(WorkbookOpener opener);
    ~SqliteWorkbookSource() override;

    Connection &FormConnection() override;
    Query &qwData() override;
    void setRegionalSettings(const RegionalSettings &settings) override;

    class SqliteConnection;
    class SqliteQuery;

private:
    std::shared_ptr<RegionalSettings> m_settings;
    std::unique_ptr<SqliteConnection> m_connection;
    std::unique_ptr<SqliteQuery> m_query;
};

} // namespace zort
