#include "ReportFile.h"

#include "Platform.h"
#include "ReportIoError.h"
#include "TempFolder.h"
#include "xls/CodePage.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zort;
using platform::OpenMode;

namespace {

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "<unreadable>";
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(file.good());
}

std::string failedCheckLine(int i)
{
    return "Проверка " + std::to_string(i) + " не выполнена";
}

// The error a report operation raises, or code 0 with an empty message when none.
struct Raised
{
    int code = 0;
    std::string message;
};

template<typename F> Raised raisedBy(F &&operation)
{
    try {
        operation();
    } catch (const ReportIoError &e) {
        return {e.code(), e.message()};
    }
    return {};
}

class ReportFileTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::filesystem::path path(const std::string &name = "Errors.txt") const
    {
        return m_dir.filePath(name);
    }

    test::TempFolder m_dir;
};

TEST_F(ReportFileTest, WritesWindows1251WithCrLf)
{
    ReportFile file(path(), OpenMode::StartAfresh);
    file.writeLine("Файл: /tmp/f.xls");
    file.writeLine("");
    file.writeLine("№ ✓ 中"); // "№" is in the code page, the others are not
    file.close();
    EXPECT_EQ(readAll(path()), "\xD4\xE0\xE9\xEB: /tmp/f.xls\r\n"
                               "\r\n"
                               "\xB9 ? ?\r\n");
}

TEST(ReportEncoding, AgreesWithTheReadersCodePageForEveryCharacter)
{
    for (char32_t c = 0; c < 0x110000; ++c) {
        if (c >= 0xD800 && c < 0xE000)
            continue;
        std::string text;
        xls::appendUtf8(text, c);
        ASSERT_EQ(ReportFile::encode(text), xls::encodeWindows1251(text))
                << "U+" << std::hex << unsigned(c);
    }
    // Outside the basic plane: one "?" per character, whatever its length in UTF-8.
    EXPECT_EQ(ReportFile::encode("a😀b"), "a?b");
    EXPECT_EQ(ReportFile::encode("\xF4\x8F\xBF\xBFz"), "?z"); // U+10FFFF
}

TEST_F(ReportFileTest, StartAfreshEmptiesAndAppendAdds)
{
    writeFile(path(), "an older report, longer than the new one\r\n");
    {
        ReportFile first(path(), OpenMode::StartAfresh);
        first.writeLine("one");
        first.close();
    }
    {
        ReportFile second(path(), OpenMode::Append);
        second.writeLine("two");
        second.close();
    }
    EXPECT_EQ(readAll(path()), "one\r\ntwo\r\n");
}

TEST_F(ReportFileTest, AppendNeverCreatesTheFile)
{
    // The file removed between two blocks of a run.
    {
        ReportFile first(path(), OpenMode::StartAfresh);
        first.writeLine("one");
        first.close();
    }
    ASSERT_TRUE(std::filesystem::remove(path()));
    const Raised raised = raisedBy([&] { ReportFile second(path(), OpenMode::Append); });
    EXPECT_EQ(raised.code, 2);
    EXPECT_EQ(raised.message, "File not found");
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(ReportFileTest, OpenFailuresCarryTheirCodeAndMessage)
{
    writeFile(path("plain"), "x");
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);

    struct Case
    {
        std::filesystem::path path;
        OpenMode mode;
        int code;
        const char *message;
    };
    const Case cases[] = {
            {path("missing/Errors.txt"), OpenMode::StartAfresh, 3, "Invalid filename"},
            {path("missing/Errors.txt"), OpenMode::Append, 3, "Invalid filename"},
            // A path through a regular file.
            {path("plain/Errors.txt"), OpenMode::StartAfresh, 3, "Invalid filename"},
            {std::filesystem::path(), OpenMode::StartAfresh, 3, "Invalid filename"},
            {path("folder"), OpenMode::StartAfresh, 5, "File access denied"},
            {path(std::string(300, 'x')), OpenMode::StartAfresh, 3, "Invalid filename"},
    };
    for (const Case &c : cases) {
        const Raised raised = raisedBy([&] { ReportFile file(c.path, c.mode); });
        EXPECT_EQ(raised.code, c.code) << c.path;
        EXPECT_EQ(raised.message, c.message) << c.path;
    }
}

