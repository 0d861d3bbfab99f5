/*
 * Builds, parses and edits ODBC-style connection strings held as an ordered list of key/value
 * pairs. parse splits the text at ';' and '=', unwraps braced values and keeps only the first pair
 * for each key. value, contains and set look keys up without regard to case. toString and
 * forWorkbook write every pair through appendPair, which adds braces only when a value needs them.
 */
#include "ConnectionString.h"

#include "UnicodeText.h"
#include "WorkbookSource.h"

#include <string_view>

namespace zort {

namespace {

// Adds "KEY=value;" to `text`, the value in braces when it holds ";" or starts with "{".
void appendPair(std::string &text, std::string_view key, std::string_view value)
{
    text += key;
    text += '=';
    if (value.find(';') == std::string_view::npos && !value.starts_with('{')) {
        text += value;
    } else {
        // Example: the value a;b} is written as KEY={a;b}}};, with the inner '}' doubled so that
        // parse reads back the same value.
        text += '{';
        for (const char c : value) {
            text += c;
            if (c == '}')
                text += '}';
        }
        text += '}';
    }
    text += ';';
}

DataSourceError syntaxError(const std::string &text, const std::string &what)
{
    return DataSourceError("Неверная строка подключения \"" + text + "\": " + what);
}

std::string trimmedText(const std::string &text, std::size_t begin, std::size_t end)
{
    return std::string(text::trimmed(std::string_view(text).substr(begin, end - begin)));
}

} // namespace

std::string ConnectionString::forWorkbook(const std::string &workbook,
                                          const std::string &defaultDir)
{
    // The pairs as set() would add them one after another to an empty string, written at once.
    std::string text;
    // The fixed keys with their '=' and ';' come to about 30 characters, so the three appends
    // normally fit without growing the string again.
    text.reserve(workbook.size() + defaultDir.size() + 48);
    appendPair(text, "DSN", dataSourceName());
    appendPair(text, "DBQ", workbook);
    appendPair(text, "DefaultDir", defaultDir);
    return text;
}

ConnectionString ConnectionString::parse(const std::string &text)
{
    constexpr auto npos = std::string::npos;
    ConnectionString result;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t semicolon = text.find(';', i);
        const std::size_t equals = text.find('=', i);
        // The next piece is a pair only if an '=' comes before the next ';'. In "A=1;;B=2" the
        // empty piece between the two semicolons lands here, trims to nothing and is skipped.
        if (equals == npos || (semicolon != npos && semicolon < equals)) {
            // Blanks between pairs and empty pairs (";;") are allowed; anything else needs "=".
            const std::size_t end = semicolon == npos ? n : semicolon;
            const std::string pair = trimmedText(text, i, end);
            if (!pair.empty())
                throw syntaxError(text, "у \"" + pair + "\" нет знака \"=\"");
            i = end + 1;
            continue;
        }
        const std::string key = trimmedText(text, i, equals);
        if (key.empty())
            throw syntaxError(text, "у значения нет ключа");
        i = equals + 1;
        std::string value;
        // A value is braced only when '{' follows '=' directly, so "A= {x}" keeps " {x}" as plain
        // text.
        if (i < n && text[i] == '{') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '}') {
                    // "}}" stands for one '}' in the value, so {a}}b} reads as a}b.
                    if (i + 1 < n && text[i + 1] == '}') {
                        value += '}';
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                value += text[i++];
            }
            if (!closed)
                throw syntaxError(text, "у значения " + key + " нет закрывающей \"}\"");
            // After the closing brace, only blanks may come before the next ';' or the end of the
            // text.
            const std::size_t end = text.find(';', i);
            if (!trimmedText(text, i, end == npos ? n : end).empty())
                throw syntaxError(text, "лишний текст после значения " + key);
            i = end == npos ? n : end + 1;
        } else {
            const std::size_t end = semicolon == npos ? n : semicolon;
            // An unbraced value is kept as written up to ';', spaces included, and may itself
            // contain '='. For example, " DSN = A ;" gives the key DSN and the value " A ".
            value = text.substr(i, end - i);
            i = end + 1;
        }
        // For example, "DSN=A;dsn=B" keeps only DSN=A, because contains ignores case.
        if (!result.contains(key)) // the first occurrence of a key counts
            result.m_pairs.emplace_back(key, std::move(value));
    }
    return result;
}

std::string ConnectionString::value(const std::string &key) const
{
    for (const auto &[k, v] : m_pairs) {
        if (text::equalsNoCase(k, key))
            return v;
    }
    return {};
}

bool ConnectionString::contains(const std::string &key) const
{
    for (const auto &pair : m_pairs) {
        if (text::equalsNoCase(pair.first, key))
            return true;
    }
    return false;
}

void ConnectionString::set(const std::string &key, const std::string &value)
{
    // An existing key keeps its place and its first spelling; only its value changes, so set never
    // creates a duplicate.
    for (auto &pair : m_pairs) {
        if (text::equalsNoCase(pair.first, key)) {
            pair.second = value;
            return;
        }
    }
    m_pairs.emplace_back(key, value);
}

std::string ConnectionString::toString() const
{
    std::string text;
    for (const auto &[key, value] : m_pairs)
        appendPair(text, key, value);
    return text;
}

} // namespace zort
