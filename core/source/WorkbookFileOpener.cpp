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

// Smaller workbooks are read into memory, with one open and one read: one after another they
// reuse the pages the previous one freed, where each mapping would take fresh pages and a TLB
// flush when it goes (a batch of small forms ran no faster mapped). Larger ones are read where
// they lie, without a copy.
constexpr std::uintmax_t mapFrom = 512 * 1024;

DataSourceError changedWhileRead(const std::string &path)
{
    return DataSourceError("Файл \"" + path
                           + "\" изменился во время чтения: книга не проверена, "
                             "проверьте её ещё раз");
}

class WorkbookFileTables : public TableProvider
{
public:
    // `file`: the mapped file the workbook is read from, if it is.
    WorkbookFileTables(xls::Workbook workbook, std::string path,
                       std::shared_ptr<const platform::MappedFile> file = nullptr)
        : m_workbook(std::move(workbook))
        , m_path(std::move(path))
        , m_file(std::move(file))
    { }

    std::optional<xls::Table> table(std::string_view name) override
    {
        try {
            const xls::DefinedName *defined = m_workbook.findName(name);
            if (!defined)
                return std::nullopt;
            // Texts are decoded as statements read them: most rows of a form's checks are
            // never shown.
            std::optional<xls::Table> table =
                    m_workbook.readTable(*defined, xls::TextReading::OnDemand);
            throwIfChanged();
            return table;
        } catch (const xls::FormatError &error) {
            throwIfChanged();
            throw fromFormatError(error, m_path);
        } catch (const std::bad_alloc &) {
            throwIfChanged();
            throw outOfMemory(m_path);
        }
    }

    bool defines(std::string_view name) override { return m_workbook.findName(name) != nullptr; }

    void throwIfChanged() const override
    {
        if (m_file && m_file->changed())
            throw changedWhileRead(m_path);
    }

private:
    xls::Workbook m_workbook;
    std::string m_path;
    std::shared_ptr<const platform::MappedFile> m_file;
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
        std::shared_ptr<const platform::MappedFile> mapped;
        try {
            mapped = platform::loadFile(path, mapFrom);
            // Where the platform cannot, the reader opens the file, and says why it cannot.
            if (!mapped)
                return std::make_unique<WorkbookFileTables>(xls::Workbook::open(path), name);
            auto tables = std::make_unique<WorkbookFileTables>(xls::Workbook::open(mapped, name),
                                                               name, mapped);
            tables->throwIfChanged();
            return tables;
        } catch (const xls::FormatError &error) {
            if (mapped && mapped->changed())
                throw changedWhileRead(name);
            throw fromFormatError(error, name);
        } catch (const std::bad_alloc &) {
            if (mapped && mapped->changed())
                throw changedWhileRead(name);
            throw outOfMemory(name);
        }
    };
}

} // namespace zort
