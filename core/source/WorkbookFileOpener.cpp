#include "Platform.h"
#include "WorkbookSource.h"
#include "xls/FormatError.h"
#include "xls/Table.h"
#include "xls/Workbook.h"

namespace zort {

namespace {

// The reader's message, led by the workbook's path unless it names the file already.
DataSourceError fromFormatError(const xls::FormatError &error, const std::string &path)
{
    const std::string message = error.what();
    if (message.find(path) != std::string::npos)
        return DataSourceError(message);
    return DataSourceError("Книгу \"" + path + "\" не удалось прочитать. " + message);
}

DataSourceError outOfMemory(const std::string &path)
{
    return DataSourceError("Не хватило памяти, чтобы прочитать книгу \"" + path + "\"");
}

class WorkbookFileTables : public TableProvider
{
public:
    WorkbookFileTables(xls::Workbook workbook, std::string path)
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
    std::string m_path;
};

} // namespace

std::unique_ptr<TableProvider> workbookTables(xls::Workbook workbook, const std::string &name)
{
    return std::make_unique<WorkbookFileTables>(std::move(workbook), name);
}

WorkbookOpener workbookFileOpener()
{
    return [](const std::filesystem::path &path) -> std::unique_ptr<TableProvider> {
        const std::string name = platform::pathText(path);
        try {
            return std::make_unique<WorkbookFileTables>(xls::Workbook::open(path), name);
        } catch (const xls::FormatError &error) {
            throw fromFormatError(error, name);
        } catch (const std::bad_alloc &) {
            throw outOfMemory(name);
        }
    };
}

} // namespace zort
