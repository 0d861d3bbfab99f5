#include "TerminalSink.h"

#include "ReportFile.h"
#include "ReportIoError.h"
#include "xls/CodePage.h"

#include <array>
#include <ostream>

namespace zort::cli {

namespace {

// Windows-1251 byte -> its UTF-8 text.
const std::array<std::string, 256> &utf8OfWindows1251()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> texts;
        for (unsigned b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            texts[b] = xls::decodeCodePage(1251, std::string_view(&byte, 1));
        }
        return texts;
    }();
    return table;
}

} // namespace

std::string utf8TerminalLine(std::string_view line)
{
    const std::string report = ReportFile::encode(line);
    const auto &utf8 = utf8OfWindows1251();
    std::string text;
    text.reserve(report.size() + report.size() / 2);
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n')
            continue; // the line feed that follows stands for both
        text += utf8[static_cast<unsigned char>(report[i])];
    }
    return text;
}

TerminalSink::TerminalSink(std::ostream &out, TerminalEncoding encoding)
    : m_out(out)
    , m_encoding(encoding)
{ }

void TerminalSink::throwIfFailed() const
{
    if (!m_out)
        throw ReportIoError(0, "Стандартный вывод не записан");
}

void TerminalSink::beginBlock(bool)
{
    throwIfFailed();
}

void TerminalSink::writeLine(std::string_view line)
{
    const std::string text = m_encoding(line);
    m_out.write(text.data(), std::streamsize(text.size()));
    m_out.put('\n');
    throwIfFailed();
}

void TerminalSink::endBlock()
{
    // Each block shows as soon as it is checked.
    m_out.flush();
    throwIfFailed();
}

void TerminalSink::abandonBlock() noexcept
{
    try {
        m_out.flush();
    } catch (...) {
        // The lines given so far are kept as far as the terminal took them.
    }
}

} // namespace zort::cli
