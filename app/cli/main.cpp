// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckedOutput.h"
#include "CheckerMain.h"
#include "Platform.h"

#include <clocale>
#include <iostream>

int main(int argc, char *argv[])
{
    // The user's regional settings, for the report's dates and times.
    std::setlocale(LC_ALL, "");
    zort::platform::failWritesPastFileSizeLimit();
    zort::cli::CheckedOutput output(stdout);
    std::ostream out(&output);
    const int status = zort::cli::runZortCheck(std::vector<std::string>(argv, argv + argc), out,
                                               std::cerr, ZORT_VERSION);
    return zort::cli::withOutputChecked(status, out, output, std::cerr);
}
