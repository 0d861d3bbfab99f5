// Peak memory of reading hostile workbooks, measured in a child process (its maximum resident
// set as wait4 reports it): each must stay below 64 MiB plus four times the file's size.
#include "MemoryBombs.h"
#include "Sanitized.h"
#include "xls/Workbook.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using zort::test::kSanitized;

constexpr std::uint64_t kMiB = 1024 * 1024;

struct ChildRun
{
    int status = -1; // exit status, -1 when it did not exit normally
    std::uint64_t peakBytes = 0;
    std::string err;
};

class ReaderMemory : public testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path()
                / ("zort-reader-memory-" + std::to_string(::getpid()) + "-"
                   + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string &name, const std::vector<std::byte> &bytes) const
    {
        const std::string path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Runs the reader's child process with `args` and reports how it ended and its peak.
    ChildRun run(std::vector<std::string> args) const
    {
        const std::string errPath = (m_dir / "stderr.txt").string();
        args.insert(args.begin(), ZORT_READ_WORKBOOK_EXE);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A sanitized child must not hold freed memory back in its quarantine.
        std::string asan = "quarantine_size_mb=4:detect_leaks=0";
        if (const char *options = std::getenv("ASAN_OPTIONS"))
            asan = std::string(options) + ":" + asan;
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = ::open("/dev/null", O_WRONLY);
            if (err < 0 || out < 0 || ::dup2(err, 2) < 0 || ::dup2(out, 1) < 0)
                ::_exit(70);
            ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
            ::execv(argv[0], argv.data());
            ::_exit(71);
        }
        ChildRun result;
        int status = 0;
        rusage usage {};
        if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid)
            return result;
        if (WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
        std::ifstream in(errPath);
        std::ostringstream text;
        text << in.rdbuf();
        result.err = text.str();
        return result;
    }

    fs::path m_dir;
};

std::uint64_t bound(std::uint64_t fileBytes)
{
    return 64 * kMiB + 4 * fileBytes;
}

// The sanitizers' shadow memory and redzones multiply what a process holds: there the child
// must read the workbook cleanly, and the bound is checked by the plain build.
void expectWithinBound(const ChildRun &run, std::uint64_t fileBytes)
{
    testing::Test::RecordProperty("peak_MiB", std::to_string(run.peakBytes / kMiB));
    if (!kSanitized) {
        EXPECT_LT(run.peakBytes, bound(fileBytes)) << "peak " << run.peakBytes / kMiB << " MiB";
    }
}

// A 17 MB workbook whose name covers A:IV with one cell in the far corner: its empty cells
// cost nothing.
TEST_F(ReaderMemory, AnAreaOfEmptyCellsCostsNothing)
{
    const std::string path = write("corner.xls", zort::test::farCornerWorkbook(17'000'000));
    const auto size = fs::file_size(path);
    const ChildRun r = run({"read", path});
    ASSERT_EQ(r.status, 0) << r.err;
    expectWithinBound(r, size);
}

// A file as large as the reader takes that is a small form and a hole: only the parts the
// workbook uses are read.
TEST_F(ReaderMemory, ASparseFileCostsWhatItsUsedPartsCost)
{
    const std::string path = (m_dir / "sparse.xls").string();
    zort::test::writeSparseWorkbook(path, zort::xls::Workbook::maxFileSize);
    ASSERT_EQ(fs::file_size(path), zort::xls::Workbook::maxFileSize);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    const auto stored = static_cast<std::uint64_t>(info.st_blocks) * 512;
    const ChildRun r = run({"read", path});
    ASSERT_EQ(r.status, 0) << r.err;
    expectWithinBound(r, stored);
}

// One 32,767-character shared string used by 65,000 cells is kept once.
TEST_F(ReaderMemory, ASharedStringIsKeptOnceHoweverManyCellsUseIt)
{
    const std::string path =
            write("repeated.xls", zort::test::repeatedStringWorkbook(65000, 32767));
    const auto size = fs::file_size(path);
    const ChildRun r = run({"read", path});
    ASSERT_EQ(r.status, 0) << r.err;
    expectWithinBound(r, size);
}

// --dump of 500 names over large areas prints table after table without holding them.
TEST_F(ReaderMemory, DumpOfManyLargeNamesStaysSmall)
{
    const std::string path = write("names.xls", zort::test::manyLargeNamesWorkbook(500, 63));
    const auto size = fs::file_size(path);
    const ChildRun r = run({"dump", path});
    if (r.status == 65)
        GTEST_SKIP() << "built without the dump command";
    ASSERT_EQ(r.status, 0) << r.err;
    expectWithinBound(r, size);
}

// Memory that runs out is an error naming the workbook, not an abort.
TEST_F(ReaderMemory, RunningOutOfMemoryIsAnErrorNamingTheWorkbook)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
    const std::string path = write("corner.xls", zort::test::farCornerWorkbook(17'000'000));
    const ChildRun r = run({"read-within", "8", path});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, "Не хватает памяти, чтобы прочитать книгу \"" + path + "\"\n");
}

} // namespace
