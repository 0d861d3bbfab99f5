#pragma once

#include "ReportSink.h"

#include <iosfwd>
#include <string>
#include <string_view>

namespace zort::cli {

// A report line as this system's terminal shows it: UTF-8, reading as the report file reads
// (a character Windows-1251 lacks is "?", a file name's byte that is not UTF-8 is its
// Windows-1251 letter), a CR LF inside the line a plain line feed. No line end is added.
std::string utf8TerminalLine(std::string_view line);

// How a report line becomes the terminal's text. The Windows console takes its own code page;
// its platform code hands the sink an encoding of its own here.
using TerminalEncoding = std::string (*)(std::string_view line);

// The run's blocks written straight to a terminal (standard output) as they are made, each line
// ended by a line feed: no report file, no temporary file. A write that does not go through
// ends the run (ReportIoError); the caller tells the user why.
class TerminalSink : public ReportSink
{
public:
    explicit TerminalSink(std::ostream &out, TerminalEncoding encoding = utf8TerminalLine);

    void beginBlock(bool first) override;
    void writeLine(std::string_view line) override;
    void endBlock() override;
    void abandonBlock() noexcept override;

private:
    void throwIfFailed() const;

    std::ostream &m_out;
    TerminalEncoding m_encoding;
};

// Takes every block and keeps nothing: the report's text when nobody asked for it (--json
// without --report).
class DiscardingSink : public ReportSink
{
public:
    void beginBlock(bool) override { }
    void writeLine(std::string_view) override { }
    void endBlock() override { }
    void abandonBlock() noexcept override { }
};

} // namespace zort::cli