TEST(ReportFileFaults, ReadOnlyFolderIsAccessDenied)
{
    // Tests may run as root, which writes into any folder of a writable file system: sysfs
    // refuses to create files for everyone.
    const int probe = ::open("/sys/zort-probe", O_WRONLY | O_CREAT, 0644);
    const int error = errno;
    if (probe >= 0) {
        ::close(probe);
        ::unlink("/sys/zort-probe");
    }
    if (probe >= 0 || (error != EACCES && error != EROFS && error != EPERM))
        GTEST_SKIP() << "no folder here refuses to create a file";
    const Raised raised =
            raisedBy([] { ReportFile file("/sys/Errors.txt", OpenMode::StartAfresh); });
    EXPECT_EQ(raised.code, 5);
    EXPECT_EQ(raised.message, "File access denied");
}

// Runs in a child process: a small file system of its own (a private mount namespace, or a user
// namespace as well where the tests do not run as root), filled by the report. Exits with the
// code raised (99 for a wrong message, 77 where no such file system can be made).
[[noreturn]] void writeToAFullDisk()
{
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        std::_Exit(77);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        std::_Exit(77);
    char folder[] = "/tmp/zort-full-XXXXXX";
    if (!::mkdtemp(folder))
        std::_Exit(77);
    if (::mount("tmpfs", folder, "tmpfs", 0, "size=64k") != 0) {
        ::rmdir(folder);
        std::_Exit(77);
    }
    int code = 0;
    try {
        ReportFile file(std::filesystem::path(folder) / "Errors.txt", OpenMode::StartAfresh);
        for (int i = 0; i < 20000; ++i)
            file.writeLine(failedCheckLine(i));
        file.close();
    } catch (const ReportIoError &e) {
        code = e.message() == "I/O error 112" ? e.code() : 99;
    }
    ::umount(folder);
    ::rmdir(folder);
    std::_Exit(code);
}

// The exit code of f run in a child process, or 1000 + the signal that ended it.
template<typename F> int inChild(F &&f)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20); // a hang ends as a failure, not as a stuck test
        f();
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

TEST(ReportFileFaults, FullDiskIsError112)
{
    const int code = inChild(writeToAFullDisk);
    if (code == 77)
        GTEST_SKIP() << "no small file system can be mounted here";
    EXPECT_EQ(code, 112);
}

// Runs in a child process under a file-size limit, with SIGXFSZ at its default action, which
// ends the process. Exits with the code raised (99 for a wrong message).
[[noreturn]] void writePastTheFileSizeLimit(const std::string &path)
{
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    int code = 0;
    try {
        ReportFile file(path, OpenMode::StartAfresh);
        for (int i = 0; i < 1000; ++i)
            file.writeLine(failedCheckLine(i));
        file.close();
    } catch (const ReportIoError &e) {
        code = e.message() == "I/O error 27" ? e.code() : 99;
    }
    std::_Exit(code);
}

TEST_F(ReportFileTest, FileSizeLimitIsIoError27NotASignal)
{
    const std::string report = path().native();
    EXPECT_EXIT(writePastTheFileSizeLimit(report), testing::ExitedWithCode(27), "");
}

