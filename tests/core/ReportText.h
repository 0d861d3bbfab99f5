#pragma once

// Reads a report file back for comparison: its Windows-1251 bytes decoded by a table of our
// own (ASCII, the Cyrillic letters, "№"), so that a fault in the writer's encoder shows.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zort::test {

inline void appendUtf8Char(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-8 text of the report's bytes; a byte outside the table becomes U+FFFD.
inline std::string decodeWindows1251(const std::string &bytes)
{
    std::string out;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        char32_t c = 0xFFFD;
        if (b < 0x80)
            c = b;
        else if (b >= 0xC0)
            c = char32_t(0x0410 + (b - 0xC0));
        else if (b == 0xA8)
            c = U'Ё';
        else if (b == 0xB8)
            c = U'ё';
        else if (b == 0xB9)
            c = U'№';
        else if (b == 0xAB)
            c = U'«';
        else if (b == 0xBB)
            c = U'»';
        appendUtf8Char(out, c);
    }
    return out;
}

inline std::string fileBytes(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<no file>";
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's lines; a file whose text does not end in CR LF, or holds a line end other than
// CR LF, gets a marker line so that the comparison fails.
inline std::vector<std::string> reportLines(const std::filesystem::path &path)
{
    const std::string text = decodeWindows1251(fileBytes(path));
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start != text.size()) {
        lines.push_back(text.substr(start));
        lines.push_back("<no CR LF at the end>");
    }
    for (const std::string &line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            return {"<stray line end>"};
    }
    return lines;
}

// Lines first .. first + count - 1 (fewer at the end), for comparing part of a report.
inline std::vector<std::string> slice(const std::vector<std::string> &lines, std::size_t first,
                                      std::size_t count)
{
    if (first >= lines.size())
        return {};
    const std::size_t end = std::min(lines.size(), first + count);
    return {lines.begin() + std::ptrdiff_t(first), lines.begin() + std::ptrdiff_t(end)};
}

} // namespace zort::test
