#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zort {

// An ODBC-style connection string: "KEY=value;" pairs, UTF-8 (a path inside keeps the bytes
// platform::pathText gives it). Keys compare without regard to case; a value that contains ";"
// or starts with "{" is written in braces, with "}" doubled inside.
class ConnectionString
{
public:
    // The one data source this program provides.
    static std::string dataSourceName() { return "DataVELT"; }

    // "DSN=DataVELT;DBQ=<workbook>;DefaultDir=<folder>;"
    static std::string forWorkbook(const std::string &workbook, const std::string &defaultDir);

    // Throws DataSourceError for a pair without "=" or a brace that is never closed.
    static ConnectionString parse(const std::string &text);

    // The value of the first pair with that key; empty when there is none.
    std::string value(const std::string &key) const;
    bool contains(const std::string &key) const;
    // Replaces the value of an existing key, or adds the pair at the end.
    void set(const std::string &key, const std::string &value);

    std::string toString() const;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

} // namespace zort
