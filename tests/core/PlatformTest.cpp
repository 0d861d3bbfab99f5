/*
 * Checks the POSIX side of the platform layer against the running system: path text kept as raw
 * bytes, folder listing, the working, user-data and executable folders, the local clock and the
 * regional settings read from the locale variables. Tests that change environment variables go
 * through Environment, which records each old value and puts it back when it leaves scope. That
 * way each case in a loop, and every later test, starts from the process's own environment.
 */
#include "Platform.h"

#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <locale.h>
#include <optional>
#include <unistd.h>

using namespace zort;

namespace {

// Sets environment variables for one test and puts back what was there.
class Environment
{
public:
    // Restoring in reverse matters when one name is set twice: if LC_ALL was "x", set(nullptr)
    // records "x" and a later set("C") records unset. Going backwards, the variable is unset first
    // and then set back to "x", so the oldest value is the one left.
    ~Environment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
    void set(const std::string &name, const char *value)
    {
        // The old value is copied into a string before setenv runs, because a later change to the
        // environment may overwrite the text getenv pointed at.
        const char *old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // One entry per set call, in call order, holding the value before that call or nullopt when
    // the variable was unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(PathText, IsTheNamesOwnBytes)
{
    for (const std::string &bytes :
         {std::string("/tmp/Форма 1.xls"), std::string("/tmp/\xD4\xEE\xF0\xEC\xE0.xls"),
          std::string("a\xE2\x82"), std::string("\xC0\xAF\x80")}) {
        // The round trip in both directions, and native() equal to the input, show that neither
        // conversion re-encodes or rejects the bytes, even when they are not UTF-8.
        EXPECT_EQ(platform::pathText(platform::pathFromText(bytes)), bytes);
        EXPECT_EQ(platform::pathFromText(bytes).native(), bytes);
    }
}

// Names that are not UTF-8 (an archive unpacked from Windows) are listed, opened and reported
// like any other; hidden files and folders are not listed.
TEST(FilesInFolder, ListsEveryVisibleFileWhateverItsBytes)
{
    test::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string cp1251 = "\xD4\xEE\xF0\xEC\xE0.xls";
    for (const std::string &name : {cp1251, std::string("Форма.xls"), std::string(".hidden.xls")})
        ASSERT_TRUE(std::ofstream(dir.path() / name).good());
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "folder.xls"));
    // A link to a file counts as a visible file and is listed under the link's own name.
    std::filesystem::create_symlink(dir.path() / "Форма.xls", dir.path() / "link.xls");
    // A link that points at nothing is not listed.
    std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "dangling.xls");

