#pragma once

#include "TerminalSink.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace zort {
struct DocumentEntry;
}

namespace zort::cli {

struct CheckOptions
{
    std::filesystem::path reportFile; // empty: print the report's text
    bool json = false;
    TerminalEncoding terminal = utf8TerminalLine; // how printed report lines reach `out`
};

// One checking run over the entries with the checking core. The report is written to
// reportFile, or else its blocks are printed to `out` line by line as they are written (no file
// of any kind); --json prints the blocks as JSON instead. Errors go to err; when `out` itself
// fails, nothing is said of it here (the caller knows why). Returns the exit status.
int runCheckCommand(const std::vector<DocumentEntry> &entries, const CheckOptions &options,
                    std::ostream &out, std::ostream &err);

} // namespace zort::cli
