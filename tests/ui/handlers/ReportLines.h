/*
 * Reads the report file the window writes and splits it into lines for the tests to compare. The
 * bytes are decoded from code page 1251 and cut at each CRLF, and startsWith lets callers pick out
 * the header lines.
 */
#pragma once

#include "TempFolder.h"
#include "xls/CodePage.h"

#include <filesystem>
#include <string>
#include <vector>

namespace zort::test {

// The report's lines, decoded from Windows-1251 into UTF-8; none when there is no report.
inline std::vector<std::string> reportLines(const std::filesystem::path &report)
{
    // An unreadable or missing file comes back as empty bytes, so it also yields no lines.
    const std::string bytes = readBytes(report);
    if (bytes.empty())
        return {};
    const std::string text = xls::decodeCodePage(1251, bytes);
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        // Only CRLF ends a line; a lone LF stays inside the line's text.
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The text after the last CRLF is always kept, so a report ending in CRLF gives a
            // final empty line, which callers must skip.
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

inline bool startsWith(const std::string &text, const std::string &start)
{
    // When text is shorter than start, the compared piece is shorter too and can never be equal,
    // so the result is false.
    return text.compare(0, start.size(), start) == 0;
}

} // namespace zort::test
