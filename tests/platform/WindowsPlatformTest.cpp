// The Windows platform layer against the system itself: names in UTF-16 and UTF-8, the report
// file's sharing and error numbers, short folders, the program's and the user's folders.
#include "Platform.h"
#include "ShellOpen.h"
#include "WindowsErrors.h"

#include <ctime>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

namespace fs = std::filesystem;
namespace platform = zort::platform;

namespace {

// A fresh folder of its own for each test, with a Cyrillic name, removed afterwards.
class WindowsPlatform : public testing::Test
{
protected:
    // The name joins the process id and the tick count so that runs side by side or one after
    // another get different folders, and its Cyrillic part makes every path the tests build
    // non-ASCII.
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        m_folder = fs::path(std::wstring(temp, length))
                   / (L"zort-платформа-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                      + std::to_wstring(GetTickCount()));
        // The throwing overload: a folder that cannot be made fails the test here instead of in
        // each later step.
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // Errors are ignored so that a handle a failed test left open cannot add a second failure
        // at cleanup.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    // Binary mode writes the bytes unchanged; the temporary stream is closed at the end of the
    // statement, so the file is complete before its path is returned.
    fs::path make(const fs::path &name, const std::string &bytes = "x") const
    {
        const fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string contents(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        // Read in binary so "\r\n" comes back as two bytes and compares literally with what was
        // written.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_folder;
};

// A handle that writes to the file as another program would, sharing reading only.
HANDLE openForWriting(const fs::path &path, DWORD share = FILE_SHARE_READ)
{
    // OPEN_EXISTING never creates the file; a refused open returns INVALID_HANDLE_VALUE and leaves
    // its reason in GetLastError, which the tests read next.
    return CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The cases cover a drive path, a UNC path, mixed separators kept exactly as given, a relative
// name and the empty path, each checked in both directions.
TEST(WindowsPathText, IsTheNameInUtf8AndBack)
{
    const struct
    {
        const wchar_t *wide;
        const char *utf8;
    } cases[] = {
            {L"C:\\Формы\\Отчёт 2024.xls", "C:\\Формы\\Отчёт 2024.xls"},
            {L"\\\\сервер\\общая папка\\ф1.xlt", "\\\\сервер\\общая папка\\ф1.xlt"},
            {L"D:/mixed\\seps/книга.xls", "D:/mixed\\seps/книга.xls"},
            {L"relative\\€ and ё", "relative\\€ and ё"},
            {L"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::pathText(fs::path(c.wide)), c.utf8);
        EXPECT_EQ(platform::pathFromText(c.utf8).native(), std::wstring(c.wide));
    }
    // Bytes that are not UTF-8 cannot name a Windows file: each stands for U+FFFD.
    EXPECT_EQ(platform::pathFromText("a\xCF\xF0.xls").native(), L"a\uFFFD\uFFFD.xls");
}

// Several Windows errors fold into one number (invalid name, bad path, too long a name and a
// directory all give 3); the last three keep a number but report mapped as false, setting them
// apart from the table's own mappings.
TEST(WindowsErrors, AreTheReportsNumbers)
{
    const struct
    {
        DWORD error;
        int code;
        bool mapped;
    } cases[] = {
            {ERROR_SUCCESS, 0, true},
            {ERROR_FILE_NOT_FOUND, 2, true},
            {ERROR_PATH_NOT_FOUND, 3, true},
            {ERROR_INVALID_NAME, 3, true},
            {ERROR_BAD_PATHNAME, 3, true},
            {ERROR_FILENAME_EXCED_RANGE, 3, true},
            {ERROR_DIRECTORY, 3, true},
            {ERROR_TOO_MANY_OPEN_FILES, 4, true},
            {ERROR_ACCESS_DENIED, 5, true},
            {ERROR_SHARING_VIOLATION, 32, true},
            {ERROR_LOCK_VIOLATION, 32, true},
            {ERROR_DISK_FULL, 112, true},
            {ERROR_HANDLE_DISK_FULL, 112, true},
            {ERROR_NOT_READY, 21, false},
            {ERROR_WRITE_PROTECT, 19, false},
            {ERROR_NETNAME_DELETED, 64, false},
    };
    for (const auto &c : cases) {
        const platform::IoStatus status = platform::ioStatusFromError(c.error);
        EXPECT_EQ(status.code, c.code) << "error " << c.error;
        EXPECT_EQ(status.mapped, c.mapped) << "error " << c.error;
    }
}

TEST_F(WindowsPlatform, TheReportFileLetsOthersReadButNotWrite)
{
    const fs::path report = m_folder / L"Ошибки.txt";
    platform::ExclusiveFile file;
    // StartAfresh creates the report; the Append tests show that Append never does.
    ASSERT_EQ(file.open(report, platform::OpenMode::StartAfresh).code, 0);
    // 10 is the byte count in UTF-8: four Cyrillic letters of two bytes each, plus CR and LF.
    ASSERT_EQ(file.write("блок\r\n", 10).code, 0);

    // A reader is let in and sees what was written; another writer is refused.
    EXPECT_EQ(contents(report), "блок\r\n");
    // Even a writer that offers to share writing is refused, because the report's own handle lets
    // others read and nothing more.
    const HANDLE writer = openForWriting(report, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    // Checked before CloseHandle, which could change the last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    // So is a second report writer, with the number of a locked file.
    platform::ExclusiveFile second;
    const platform::IoStatus refused = second.open(report, platform::OpenMode::Append);
    // The same number the error table gives a sharing violation, and marked as mapped.
    EXPECT_EQ(refused.code, 32);
    EXPECT_TRUE(refused.mapped);

    ASSERT_EQ(file.close().code, 0);
    // Appending adds at the end; emptying starts afresh.
    ASSERT_EQ(file.open(report, platform::OpenMode::Append).code, 0);
    // Three Cyrillic letters of two bytes each.
    ASSERT_EQ(file.write("ещё", 6).code, 0);
    ASSERT_EQ(file.close().code, 0);
    EXPECT_EQ(contents(report), "блок\r\nещё");
    ASSERT_EQ(file.open(report, platform::OpenMode::StartAfresh).code, 0);
    // Leaves the file open with nothing in it, as the empty read after closing shows.
    ASSERT_EQ(file.empty().code, 0);
    ASSERT_EQ(file.close().code, 0);
    EXPECT_EQ(contents(report), "");
}

TEST_F(WindowsPlatform, TheReportFileIsRefusedWithTheReportsNumbers)
{
    platform::ExclusiveFile file;
    // Appending never creates the file.
    EXPECT_EQ(file.open(m_folder / L"пропал.txt", platform::OpenMode::Append).code, 2);
    EXPECT_FALSE(fs::exists(m_folder / L"пропал.txt"));
    // A folder that is not there.
    EXPECT_EQ(file.open(m_folder / L"нет" / L"Errors.txt", platform::OpenMode::StartAfresh).code,
              3);
    // A name Windows cannot take.
    EXPECT_EQ(file.open(m_folder / L"a<b>.txt", platform::OpenMode::StartAfresh).code, 3);
    // An empty path is refused like a name Windows cannot take.
    EXPECT_EQ(file.open(fs::path(), platform::OpenMode::StartAfresh).code, 3);
    // A folder or a device given as the report.
    EXPECT_EQ(file.open(m_folder, platform::OpenMode::StartAfresh).code, 5);
    // Opened for appending, the NUL device is refused with the same number as a folder.
    EXPECT_EQ(file.open(L"NUL", platform::OpenMode::Append).code, 5);
    // Locked by a program that shares nothing.
    const fs::path locked = make(L"занят.txt");
    // Share mode 0 lets no one else open the file at all.
    const HANDLE other = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(file.open(locked, platform::OpenMode::Append).code, 32);
    CloseHandle(other);
    // After the refused opens the object holds no file.
    EXPECT_FALSE(file.isOpen());
}

// Passing the HeldLock to open lets the lock outlive the ExclusiveFile: once `first` is destroyed,
// `held` still keeps the file from other writers.
TEST_F(WindowsPlatform, AHeldLockKeepsOtherWritersOutBetweenBlocks)
{
    const fs::path report = m_folder / L"Errors.txt";
    platform::HeldLock held;
    {
        platform::ExclusiveFile first;
        ASSERT_EQ(first.open(report, platform::OpenMode::StartAfresh, &held).code, 0);
        ASSERT_EQ(first.write("1", 1).code, 0);
        ASSERT_EQ(first.close().code, 0);
    }
    ASSERT_TRUE(held.isHeld());
    // Between blocks no one else may write...
    const HANDLE writer = openForWriting(report, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    // ...while the run's own next block opens it through the lock it holds.
    platform::ExclusiveFile next;
    ASSERT_EQ(next.open(report, platform::OpenMode::Append, &held).code, 0);
    // Proves that the second block reopened the very file the lock holds.
    EXPECT_EQ(next.identity(), held.identity());
    ASSERT_EQ(next.write("2", 1).code, 0);
    ASSERT_EQ(next.close().code, 0);
    held.release();
    EXPECT_EQ(contents(report), "12");
    // After release, a writer sharing reading only is let in again.
    const HANDLE after = openForWriting(report);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    if (after != INVALID_HANDLE_VALUE)
        CloseHandle(after);
}

// A short form must name the same folder (same fileIdentity), fit in 259 characters and contain no
// spaces, though the long name has several.
TEST_F(WindowsPlatform, AShortFolderNamesTheSameFolderInAtMost259Characters)
{
    const fs::path folder = m_folder / L"Отчётные формы за 2024 год";
    fs::create_directories(folder);
    const std::string shortForm = platform::shortFolder(platform::pathText(folder));
    ASSERT_FALSE(shortForm.empty());
    EXPECT_LE(platform::pathFromText(shortForm).native().size(), 259u);
    EXPECT_EQ(platform::fileIdentity(platform::pathFromText(shortForm)),
              platform::fileIdentity(folder));
    EXPECT_EQ(shortForm.find(' '), std::string::npos) << shortForm;

    // None for what is no folder.
    EXPECT_EQ(platform::shortFolder(platform::pathText(m_folder / L"нет")), "");
    // A file, not a folder, also has no short form.
    EXPECT_EQ(platform::shortFolder(platform::pathText(make(L"файл.xls"))), "");
    EXPECT_EQ(platform::shortFolder(""), "");
}

TEST_F(WindowsPlatform, AFolderWhoseShortFormIsTooLongHasNone)
{
    // Built through the long-path prefix: each level's short form is still 8 characters.
    std::wstring deep = L"\\\\?\\" + fs::absolute(m_folder).native();
    std::wstring plain = fs::absolute(m_folder).native();
    while (plain.size() < 300) {
        deep += L"\\abcdefgh";
        plain += L"\\abcdefgh";
        ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
    }
    EXPECT_EQ(platform::shortFolder(platform::pathText(fs::path(deep))), "");
    EXPECT_EQ(platform::shortFolder(platform::pathText(fs::path(plain))), "");
}

// The hidden file, the dot-named file and the folder ending in ".xls" must all be left out. Both
// lists are sorted because the order of the results is not part of the contract.
TEST_F(WindowsPlatform, FilesInAFolderAreTheVisibleFilesWhateverTheirNames)
{
    const fs::path cyrillic = make(L"Форма №1.xls");
    const fs::path plain = make(L"f2.xlt");
    SetFileAttributesW(make(L"скрытый.xls").c_str(), FILE_ATTRIBUTE_HIDDEN);
    make(L".dot.xls");
    fs::create_directories(m_folder / L"папка.xls");
    auto files = platform::filesInFolder(m_folder);
    std::sort(files.begin(), files.end());
    std::vector<fs::path> expected {cyrillic, plain};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(platform::filesInFolder(m_folder / L"нет").empty());
    EXPECT_TRUE(platform::isFolder(m_folder));
    EXPECT_FALSE(platform::isFolder(cyrillic));
    EXPECT_FALSE(platform::isFolder(m_folder / L"нет"));
}

TEST_F(WindowsPlatform, AFileIsKnownHoweverItIsNamed)
{
    const fs::path file = make(L"книга.xls");
    const fs::path other = make(L"другая.xls");
    const auto identity = platform::fileIdentity(file);
    ASSERT_TRUE(identity.has_value());
    // Letter case and a "." step do not change which file is meant.
    EXPECT_EQ(platform::fileIdentity(m_folder / L"." / L"КНИГА.XLS"), identity);
    // Windows takes ".." by the name, whether or not the folder before it exists.
    EXPECT_EQ(platform::fileIdentity(m_folder / L"x" / L".." / L"книга.xls"), identity);
    // The short form of the folder reaches the same file as its long name.
    EXPECT_EQ(platform::fileIdentity(platform::pathFromText(
                      platform::shortFolder(platform::pathText(m_folder)) + "\\книга.xls")),
              identity);
    EXPECT_NE(platform::fileIdentity(other), identity);
    // A file that is not there has no identity rather than an empty one.
    EXPECT_EQ(platform::fileIdentity(m_folder / L"нет.xls"), std::nullopt);
}

// GetModuleFileNameW returns the length without the terminating null, so the path is built from
// exactly that many characters.
TEST(WindowsFolders, TheProgramsAndTheUsersOwn)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    ASSERT_GT(length, 0u);
    const fs::path exe(std::wstring(self, length));
    EXPECT_EQ(platform::executableFolder(), exe.parent_path());
    EXPECT_TRUE(fs::is_regular_file(platform::executableFolder() / exe.filename()));

    const fs::path data = platform::userDataFolder();
    EXPECT_EQ(data.filename(), L"zort");
    wchar_t local[MAX_PATH];
    const DWORD localLength = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    // A return below MAX_PATH means the value fit; a larger one is the size needed, so the
    // comparison is skipped then. fs::equivalent needs both folders to exist.
    if (localLength > 0 && localLength < MAX_PATH) {
        EXPECT_TRUE(fs::equivalent(data.parent_path(), fs::path(std::wstring(local, localLength))));
    }
    EXPECT_TRUE(fs::is_directory(data.parent_path()));

    EXPECT_EQ(platform::currentFolder(), fs::current_path());
}

// The local date and time go back through mktime, with tm_isdst -1 so it decides daylight saving
// itself. One second of slack on each side allows for whole seconds and for the calls not running
// at the same instant.
TEST(WindowsClock, IsTheLocalTime)
{
    const std::time_t before = std::time(nullptr);
    const zort::LocalDateTime now = platform::localNow();
    const std::time_t after = std::time(nullptr);
    std::tm shown {};
    shown.tm_year = now.date.year - 1900;
    shown.tm_mon = now.date.month - 1;
    shown.tm_mday = now.date.day;
    shown.tm_hour = now.time.hour;
    shown.tm_min = now.time.minute;
    shown.tm_sec = now.time.second;
    shown.tm_isdst = -1;
    const std::time_t at = std::mktime(&shown);
    EXPECT_GE(at, before - 1);
    EXPECT_LE(at, after + 1);
}

#ifdef ZORT_WITH_REGIONAL_SETTINGS
TEST(WindowsRegionalSettings, AreTheUsersLocale)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    // The expected formats are those of ru-RU, so any other locale skips the test.
    if (GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0
        || std::wstring(name) != L"ru-RU")
        GTEST_SKIP() << "the user's locale is not Russian";
    const zort::RegionalSettings settings = platform::systemRegionalSettings();
    EXPECT_EQ(settings.shortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(settings.timeSeparator, ":");
    EXPECT_TRUE(settings.clock24);
    // Day and month are padded to two digits: day 5, month 3 of 2024 give "05.03.2024".
    EXPECT_EQ(settings.formatDate({2024, 3, 5}), "05.03.2024");
}
#endif

} // namespace
