// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckedOutput.h"
#include "CheckerMain.h"
#include "Platform.h"

#include <iostream>

namespace {

// A printed report line in the terminal's own encoding (the Windows console's code page).
std::string terminalLine(std::string_view line)
{
    return zort::platform::terminalText(zort::cli::utf8TerminalLine(line));
}

} // namespace

int main(int argc, char *argv[])
{
    zort::platform::failWritesPastFileSizeLimit();
    zort::cli::CheckedOutput output(stdout);
    std::ostream out(&output);
    const int status = zort::cli::runZortCheck(zort::platform::commandLineArguments(argc, argv),
                                               out, std::cerr, ZORT_VERSION, terminalLine);
    return zort::cli::withOutputChecked(status, out, output, std::cerr);
}
