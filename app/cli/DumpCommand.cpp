#include "DumpCommand.h"

#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <cmath>
#include <filesystem>
#include <new>
#include <nlohmann/json.hpp>
#include <ostream>

namespace zort::cli {

namespace {

using Json = nlohmann::ordered_json;

// Whole numbers print without a fraction ("45306", not "45306.0").
Json number(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        return static_cast<std::int64_t>(v);
    return v;
}

Json cellJson(const xls::Table &table, const xls::TableCell &cell)
{
    switch (cell.type) {
    case xls::CellType::Empty:
        return nullptr;
    case xls::CellType::Number:
        return number(cell.number);
    case xls::CellType::Text:
        return table.text(cell);
    case xls::CellType::Boolean:
        return cell.number != 0;
    case xls::CellType::Error:
        return Json {
                {"error", std::string(xls::errorText(static_cast<std::uint8_t>(cell.number)))}};
    case xls::CellType::Date:
        return Json {{"date", number(cell.number)}};
    }
    return nullptr;
}

// Writes the JSON object as it goes, laid out as nlohmann's dump(2) lays out a whole document,
// so that a workbook of any size is printed in little memory: one table row at a time.
class JsonStream
{
public:
    explicit JsonStream(std::ostream &out)
        : m_out(out)
    { }

    // Opens an object or array, as the value of `key` when inside an object.
    void open(const char *key, char bracket)
    {
        item(key);
        m_out << bracket;
        m_levels.push_back({bracket == '{' ? '}' : ']', true});
    }
    void close()
    {
        const Level level = m_levels.back();
        m_levels.pop_back();
        if (!level.first)
            newline();
        m_out << level.closing;
    }
    // A whole value, small enough to be built in memory (a cell, a row, a list of sheets).
    void value(const char *key, const Json &json)
    {
        item(key);
        const std::string text = json.dump(2, ' ', false, Json::error_handler_t::replace);
        const std::string indent(2 * m_levels.size(), ' ');
        std::size_t from = 0;
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             from = at + 1, at = text.find('\n', from)) {
            m_out.write(text.data() + from, static_cast<std::streamsize>(at + 1 - from));
            m_out << indent;
        }
        m_out.write(text.data() + from, static_cast<std::streamsize>(text.size() - from));
    }

private:
    struct Level
    {
        char closing;
        bool first;
    };

    void item(const char *key)
    {
        if (!m_levels.empty()) {
            if (!m_levels.back().first)
                m_out << ',';
            m_levels.back().first = false;
            newline();
        }
        if (key)
            m_out << Json(key).dump() << ": ";
    }
    void newline() { m_out << '\n' << std::string(2 * m_levels.size(), ' '); }

    std::ostream &m_out;
    std::vector<Level> m_levels;
};

void writeName(JsonStream &json, const xls::Workbook &book, const xls::DefinedName &name)
{
    const auto &sheets = book.sheetNames();
    json.open(nullptr, '{');
    json.value("name", name.name);
    json.value("sheet", name.area && name.sheet >= 0 && std::size_t(name.sheet) < sheets.size()
                                ? Json(sheets[std::size_t(name.sheet)])
                                : Json(nullptr));
    json.value("local", name.local());
    if (!name.area) {
        json.value("area", nullptr);
        json.value("error", name.error);
        json.close();
        return;
    }
    json.value("area", xls::areaToA1(*name.area));
    // A damaged sheet ends the dump: the caller reports it, as a check would.
    const xls::Table table = book.readTable(name, xls::TextReading::OnDemand);
    json.value("columns", table.columns);
    json.open("rows", '[');
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        Json cells = Json::array();
        for (std::size_t c = 0; c < table.columnCount(); ++c)
            cells.push_back(cellJson(table, table.cell(r, c)));
        json.value(nullptr, cells);
    }
    json.close();
    json.close();
}

} // namespace

int runDump(const std::string &path, std::ostream &out, std::ostream &err)
{
    try {
        // The text is UTF-8 on Windows and the name's own bytes elsewhere: as a char8_t text it
        // becomes a path without passing through the ANSI code page, which loses Cyrillic there.
        const auto book =
                xls::Workbook::open(std::filesystem::path(std::u8string(path.begin(), path.end())));
        JsonStream json(out);
        json.open(nullptr, '{');
        json.value("format", book.version() == xls::BiffVersion::Biff8 ? "BIFF8" : "BIFF5");
        json.value("sheets", book.sheetNames());
        json.open("names", '[');
        for (const auto &name : book.names())
            writeName(json, book, name);
        json.close();
        json.close();
        out << '\n';
    } catch (const xls::FormatError &e) {
        out.flush();
        err << e.what() << '\n';
        return 2;
    } catch (const std::bad_alloc &) {
        out.flush();
        err << "Недостаточно памяти, чтобы вывести книгу \"" << path << "\"\n";
        return 2;
    }
    return 0;
}

} // namespace zort::cli