// A pipe, a device or a folder is no report: refused at once with "File access denied", never
// waited on, never written.
TEST_F(ReportFileTest, OnlyARegularFileIsAReport)
{
    const std::filesystem::path fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::filesystem::path readFifo = path("read-fifo");
    ASSERT_EQ(::mkfifo(readFifo.c_str(), 0644), 0);
    // A reader waiting on the second pipe: a writer's open would succeed there.
    const int reader = ::open(readFifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::filesystem::path toNull = path("null-link");
    ASSERT_EQ(::symlink("/dev/null", toNull.c_str()), 0);
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);

    ::alarm(20); // should the open block after all, the test dies instead of hanging
    for (const std::filesystem::path &target :
         {fifo, readFifo, std::filesystem::path("/dev/null"), std::filesystem::path("/dev/full"),
          std::filesystem::path("/dev/zero"), toNull, path("folder")}) {
        for (const OpenMode mode : {OpenMode::StartAfresh, OpenMode::Append}) {
            const Raised raised = raisedBy([&] { ReportFile file(target, mode); });
            EXPECT_EQ(raised.code, 5) << target;
            EXPECT_EQ(raised.message, "File access denied") << target;
        }
    }
    ::alarm(0);
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing reached the pipe";
    ::close(reader);
}

// The report must not be one of the workbooks being checked, whichever path names it: judged
// by the file, before anything in it changes.
TEST_F(ReportFileTest, AWorkbookIsNeverTakenForTheReport)
{
    const std::filesystem::path workbook = path("form.xls");
    writeFile(workbook, "workbook bytes");
    const std::filesystem::path hardLink = path();
    ASSERT_EQ(::link(workbook.c_str(), hardLink.c_str()), 0);
    const auto identity = platform::fileIdentity(workbook);
    ASSERT_TRUE(identity);
    EXPECT_EQ(platform::fileIdentity(hardLink), identity);
    EXPECT_NE(platform::fileIdentity(path("other")), identity);

    for (const OpenMode mode : {OpenMode::StartAfresh, OpenMode::Append}) {
        const Raised raised =
                raisedBy([&] { ReportFile file(hardLink, mode, nullptr, {*identity}); });
        EXPECT_EQ(raised.code, 5);
        EXPECT_EQ(raised.message, "Файл отчёта «" + hardLink.native()
                                          + "» — одна из проверяемых книг. Отчёт в него не "
                                            "записан, книга не изменена.");
    }
    EXPECT_EQ(readAll(workbook), "workbook bytes");
    // Any other workbook leaves the report free.
    ReportFile file(path("report.txt"), OpenMode::StartAfresh, nullptr, {*identity});
    file.writeLine("ok");
    file.close();
}

// A run's lock: taken by its first block, kept between blocks, so that no other writer gets in.
TEST_F(ReportFileTest, AHeldLockKeepsOtherWritersOutBetweenBlocks)
{
    platform::HeldLock held;
    {
        ReportFile first(path(), OpenMode::StartAfresh, &held);
        first.writeLine("one");
        first.close();
    }
    ASSERT_TRUE(held.isHeld());
    platform::ExclusiveFile other;
    EXPECT_EQ(other.open(path(), OpenMode::StartAfresh).code, 32);
    EXPECT_EQ(other.open(path(), OpenMode::Append).code, 32);
    {
        ReportFile second(path(), OpenMode::Append, &held);
        second.writeLine("two");
        second.close();
    }
    EXPECT_EQ(other.open(path(), OpenMode::Append).code, 32);
    EXPECT_EQ(readAll(path()), "one\r\ntwo\r\n");

    // Replaced between blocks by a file another writer holds: refused, that file untouched.
    ASSERT_TRUE(std::filesystem::remove(path()));
    writeFile(path(), "theirs\r\n");
    platform::ExclusiveFile theirs;
    ASSERT_TRUE(theirs.open(path(), OpenMode::Append).ok());
    const Raised raised = raisedBy([&] { ReportFile third(path(), OpenMode::Append, &held); });
    EXPECT_EQ(raised.code, 32);
    ASSERT_TRUE(theirs.close().ok());
    EXPECT_EQ(readAll(path()), "theirs\r\n");

    // Replaced by a file no one holds: the lock moves to it.
    {
        ReportFile fourth(path(), OpenMode::Append, &held);
        fourth.writeLine("four");
        fourth.close();
    }
    EXPECT_EQ(other.open(path(), OpenMode::Append).code, 32);
    held.release();
    EXPECT_TRUE(other.open(path(), OpenMode::Append).ok());
    EXPECT_EQ(readAll(path()), "theirs\r\nfour\r\n");
}

