#pragma once

#include "TerminalSink.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace zort::cli {

// The whole of zort-check between its command line and its exit status: arguments as
// parseCommandLine takes them, the program's name first; out is standard output, whose
// failures the caller reports (see CheckedOutput), err standard error. version: the program's.
// terminal: how a printed report line becomes the terminal's text (the Windows console's code
// page is its own).
int runZortCheck(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                 const std::string &version, TerminalEncoding terminal = utf8TerminalLine);

} // namespace zort::cli
