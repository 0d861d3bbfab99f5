#include "Platform.h"
#include "SqliteWorkbookSource.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <QFile>

namespace zort {

namespace {

// The reader's message, led by the workbook's path unless it names the file already.
DataSourceError fromFormatError(const xls::FormatError &error, const QString &path)
{
    const QString message = QString::fromUtf8(error.what());
    if (message.contains(path))
        return DataSourceError(message);
    return DataSourceError(
            QStringLiteral("Книгу \"%1\" не удалось прочитать. %2").arg(path, message));
}

DataSourceError outOfMemory(const QString &path)
{
    return DataSourceError(
            QStringLiteral("Не хватило памяти, чтобы прочитать книгу \"%1\"").arg(path));
}

class WorkbookFileTables : public TableProvider
{
public:
    WorkbookFileTables(xls::Workbook workbook, QString path)
        : m_workbook(std::move(workbook))
        , m_path(std::move(path))
    { }

    std::optional<xls::Table> table(std::string_view name) override
    {
        try {
            const xls::DefinedName *defined = m_workbook.findName(name);
            if (!defined)
                return std::nullopt;
            // Texts are decoded as statements read them: most rows of a form's checks are
            // never shown.
            return m_workbook.readTable(*defined, xls::TextReading::OnDemand);
        } catch (const xls::FormatError &error) {
            throw fromFormatError(error, m_path);
        } catch (const std::bad_alloc &) {
            throw outOfMemory(m_path);
        }
    }

    bool defines(std::string_view name) override { return m_workbook.findName(name) != nullptr; }

private:
    xls::Workbook m_workbook;
    QString m_path;
};

} // namespace

std::unique_ptr<TableProvider> workbookTables(xls::Workbook workbook, const QString &path)
{
    return std::make_unique<WorkbookFileTables>(std::move(workbook), path);
}

WorkbookOpener workbookFileOpener()
{
    return [](const QString &path) -> std::unique_ptr<TableProvider> {
        try {
            return std::make_unique<WorkbookFileTables>(
                    xls::Workbook::open(platform::nativePath(path)), path);
        } catch (const xls::FormatError &error) {
            throw fromFormatError(error, path);
        } catch (const std::bad_alloc &) {
            throw outOfMemory(path);
        }
    };
}

// Kept beside the file opener so that code constructing the source with its own opener does
// not pull in the file reader.
SqliteWorkbookSource::SqliteWorkbookSource()
    : SqliteWorkbookSource(workbookFileOpener())
{ }

} // namespace zort
