#include "ReportLocation.h"

#include "TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zort;

namespace {

TEST(ReportLocation, BesideTheProgramWhenItsFolderIsWritable)
{
    test::TempFolder program, data;
    ASSERT_TRUE(program.isValid() && data.isValid());
    EXPECT_EQ(reportPathFor(program.path(), data.filePath("zort")), program.filePath("Errors.txt"));
    EXPECT_FALSE(std::filesystem::exists(data.filePath("zort")));
    // The probe leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(program.path()));
}

TEST(ReportLocation, InTheUserDataFolderOtherwise)
{
    test::TempFolder data;
    ASSERT_TRUE(data.isValid());
    const std::filesystem::path userFolder = data.filePath("share/zort");
    std::vector<std::filesystem::path> unwritable {data.filePath("missing"), {}};
    // A folder that refuses new files even to root.
    const int probe = ::open("/sys/zort-probe", O_WRONLY | O_CREAT, 0644);
    if (probe < 0)
        unwritable.push_back("/sys");
    else
        ::close(probe), ::unlink("/sys/zort-probe");
    for (const std::filesystem::path &program : unwritable) {
        EXPECT_EQ(reportPathFor(program, userFolder), userFolder / "Errors.txt") << program;
        EXPECT_TRUE(std::filesystem::is_directory(userFolder)); // created on demand
    }
}

TEST(ReportLocation, DefaultIsNamedErrorsTxt)
{
    const std::filesystem::path path = defaultReportPath();
    EXPECT_EQ(path.filename(), "Errors.txt");
    // The tests' own folder is writable, so the report goes beside the program.
    EXPECT_EQ(defaultReportPlace(), ReportPlace::ProgramFolder);
    EXPECT_TRUE(std::filesystem::exists(path.parent_path() / "zort_core_tests"));
}

} // namespace