    std::vector<std::string> names;
    for (const std::filesystem::path &file : platform::filesInFolder(dir.path())) {
        // Each entry is the listed folder joined with the name, not a bare name.
        EXPECT_EQ(file.parent_path(), dir.path());
        names.push_back(file.filename().native());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected {cp1251, "link.xls", "Форма.xls"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    EXPECT_TRUE(platform::isFolder(dir.path()));
    EXPECT_TRUE(platform::isFolder(dir.path() / "folder.xls"));
    EXPECT_FALSE(platform::isFolder(dir.path() / cp1251));
    EXPECT_FALSE(platform::isFolder({}));
    EXPECT_TRUE(platform::fileIdentity(dir.path() / cp1251).has_value());
    // A missing folder gives an empty list rather than an exception.
    EXPECT_TRUE(platform::filesInFolder(dir.path() / "missing").empty());
}

TEST(CurrentFolder, IsTheWorkingFolder)
{
    test::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path before = platform::currentFolder();
    ASSERT_FALSE(before.empty());
    // The original working folder is restored before the comparison, so a failed EXPECT cannot
    // leave later tests running inside the temporary folder.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const std::filesystem::path inside = platform::currentFolder();
    ASSERT_EQ(::chdir(before.c_str()), 0);
    // The comparison uses file identity, so two spellings of the same folder, one of them through
    // a symbolic link for instance, still match.
    EXPECT_EQ(platform::fileIdentity(inside), platform::fileIdentity(dir.path()));
}

TEST(UserDataFolder, FollowsTheXdgRules)
{
    struct Case
    {
        const char *dataHome;
        const char *home;
        const char *expected;
    };
    // An absolute XDG_DATA_HOME is used as it is, with "zort" appended. An unset, empty or
    // relative one falls back to HOME followed by ".local/share/zort".
    const Case cases[] = {
            {"/data/home", "/home/u", "/data/home/zort"},
            {nullptr, "/home/u", "/home/u/.local/share/zort"},
            {"", "/home/u", "/home/u/.local/share/zort"},
            // A relative XDG_DATA_HOME is invalid and ignored.
            {"relative/share", "/home/u", "/home/u/.local/share/zort"},
            {"/данные", "/home/u", "/данные/zort"},
    };
    // Environment is created inside the loop, so each case's values are undone before the next
    // case sets its own.
    for (const Case &c : cases) {
        Environment environment;
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("HOME", c.home);
        EXPECT_EQ(platform::userDataFolder(), c.expected) << (c.dataHome ? c.dataHome : "unset");
    }
    // Without HOME the account's own home folder is used: never a relative path.
    Environment environment;
    environment.set("XDG_DATA_HOME", nullptr);
    environment.set("HOME", nullptr);
    const std::filesystem::path folder = platform::userDataFolder();
    // The result may be empty; only a non-empty one is checked.
    if (!folder.empty()) {
        EXPECT_TRUE(folder.is_absolute()) << folder;
        EXPECT_EQ(folder.filename(), "zort");
    }
}

TEST(LocalClock, IsTheLocalTimeNow)
{
    const std::time_t before = std::time(nullptr);
    const LocalDateTime now = platform::localNow();
    const std::time_t after = std::time(nullptr);
    // The reading made back into a moment lies between the two.
    std::tm local {};
    // std::tm counts years from 1900 and months from 0, so the reading is shifted back before
    // mktime.
    local.tm_year = now.date.year - 1900;
    local.tm_mon = now.date.month - 1;
    local.tm_mday = now.date.day;
    local.tm_hour = now.time.hour;
    local.tm_min = now.time.minute;
    local.tm_sec = now.time.second;
    // A value of -1 lets mktime decide whether summer time applies at that moment.
    local.tm_isdst = -1;
    const std::time_t moment = std::mktime(&local);
    // An hour's slack for the one ambiguous hour when the clocks go back.
    EXPECT_GE(moment, before - 3600);
    EXPECT_LE(moment, after);
    // The check allows no leap second of 60.
    EXPECT_GE(now.time.second, 0);
    EXPECT_LE(now.time.second, 59);
}

TEST(SystemRegionalSettings, ThePlainCLocaleGivesTheDefaults)
{
    // What the environment names, in the order the C library asks: LC_ALL, LC_TIME, LANG. A
    // locale the system lacks is no regional settings at all.
    const char *names[][3] = {{"C", nullptr, nullptr},
                              {nullptr, "POSIX", "xx_YY.UTF-8"},
                              {nullptr, nullptr, "C.UTF-8"},
                              {"xx_YY.UTF-8", nullptr, nullptr},
                              {nullptr, nullptr, nullptr}};
    // Each row gives LC_ALL, LC_TIME and LANG, and a null entry unsets that variable. Every row
    // resolves to the plain C or POSIX locale, to a locale the system lacks, or to nothing, and
    // each must give default settings.
    for (const auto &n : names) {
        Environment environment;
        environment.set("LC_ALL", n[0]);
        environment.set("LC_TIME", n[1]);
        environment.set("LANG", n[2]);
        EXPECT_EQ(platform::systemRegionalSettings(), RegionalSettings());
    }
}

TEST(SystemRegionalSettings, AnInstalledLocaleIsRead)
{
    // newlocale only probes whether en_US.UTF-8 is installed. The handle is freed at once, and the
    // settings are then read from the environment.
    const locale_t us = ::newlocale(LC_TIME_MASK, "en_US.UTF-8", locale_t(nullptr));
    if (us == locale_t(nullptr))
        GTEST_SKIP() << "en_US.UTF-8 is not installed here";
    ::freelocale(us);
    Environment environment;
    environment.set("LC_ALL", nullptr);
    environment.set("LANG", "ru_RU.UTF-8");
    environment.set("LC_TIME", "en_US.UTF-8"); // LC_TIME wins over LANG
    const RegionalSettings settings = platform::systemRegionalSettings();
    // US dates put the month first with leading zeros, and the time uses the 12-hour clock with
    // the marker after it.
    EXPECT_EQ(settings.formatDate({2024, 3, 5}), "03/05/2024");
    EXPECT_EQ(settings.formatTime({14, 3, 9}), "02:03:09 PM");
    environment.set("LC_ALL", "C"); // and LC_ALL over both
    EXPECT_EQ(platform::systemRegionalSettings(), RegionalSettings());
}

TEST(ShortFolder, IsAnExistingFolderAsGivenAndEmptyOtherwise)
{
    test::TempFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().native() + "/Формы 2024";
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    const std::string file = folder + "/f1.xls";
    ASSERT_TRUE(std::ofstream(file).good());

    // An existing folder comes back exactly as it was given.
    EXPECT_EQ(platform::shortFolder(folder), folder);
    // Kept as given, not canonicalised.
    EXPECT_EQ(platform::shortFolder(folder + "/../Формы 2024"), folder + "/../Формы 2024");
    EXPECT_EQ(platform::shortFolder("/"), "/");
    // Anything that is not an existing folder, including an empty path, gives an empty string.
    EXPECT_EQ(platform::shortFolder(folder + "/missing"), "");
    EXPECT_EQ(platform::shortFolder(file), ""); // a file, not a folder
    EXPECT_EQ(platform::shortFolder(""), "");
}

TEST(ExecutableFolder, HoldsThisTestProgram)
{
    const std::filesystem::path folder = platform::executableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.native().back(), '/');
    // The test binary's own name must be found there, which ties the folder to the running
    // executable.
    EXPECT_TRUE(std::filesystem::exists(folder / "zort_core_tests"));
}

} // namespace
