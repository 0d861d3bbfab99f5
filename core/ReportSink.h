#pragma once

#include <string_view>

namespace zort {

// Where the report's blocks go: the report file (Windows-1251, CR LF, locked, see ReportFile)
// or a terminal in its own encoding. One block layout, written line by line through one sink.
class ReportSink
{
public:
    virtual ~ReportSink() = default;
    // Starts one block; first: the run's first block, before which a file starts afresh.
    // Throws ReportIoError.
    virtual void beginBlock(bool first) = 0;
    // One line of the block, UTF-8 (a path's text may hold other bytes, see platform::pathText),
    // without its line end. Throws ReportIoError.
    virtual void writeLine(std::string_view line) = 0;
    // Ends the block: every line has reached its destination. Throws ReportIoError.
    virtual void endBlock() = 0;
    // Ends a block that failed half-way: the lines given are kept as far as the destination
    // takes them. Never throws.
    virtual void abandonBlock() noexcept = 0;
};

} // namespace zort
