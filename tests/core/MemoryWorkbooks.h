#pragma once

// Workbooks held in memory for the real data source: the opener hands the SQLite source the
// tables of the workbook a connection string names, or fails as an unreadable file would.

#include "Platform.h"
#include "source/WorkbookSource.h"
#include "xls/Table.h"
#include "xls/TextCase.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace zort::test {

class MemoryWorkbooks
{
public:
    // Tables by name: "Data_Adr", "T_Check".
    using Tables = std::map<std::string, xls::Table>;

    void add(const std::filesystem::path &path, Tables tables)
    {
        m_workbooks[platform::pathText(path)] = std::move(tables);
    }

    std::unique_ptr<WorkbookSource> source() const
    {
        const auto *workbooks = &m_workbooks;
        return makeWorkbookSource(
                [workbooks](const std::filesystem::path &path) -> std::unique_ptr<TableProvider> {
                    const auto found = workbooks->find(platform::pathText(path));
                    if (found == workbooks->end())
                        throw DataSourceError("Cannot open " + platform::pathText(path));
                    return std::make_unique<Provider>(found->second);
                });
    }

private:
    class Provider : public TableProvider
    {
    public:
        explicit Provider(Tables tables)
            : m_tables(std::move(tables))
        { }
        std::optional<xls::Table> table(std::string_view name) override
        {
            for (const auto &[key, table] : m_tables) {
                if (xls::equalsIgnoreCase(key, name))
                    return table;
            }
            return std::nullopt;
        }

    private:
        Tables m_tables;
    };

    std::map<std::string, Tables> m_workbooks; // by the path's text
};

} // namespace zort::test