// Another program's record lock (fcntl, lockf), taken in another process, is honoured as well:
// neither emptied nor added to.
TEST_F(ReportFileTest, ALockfLockOfAnotherProcessIsHonoured)
{
    writeFile(path(), "theirs\r\n");
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const std::string name = path().native();
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(name.c_str(), O_WRONLY);
        const char ok = fd >= 0 && ::lockf(fd, F_TLOCK, 0) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char byte = 0;
        ::alarm(20);
        (void)!::read(done[0], &byte, 1);
        std::_Exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 'y');
    for (const OpenMode mode : {OpenMode::StartAfresh, OpenMode::Append}) {
        const Raised raised = raisedBy([&] { ReportFile file(path(), mode); });
        EXPECT_EQ(raised.code, 32);
        EXPECT_EQ(raised.message, "I/O error 32");
    }
    EXPECT_EQ(readAll(path()), "theirs\r\n");
    (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ReportFile file(path(), OpenMode::StartAfresh);
    file.writeLine("ours");
    file.close();
    EXPECT_EQ(readAll(path()), "ours\r\n");
    for (const int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

TEST(ReportEncoding, FileNameBytesThatAreNotUtf8StayThoseBytes)
{
    // "Форма" in Windows-1251 bytes, as a name unpacked from a Windows archive; 0x98, which the
    // code page leaves unassigned, and a broken UTF-8 sequence.
    for (const std::string &bytes : {std::string("/tmp/\xD4\xEE\xF0\xEC\xE0.xls"),
                                     std::string("x\x98\xC3(.xls"), std::string("\xED\xB0\x80"),
                                     // overlong "/", beyond U+10FFFF, cut short, lone continuation
                                     std::string("\xC0\xAF"), std::string("\xF4\x90\x80\x80"),
                                     std::string("a\xE2\x82"), std::string("\x80z")}) {
        SCOPED_TRACE(bytes);
        const std::string name = platform::pathText(platform::pathFromText(bytes));
        EXPECT_EQ(name, bytes);
        EXPECT_EQ(ReportFile::encode(name), bytes);
    }
    // Each byte that is not UTF-8 stands alone, so the characters around it are not lost.
    EXPECT_EQ(ReportFile::encode("Ф\xE2орма\xD0"), "\xD4\xE2\xEE\xF0\xEC\xE0\xD0");
    EXPECT_EQ(ReportFile::encode("\xE2\x82Ф"), "\xE2\x82\xD4");
    // UTF-8 names are read as text and written in the report's code page.
    const std::string utf8 = platform::pathText(platform::pathFromText("/tmp/Форма 😀.xls"));
    EXPECT_EQ(utf8, "/tmp/Форма 😀.xls");
    EXPECT_EQ(ReportFile::encode(utf8), "/tmp/\xD4\xEE\xF0\xEC\xE0 ?.xls");
}

// The report's encoding worked out one character at a time: a well-formed UTF-8 sequence
// becomes what the reader's code page encodes it as (a byte, or "?" where there is none, as for
// every character past U+FFFF); any other byte stays as it is.
std::string encodedPlainly(std::string_view text)
{
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            c = lead & 0x07;
        }
        bool whole = length != 0 && at + length <= text.size();
        for (std::size_t i = 1; whole && i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            whole = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        if (!whole || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
            out += text[at++];
            continue;
        }
        out += c < 0x10000 ? xls::encodeWindows1251(text.substr(at, length)) : "?";
        at += length;
    }
    return out;
}

std::string hexOf(std::string_view bytes)
{
    std::string text;
    char hex[4];
    for (const char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", unsigned(static_cast<unsigned char>(b)));
        text += hex;
    }
    return text;
}

// Pieces of text a line is made of, drawn at random: runs of ASCII and of Cyrillic letters of
// every length around the 8 bytes the encoder takes at once, other characters of two, three and
// four bytes, and bytes that are not UTF-8.
struct TextPiece
{
    const char *what;
    std::string (*make)(std::mt19937 &);
};

std::string utf8Of(std::initializer_list<char32_t> characters)
{
    std::string text;
    for (const char32_t c : characters)
        xls::appendUtf8(text, c);
    return text;
}

char32_t anyOf(std::mt19937 &random, std::uint32_t first, std::uint32_t last)
{
    return std::uniform_int_distribution<std::uint32_t>(first, last)(random);
}

int runLength(std::mt19937 &random)
{
    return std::uniform_int_distribution<int>(1, 12)(random);
}

const TextPiece kTextPieces[] = {
        {"ASCII",
         [](std::mt19937 &random) {
             std::string text;
             for (int i = runLength(random); i > 0; --i)
                 text += static_cast<char>(anyOf(random, 0x20, 0x7E));
             return text;
         }},
        {"Cyrillic letters",
         [](std::mt19937 &random) {
             std::string text;
             for (int i = runLength(random); i > 0; --i)
                 xls::appendUtf8(text, anyOf(random, 0x401, 0x45F));
             return text;
         }},
        {"two-byte characters (most without a byte)",
         [](std::mt19937 &random) { return utf8Of({anyOf(random, 0x80, 0x7FF)}); }},
        {"three-byte characters with a byte",
         [](std::mt19937 &random) {
             const char32_t some[] = {0x2116, 0x2013, 0x2014, 0x20AC, 0x201C, 0x2122, 0x2026};
             return utf8Of({some[random() % std::size(some)]});
         }},
        {"three-byte characters",
         [](std::mt19937 &random) {
             const char32_t c = anyOf(random, 0x800, 0xFFFF - 0x800);
             return utf8Of({c < 0xD800 ? c : c + 0x800});
         }},
        {"four-byte characters",
         [](std::mt19937 &random) { return utf8Of({anyOf(random, 0x10000, 0x10FFFF)}); }},
        {"not UTF-8",
         [](std::mt19937 &random) {
             const std::string some[] = {
                     "\x80",
                     "\xBF",
                     "\xC0\xAF",
                     "\xC1\xBF",
                     "\xD0",
                     "\xD0z",
                     "\xD1\xD1\x8F",
                     "\xE0\x9F\xBF",
                     "\xED\xA0\x80",
                     "\xED\xBF\xBF",
                     "\xE2\x84",
                     "\xF0\x8F\xBF\xBF",
                     "\xF4\x90\x80\x80",
                     "\xF5\x80\x80\x80",
                     "\xF8",
                     "\xFF",
                     "\xF0\x9F\x98",
                     "\xD4\xEE\xF0\xEC\xE0", // Windows-1251 "Форма"
             };
             return some[random() % std::size(some)];
         }},
};

TEST_F(ReportFileTest, GeneratedLinesMatchAPlainEncoding)
{
    std::mt19937 random(1251);
    std::vector<std::string> lines;
    std::string expected;
    for (int trial = 0; trial < 20000; ++trial) {
        std::string line;
        for (int pieces = std::uniform_int_distribution<int>(0, 10)(random); pieces > 0; --pieces)
            line += kTextPieces[random() % std::size(kTextPieces)].make(random);
        const std::string plain = encodedPlainly(line);
        ASSERT_EQ(ReportFile::encode(line), plain) << hexOf(line);
        lines.push_back(line);
        expected += plain + "\r\n";
    }
    // The same through a report, where lines are added to the ones before them.
    ReportFile file(path(), OpenMode::StartAfresh);
    for (const std::string &line : lines)
        file.writeLine(line);
    file.close();
    EXPECT_EQ(readAll(path()), expected);
}

// Runs in a child process: with no descriptor left, opening the report fails. Exits with the
// code raised (99 for a wrong message).
[[noreturn]] void openWithoutDescriptors()
{
    // The sanitizers' type checks look a class up once, which needs a descriptor of their own;
    // one error raised beforehand lets them check the real one with none left.
    try {
        throw ReportIoError(0, "warm-up");
    } catch (const ReportIoError &e) {
        (void)e.code();
    }
    const rlimit limit {3, 3};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    int code = 0;
    try {
        ReportFile file("/tmp/zort-rlimit-Errors.txt", OpenMode::StartAfresh);
    } catch (const ReportIoError &e) {
        code = e.message() == "Too many open files" ? e.code() : 99;
    }
    std::_Exit(code);
}

TEST(ReportFileFaults, TooManyOpenFilesIsError4)
{
    EXPECT_EXIT(openWithoutDescriptors(), testing::ExitedWithCode(4), "");
}

TEST_F(ReportFileTest, ASecondWriterIsRefusedAndReadersAreNot)
{
    writeFile(path(), "kept\r\n");
    platform::ExclusiveFile other; // another program writing the report
    ASSERT_TRUE(other.open(path(), OpenMode::Append).ok());

    for (const OpenMode mode : {OpenMode::StartAfresh, OpenMode::Append}) {
        const Raised raised = raisedBy([&] { ReportFile file(path(), mode); });
        EXPECT_EQ(raised.code, 32);
        EXPECT_EQ(raised.message, "I/O error 32");
    }
    EXPECT_EQ(readAll(path()), "kept\r\n"); // not emptied by the refused open

    ASSERT_TRUE(other.close().ok());
    ReportFile file(path(), OpenMode::StartAfresh);
    file.writeLine("new");
    EXPECT_EQ(readAll(path()), ""); // readable while we hold it
    file.close();
    EXPECT_EQ(readAll(path()), "new\r\n");
}

TEST_F(ReportFileTest, AFailedBlockKeepsItsLinesAndReleasesTheFile)
{
    {
        ReportFile file(path(), OpenMode::StartAfresh);
        file.writeLine("Файл: a.xls");
        // Leaves without close(), as an error between two lines does.
    }
    EXPECT_EQ(readAll(path()), "\xD4\xE0\xE9\xEB: a.xls\r\n");
    platform::ExclusiveFile next;
    EXPECT_TRUE(next.open(path(), OpenMode::Append).ok());
}

TEST_F(ReportFileTest, ManyLinesArriveComplete)
{
    std::string expected;
    {
        ReportFile file(path(), OpenMode::StartAfresh);
        for (int i = 0; i < 60000; ++i) {
            file.writeLine(failedCheckLine(i));
            expected += "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 " + std::to_string(i)
                        + " \xED\xE5 \xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0\r\n";
        }
        file.close();
    }
    EXPECT_EQ(readAll(path()), expected);
}

TEST(ReportIoErrorMessages, FollowTheErrorNumber)
{
    EXPECT_EQ(ReportIoError::messageFor(2), "File not found");
    EXPECT_EQ(ReportIoError::messageFor(3), "Invalid filename");
    EXPECT_EQ(ReportIoError::messageFor(4), "Too many open files");
    EXPECT_EQ(ReportIoError::messageFor(5), "File access denied");
    EXPECT_EQ(ReportIoError::messageFor(32), "I/O error 32");
    EXPECT_EQ(ReportIoError::messageFor(112), "I/O error 112");
    // An OS number that is not one of ours never borrows one of our messages.
    EXPECT_EQ(ReportIoError::messageFor(5, false), "I/O error 5");
}

} // namespace
