// A child process for the memory tests: reads one workbook as the checker does (every table,
// every text) or dumps it as zort-check --dump does, so that its peak memory is the reader's.
//   zort_read_workbook read|dump PATH
//   zort_read_workbook read-within MB PATH   read with only MB more megabytes of address space
// Exit status 0 when read, 2 with the message on standard error when the reader refused it.
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#ifdef ZORT_WITH_DUMP
#include "DumpCommand.h"
#endif

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sys/resource.h>

namespace {

// Leaves the process `megabytes` of address space more than it has now, so that a large
// allocation fails as it would on a machine out of memory.
bool limitAddressSpace(long megabytes)
{
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (!(statm >> pages))
        return false;
    const rlim_t limit = pages * 4096ULL + static_cast<unsigned long long>(megabytes) * 1048576ULL;
    const rlimit value {limit, limit};
    return setrlimit(RLIMIT_AS, &value) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "read-within") == 0) {
        if (!limitAddressSpace(std::atol(argv[2])))
            return 66;
        argv[2] = argv[3];
        argv[1] = const_cast<char *>("read");
        argc = 3;
    }
    if (argc != 3)
        return 64;
    const std::string path = argv[2];
    if (std::strcmp(argv[1], "dump") == 0) {
#ifdef ZORT_WITH_DUMP
        std::ofstream null("/dev/null");
        return zort::cli::runDump(path, null, std::cerr);
#else
        return 65;
#endif
    }
    try {
        const auto book = zort::xls::Workbook::open(path);
        std::size_t bytes = 0;
        for (const auto &name : book.names()) {
            if (!name.area)
                continue;
            const auto table = book.readTable(name);
            for (std::size_t r = 0; r < table.rowCount(); ++r) {
                for (std::size_t c = 0; c < table.columnCount(); ++c)
                    bytes += table.text(table.cell(r, c)).size();
            }
        }
        std::cout << bytes << '\n';
    } catch (const zort::xls::FormatError &e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
    return 0;
}
