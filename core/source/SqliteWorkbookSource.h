#pragma once

#include "WorkbookSource.h"

#include <memory>

namespace zort {

// The data source over SQLite: statements read the open workbook's defined names as tables,
// each declared from that workbook's own header row when a statement first names it, so that
// nothing of one workbook changes what a statement sees in another. Statements are translated
// from the spreadsheet driver's dialect; a query's result is read whole when it opens (a text
// that many rows carry is held once), and filtering works on those rows. Opening a workbook
// switches filtering off. Every error is a DataSourceError with a Russian message naming the
// workbook; running out of memory is one too. Made by makeWorkbookSource().
class SqliteWorkbookSource : public WorkbookSource
{
public:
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
