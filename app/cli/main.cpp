// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckedOutput.h"
#include "CheckerMain.h"
#include "Platform.h"

#include <iostream>

int main(int argc, char *argv[])
{
    zort::platform::failWritesPastFileSizeLimit();
    zort::cli::CheckedOutput output(stdout);
    std::ostream out(&output);
    const int status = zort::cli::runZortCheck(std::vector<std::string>(argv, argv + argc), out,
                                               std::cerr, ZORT_VERSION);
    return zort::cli::withOutputChecked(status, out, output, std::cerr);
}
