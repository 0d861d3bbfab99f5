#pragma once

#include "RegionalSettings.h"
#include "xls/Table.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace zort {

// The workbook tables of one database: each is a virtual table over an xls::Table held here,
// so that statements read the cells in place. Numbers stay numbers, texts texts, booleans are
// 1 and 0, empty and error cells null; a date cell reads as its date made text. Text columns
// compare without regard to case.
//
// Tables are bound to the workbook the connection has open, each declared from that workbook's
// own columns. When the connection moves on, every table is unbound; a declaration stays in
// the schema only until the next workbook binds a table of that name (declared anew when its
// columns differ) or dropUnbound() removes it, so that a statement prepared afterwards can
// resolve only tables of the workbook now open.
class SheetTables
{
public:
    // Registers the table module on db, which must outlive this object's tables.
    SheetTables(sqlite3 *db, std::shared_ptr<const RegionalSettings> settings);
    ~SheetTables();
    SheetTables(const SheetTables &) = delete;
    SheetTables &operator=(const SheetTables &) = delete;

    // The column names a table is declared with, from its header row:
    //  - a header that is blank, or that an earlier column of the table already carries
    //    (without regard to case), gives way to "F<n>", n the column's 1-based position;
    //  - when "F<n>" is taken as well, the first free of "F<n>_2", "F<n>_3", ... is used.
    // Earlier columns keep their names first: a statement naming a header reads the leftmost
    // column headed so. A header holding a NUL character counts as blank.
    static std::vector<std::string> columnNames(const std::vector<std::string> &header);

    // Binds `table` to `name` for the workbook now open, declaring it from its own columns
    // when no declaration of that name with those columns exists. Returns the declaration.
    // Throws DataSourceError (a table with no columns; the message names `workbook`).
    std::string bind(const std::string &name, xls::Table table, const std::string &workbook);
    // Lets the table of that name go, when one is bound.
    void unbind(const std::string &name);
    // Lets every table go; their declarations stay until dropUnbound().
    void unbindAll();
    // Removes from the schema every declaration no table of the open workbook is bound to.
    void dropUnbound();

    // The entry bound under that name (compared without regard to case), if any.
    std::optional<std::size_t> bound(const std::string &name) const;
    // The tables statements planned since the last call read, by index.
    std::vector<std::size_t> takePlanned();

    // What the module's callbacks need; table() is null for an unbound table.
    const xls::Table *table(std::size_t index) const { return m_entries.at(index).table.get(); }
    const std::string &declaration(std::size_t index) const
    {
        return m_entries.at(index).declaration;
    }
    const std::string &name(std::size_t index) const { return m_entries.at(index).name; }
    const std::vector<std::string> &columns(std::size_t index) const
    {
        return m_entries.at(index).columns;
    }
    std::size_t count() const { return m_entries.size(); }
    const RegionalSettings &settings() const { return *m_settings; }
    void planned(std::size_t index) const;

private:
    struct Entry
    {
        std::string name;
        std::vector<std::string> columns;
        std::string declaration;
        bool declared = false; // in the schema
        std::unique_ptr<xls::Table> table; // bound to the open workbook
    };
    void execute(const std::string &sql, const std::string &name);

    sqlite3 *m_db;
    std::shared_ptr<const RegionalSettings> m_settings;
    std::vector<Entry> m_entries; // indexes stay: the virtual tables refer to them
    std::unordered_map<std::string, std::size_t> m_byName; // ASCII-lowered name -> entry
    mutable std::vector<std::size_t> m_planned;
};

} // namespace zort
