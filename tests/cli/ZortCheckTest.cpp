// zort-check end to end: the built executable run over the example forms, as a user runs it.
#include "Sanitized.h"
#include "WorkbookBuilder.h"
#include "ZortCheckProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zort::test::Outcome;
using zort::test::zortCheck;

using zort::test::readAll;
using zort::test::TemporaryFolder;

// ZORT_SOURCE_DIR has to expand to a string literal, since these paths are built by joining
// adjacent literals at compile time.
const std::string examples = ZORT_SOURCE_DIR "/examples/";
const std::string fixtures = ZORT_SOURCE_DIR "/tests/fixtures/";
// The four example workbooks. In the tests below, the clean form and the template pass every
// check, the errors form fails four checks, and the unknown one is not recognised as any form.
const std::string clean = examples + "form-0606024-clean.xls";
const std::string errors = examples + "form-0606026-errors.xls";
const std::string templ = examples + "template-0606021.xlt";
const std::string unknown = examples + "unknown-0710001.xls";

// Placeholders in an expected report for the lines that carry the clock.
const std::string dateLine = "<date line>";
// expectLines finds these placeholders by exact value, so they must never equal a real report
// line. They stand where the report prints the run's date and time and its finishing time.
const std::string closingLine = "<closing line>";

// Builds one file's expected block: the "Файл: " line, the date placeholder, the given middle
// lines, and the closing placeholder. The three empty strings are what split yields for the blank
// lines after each block: a closing line followed by four line ends splits into itself and three
// empty strings.
std::vector<std::string> block(const std::string &path, std::vector<std::string> middle)
{
    std::vector<std::string> lines {"Файл: " + path, dateLine};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.insert(lines.end(), {closingLine, "", "", ""});
    return lines;
}

// Joins the blocks in the given order. That order must match the order in which the run prints the
// files, which for explicit paths is the argument order.
std::vector<std::string> report(std::vector<std::vector<std::string>> blocks)
{
    std::vector<std::string> lines;
    for (const auto &b : blocks)
        lines.insert(lines.end(), b.begin(), b.end());
    return lines;
}

// The middle of the block for a workbook that is not recognised. It has no captions and no "no
// errors" line, only the framed message between two rows of 66 asterisks.
const std::vector<std::string> notRecognised {
        std::string(66, '*'), "***      Ошибка №1: Неизвестный документ!!!      ***",
        std::string(66, '*')};

// A recognised form with no failed check prints its two caption lines and then the single
// no-errors sentence.
const std::vector<std::string> cleanBlock = block(
        clean, {"Форма № 24-РС «Сведения о выполненных работах»",
                "Наименование организации: ООО «Северный луч»", "Ошибки в документе не найдены."});

// The checks stand in the sheet in another order; the report lists them by their four ids,
// compared as numbers (rule 10 after rule 2).
const std::vector<std::string> errorsBlock = block(
        errors, {"Форма № 26-РС «Сведения о работах по договорам подряда»",
                 "Наименование организации: АО «Вологдастрой»",
                 "Раздел 1, графа 4: строка 01 должна быть равна сумме строк 02–04",
                 "Раздел 1, графа 3: строка 05 не может быть больше строки 01",
                 "Раздел 1: значения показателей не могут быть отрицательными",
                 "Раздел 2: численность женщин (строка 07) не может быть больше среднесписочной "
                 "численности (строка 06)"});

// The template's organisation caption is kept with its prefix and trailing space even though the
// name after it is empty.
const std::vector<std::string> templateBlock =
        block(templ, {"Форма № 21-РС «Сведения о ремонтно-строительных работах»",
                      "Наименование организации: ", "Ошибки в документе не найдены."});

// The unknown workbook's block still opens with its "Файл: " and date lines before the framed
// message.
const std::vector<std::string> unknownBlock = block(unknown, notRecognised);

// Cuts text at every occurrence of end and drops the terminators. A final piece with no terminator
// gets "<no line end>" appended, so a missing last line end fails any comparison. For example,
// "a\nb" gives {"a", "b<no line end>"}, "a\n" gives {"a"}, and empty text gives no lines at all.
std::vector<std::string> split(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Each pass takes the text between start and the next terminator, then moves start past that
    // terminator. With a two-byte end such as "\r\n", a lone CR or LF therefore stays inside a
    // line.
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    // This holds only when bytes remain after the last terminator.
    if (start != text.size())
        lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

// The size of a file; 0 when there is none.
std::uint64_t fileSize(const std::string &path)
{
    std::error_code error;
    // The error_code overload does not throw. A file not yet created reads as 0, which lets the
    // polling loops below call it before the child has opened its output.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// A new folder of count forms, hard links to the clean example named 0000.xls, 0001.xls...
bool makeFolderOfForms(const std::string &folder, int count)
{
    // create_directory returns false when the folder already exists, so the caller must name a new
    // folder.
    if (!std::filesystem::create_directory(folder))
        return false;
    for (int i = 0; i < count; ++i) {
        char name[16];
        // Makes names like "/0007.xls" for i = 7. Nine characters plus the terminator fit in 16
        // bytes for any count up to 10000.
        std::snprintf(name, sizeof name, "/%04d.xls", i);
        // Hard links cost no copying, but link fails when the temporary folder and the source tree
        // are on different file systems. The function then returns false, and the calling test
        // stops at its ASSERT.
        if (::link(clean.c_str(), (folder + name).c_str()) != 0)
            return false;
    }
    return true;
}

// Returns today's and yesterday's local dates as dd.mm.yyyy, the form the report prints. A run
// that printed its date just before midnight and is checked just after still matches.
std::vector<std::string> todayAsReported()
{
    // Either side of midnight, should the run cross it.
    const auto asReported = [](std::time_t at) {
        std::tm local {};
        ::localtime_r(&at, &local);
        char text[16];
        // "%d.%m.%Y" makes ten characters plus the terminator, which fits the 16-byte buffer.
        std::strftime(text, sizeof text, "%d.%m.%Y", &local);
        return std::string(text);
    };
    const std::time_t now = std::time(nullptr);
    return {asReported(now), asReported(now - 24 * 60 * 60)};
}

// Compares the report's lines with the expected ones; prefix is "Дата: " and "Проверка
// завершена: " in the report's encoding.
void expectLines(const std::vector<std::string> &actual, const std::vector<std::string> &expected,
                 const std::string &datePrefix, const std::string &closingPrefix,
                 std::string (*encode)(const std::string &))
{
    // ASSERT_EQ returns only from this helper. It has to come first, because the loop indexes
    // expected with actual's positions.
    ASSERT_EQ(actual.size(), expected.size());
    // Matches "dd.mm.yyyy", then three spaces, then hh:mm:ss with hours 00–23. Group 1 is the
    // date, which is compared with the dates from todayAsReported.
    const std::regex dateTime(R"((\d{2}\.\d{2}\.\d{4})   ([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    // The finishing time is hh:mm:ss followed by a full stop, with nothing after it.
    const std::regex finished(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.)");
    const std::vector<std::string> dates = todayAsReported();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const std::string &line = actual[i];
        if (expected[i] == dateLine) {
            std::smatch match;
            // Taking min of the two sizes makes a line shorter than the prefix yield an empty rest
            // instead of throwing out_of_range. The starts_with test then fails it.
            const std::string rest = line.substr(std::min(line.size(), datePrefix.size()));
            EXPECT_TRUE(line.starts_with(datePrefix) && std::regex_match(rest, match, dateTime)
                        && (match[1] == dates[0] || match[1] == dates[1]))
                    << "line " << i << ": " << line;
        } else if (expected[i] == closingLine) {
            const std::string rest = line.substr(std::min(line.size(), closingPrefix.size()));
            EXPECT_TRUE(line.starts_with(closingPrefix) && std::regex_match(rest, finished))
                    << "line " << i << ": " << line;
        } else {
            // Fixed lines are written in UTF-8 in this file and are put into the report's encoding
            // before the comparison.
            EXPECT_EQ(line, encode(expected[i])) << "line " << i;
        }
    }
}

// The encoder for terminal output: that output is compared as UTF-8, so the expected text passes
// through unchanged.
std::string asIs(const std::string &text)
{
    return text;
}

// UTF-8 to Windows-1251 for the characters the examples use; anything else fails the test.
std::string windows1251(const std::string &utf8)
{
    std::string out;
    // Decodes one UTF-8 character per pass. For example, the bytes D0 B0 give ((0xD0 & 0x1F) << 6)
    // | (0xB0 & 0x3F) = 0x430. The bytes E2 80 94 give (0x2 << 12) | (0x00 << 6) | 0x14 = 0x2014.
    for (std::size_t i = 0; i < utf8.size();) {
        // The examples' texts are valid UTF-8 of at most three bytes a character.
        const auto byte = [&](std::size_t k) {
            return char32_t(static_cast<unsigned char>(utf8[k]));
        };
        char32_t u = byte(i);
        // Any lead byte from 0xE0 up is taken as a three-byte sequence, which follows from the
        // rule above that the texts have no longer characters.
        if (u >= 0xE0) {
            u = ((u & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
            i += 3;
        } else if (u >= 0xC0) {
            u = ((u & 0x1F) << 6) | (byte(i + 1) & 0x3F);
            i += 2;
        } else {
            ++i;
        }
        // Bytes below 0x80 pass through unchanged. The range U+0410..U+044F maps linearly onto
        // 0xC0..0xFF, so 0x430 becomes 0xC0 + 0x20 = 0xE0. Each other listed code point has its
        // own single byte. An unlisted one records a failure, adds nothing to the output, and
        // decoding goes on.
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x044F)
            out += char(0xC0 + (u - 0x0410));
        else if (u == 0x0401)
            out += char(0xA8);
        else if (u == 0x0451)
            out += char(0xB8);
        else if (u == 0x2116)
            out += char(0xB9);
        else if (u == 0x00AB)
            out += char(0xAB);
        else if (u == 0x00BB)
            out += char(0xBB);
        else if (u == 0x2013)
            out += char(0x96);
        else if (u == 0x2014)
            out += char(0x97);
        else
            ADD_FAILURE() << "no Windows-1251 byte in this test for U+" << std::hex << int(u);
    }
    return out;
}

void expectTerminalReport(const std::string &text, const std::vector<std::string> &expected)
{
    // Terminal output must use bare LF line ends. A CR here would mean the report file's CRLF ends
    // leaked into standard output.
    EXPECT_EQ(text.find('\r'), std::string::npos) << "a CR reached the terminal";
    // The prefixes are given in UTF-8 and the encoder is asIs, because the printed report is
    // UTF-8.
    expectLines(split(text, "\n"), expected, "Дата: ", "Проверка завершена: ", asIs);
}

TEST(ZortCheck, PrintsTheReportOfTheExamplesInTheirOrder)
{
    // The run prints one block per path, in argument order, whatever each path's outcome.
    const Outcome run = zortCheck({clean, errors, templ, unknown});
    // Status 1 covers both a failed check and an unrecognised form. Neither writes anything to
    // standard error.
    EXPECT_EQ(run.status, 1) << "a check failed and a form was not recognised";
    EXPECT_EQ(run.err, "");
    expectTerminalReport(run.out, report({cleanBlock, errorsBlock, templateBlock, unknownBlock}));
}

TEST(ZortCheck, WritesTheReportFileInWindows1251WithCrLf)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    // The Cyrillic file name checks that a report path which is not ASCII is opened as given.
    const std::string reportFile = dir.filePath("Отчёт.txt");
    // The file is filled first so the test can show that a run truncates the report instead of
    // appending to it.
    ASSERT_TRUE(zort::test::writeAll(reportFile, "an earlier run's text, to be replaced\r\n"));

    const Outcome run = zortCheck({"--report", reportFile, errors, unknown});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "the report goes to the file only";
    EXPECT_EQ(run.err, "");
    const std::string bytes = readAll(reportFile);
    EXPECT_EQ(bytes.find("earlier"), std::string::npos) << "the file starts afresh";
    // After splitting on CRLF, any CR or LF left inside a line was a bare line end.
    const std::vector<std::string> lines = split(bytes, "\r\n");
    for (const std::string &line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF: " << line;
    // The prefixes and every fixed line are converted to Windows-1251, because the file holds that
    // encoding and not UTF-8.
    expectLines(lines, report({errorsBlock, unknownBlock}), windows1251("Дата: "),
                windows1251("Проверка завершена: "), windows1251);
}

TEST(ZortCheck, FolderStandsForItsWorkbooksInNameOrder)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder = dir.path();
    ASSERT_TRUE(std::filesystem::create_directory(folder / "sub"));
    // All six files are copies of the clean form, so only their names decide what is checked. The
    // expected list shows that only top-level .xls and .xlt names are taken, in any letter case,
    // and that sub, the .txt file and the .xlsx file are skipped.
    for (const char *name : {"b.XLS", "a.xlt", "C.xls", "sub/d.xls", "notes.txt", "e.xlsx"})
        ASSERT_TRUE(std::filesystem::copy_file(clean, folder / name)) << name;

    const Outcome run = zortCheck({folder.string()});
    EXPECT_EQ(run.status, 0) << "every form recognised, no check failed";
    EXPECT_EQ(run.err, "");
    std::vector<std::string> files;
    for (const std::string &line : split(run.out, "\n")) {
        if (line.starts_with("Файл: "))
            files.push_back(line);
    }
    const std::string base = "Файл: " + folder.string();
    // "C.xls" comes after "b.XLS", although "C" sorts before "a" in byte order, so the expected
    // name order ignores letter case.
    EXPECT_EQ(files,
              (std::vector<std::string> {base + "/a.xlt", base + "/b.XLS", base + "/C.xls"}));
}

TEST(ZortCheck, JsonListsEachEntryWithItsFailedChecks)
{
    // The missing file is passed as a relative path but expected as an absolute one, resolved
    // against the test's current folder.
    const std::string missing = (std::filesystem::current_path() / "no-such-form.xls").string();
    // A missing file does not end the run: it becomes an entry with code "0" and recognised false,
    // and the status is 1, not 2.
    const Outcome run = zortCheck({"--json", errors, unknown, "no-such-form.xls", templ});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    // The check ids come as strings, and failed checks are listed in numeric id order: rule "10"
    // follows rule "2", which plain string order would put first.
    const nlohmann::json expected = nlohmann::json::parse(R"json({"entries": [
        {"path": ")json" + errors + R"json(", "code": "0606026", "recognised": true,
         "captions": ["Форма № 26-РС «Сведения о работах по договорам подряда»",
                      "Наименование организации: АО «Вологдастрой»"],
         "failedChecks": [
            {"ID_Form": "1", "ID_Section": "1", "ID_Rule": "1", "ID_Check": "2",
             "Name": "Раздел 1, графа 4: строка 01 должна быть равна сумме строк 02–04"},
            {"ID_Form": "1", "ID_Section": "1", "ID_Rule": "2", "ID_Check": "1",
             "Name": "Раздел 1, графа 3: строка 05 не может быть больше строки 01"},
            {"ID_Form": "1", "ID_Section": "1", "ID_Rule": "10", "ID_Check": "1",
             "Name": "Раздел 1: значения показателей не могут быть отрицательными"},
            {"ID_Form": "1", "ID_Section": "2", "ID_Rule": "1", "ID_Check": "1",
             "Name": "Раздел 2: численность женщин (строка 07) не может быть больше среднесписочной численности (строка 06)"}]},
        {"path": ")json" + unknown + R"json(", "code": "0", "recognised": false,
         "captions": [], "failedChecks": []},
        {"path": ")json" + missing + R"json(", "code": "0", "recognised": false,
         "captions": [], "failedChecks": []},
        {"path": ")json" + templ + R"json(", "code": "0606021", "recognised": true,
         "captions": ["Форма № 21-РС «Сведения о ремонтно-строительных работах»",
                      "Наименование организации: "],
         "failedChecks": []}]})json");
    nlohmann::json actual;
    // The parse throws on anything that is not JSON, such as a report printed as text. The ASSERT
    // stops the test before actual is compared.
    ASSERT_NO_THROW(actual = nlohmann::json::parse(run.out)) << run.out;
    // nlohmann::json compares objects by key and value, so the order of keys in the output does
    // not matter, but the order of array entries does.
    EXPECT_EQ(actual, expected) << actual.dump(2);
}

// A run that ends in an error keeps what it wrote, says why on standard error, and checks
// nothing after it.
TEST(ZortCheck, RunEndedByAnErrorKeepsTheBlocksBeforeIt)
{
    // This fixture lacks the named table T_Check. The run reaches it after the clean form and ends
    // there with status 2.
    const std::string noChecks = fixtures + "lo-no-checks.xls";
    const Outcome run = zortCheck({clean, noChecks, errors});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "В книге \"" + noChecks + "\" нет таблицы \"T_Check\"\n");
    // The unfinished block has its file, date and two caption lines but no closing line and no
    // blank lines. Nothing for the errors form follows it.
    const std::vector<std::string> partial {"Файл: " + noChecks, dateLine, "Форма № 20-РС",
                                            "Наименование организации: ООО «Ромашка»"};
    std::vector<std::string> expected = cleanBlock;
    expected.insert(expected.end(), partial.begin(), partial.end());
    expectTerminalReport(run.out, expected);
}

// One command line with the exact status and standard error it must produce.
struct StatusCase
{
    // Also used as the generated test name, so it must consist only of letters, digits and
    // underscores.
    const char *what;
    std::vector<std::string> arguments;
    int status;
    std::string err; // standard error, exactly

    // GoogleTest calls PrintTo to name the parameter in failure messages, instead of dumping the
    // struct's bytes.
    friend void PrintTo(const StatusCase &c, std::ostream *os) { *os << c.what; }
};

class ZortCheckStatus : public testing::TestWithParam<StatusCase>
{
};

TEST_P(ZortCheckStatus, ExitsWith)
{
    const StatusCase &c = GetParam();
    const Outcome run = zortCheck(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err, c.err);
}

// Appended to every command-line error message. The messages carry no line end of their own, so
// this starts with one.
const char *const usage = "\nСправка: zort-check --help\n";

// The statuses: 0 when every form is recognised and passes, 1 for failed checks, unrecognised
// forms and missing files, 2 when the run cannot go on, and 64 for mistakes on the command line.
// Each case lists exact standard error.
INSTANTIATE_TEST_SUITE_P(
        Cases, ZortCheckStatus,
        testing::Values(
                StatusCase {"clean", {clean, templ}, 0, ""},
                StatusCase {"failedChecks", {clean, errors}, 1, ""},
                StatusCase {"notRecognised", {clean, unknown}, 1, ""},
                StatusCase {"missingFile", {examples + "no-such-form.xls"}, 1, ""},
                StatusCase {"reportFolderMissing",
                            {"--report", examples + "no-such-folder/Errors.txt", clean},
                            2,
                            "Invalid filename.\n"},
                StatusCase {"noPath",
                            {},
                            64,
                            std::string("zort-check: Не указано ни одной книги или папки.")
                                    + usage},
                StatusCase {"emptyPath",
                            {clean, ""},
                            64,
                            std::string("zort-check: Указан пустой путь.") + usage},
                StatusCase {"unknownOption",
                            {"--frobnicate", clean},
                            64,
                            std::string("zort-check: Неизвестный параметр «--frobnicate».")
                                    + usage},
                StatusCase {"reportEmptyAfterEquals",
                            {"--report=", clean},
                            64,
                            std::string("zort-check: После «--report» нужно имя файла.") + usage},
                StatusCase {"reportTwice",
                            {"--report", "a.txt", "--report=b.txt", clean},
                            64,
                            std::string("zort-check: Параметр «--report» указан больше одного "
                                        "раза.")
                                    + usage},
                StatusCase {"flagWithValue",
                            {"--json=yes", clean},
                            64,
                            std::string("zort-check: Параметр «--json» не принимает значения.")
                                    + usage},
                StatusCase {"dumpWithPath",
                            {"--dump", clean, templ},
                            64,
                            std::string("zort-check: С «--dump» указывается один ФАЙЛ и ничего "
                                        "больше.")
                                    + usage},
                StatusCase {"reportWithoutFile",
                            {clean, "--report"},
                            64,
                            std::string("zort-check: После «--report» нужно имя файла.") + usage}),
        [](const testing::TestParamInfo<StatusCase> &info) { return info.param.what; });

TEST(ZortCheck, EmptyFolderLeavesNothingToCheck)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string reportFile = dir.filePath("Errors.txt");
    // The empty folder is the only path, so the run ends with status 2 before anything is checked.
    const Outcome run = zortCheck({"--report", reportFile, dir.path().string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Выберите документ для проверки.\n");
    // The report file is not even created, so an earlier report of that name would be kept.
    EXPECT_FALSE(std::filesystem::exists(reportFile))
            << "nothing was checked, so nothing is written";
}

TEST(ZortCheck, ReportNeverOverwritesAWorkbookItChecks)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string workbook = dir.filePath("form.xls");
    ASSERT_TRUE(std::filesystem::copy_file(clean, workbook));
    const std::string before = readAll(workbook);
    // Other names of the same file: a hard link (the path compares unequal even made
    // canonical), a symbolic link, a path through "..".
    const std::string hardLink = dir.filePath("Errors.txt");
    ASSERT_EQ(::link(workbook.c_str(), hardLink.c_str()), 0);
    const std::string symbolicLink = dir.filePath("report.txt");
    ASSERT_EQ(::symlink(workbook.c_str(), symbolicLink.c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(dir.path() / "sub"));

    // Each pair is a report path and the paths to check, and every pair names the workbook twice
    // in some way. The last case reverses the roles: the workbook itself is the report and is
    // checked through its hard link.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases {
            {hardLink, {workbook}},
            {hardLink, {dir.path().string()}}, // the workbook found in its folder
            {symbolicLink, {clean, workbook}},
            {dir.filePath("sub/../form.xls"), {workbook}},
            {workbook, {hardLink}},
    };
    for (const auto &[reportFile, paths] : cases) {
        std::vector<std::string> arguments {"--report", reportFile};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const Outcome run = zortCheck(arguments);
        // Each pair must be refused as a usage error before anything is written, leaving standard
        // output empty and the workbook's bytes as they were.
        EXPECT_EQ(run.status, 64) << reportFile;
        EXPECT_NE(run.err.find("одна из проверяемых книг"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(readAll(workbook), before) << reportFile;
    }
}

TEST(ZortCheck, HelpSaysWhereTheWindowsReportGoes)
{
    const Outcome run = zortCheck({"--help"});
    EXPECT_EQ(run.status, 0);
    // The help must name the default report file and say that it lies in the user's data folder.
    EXPECT_NE(run.out.find("Errors.txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("папку данных пользователя"), std::string::npos) << run.out;
    for (const char *option : {"--report", "--json", "--dump"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // The version line must start with the program name and a space.
    const Outcome version = zortCheck({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("zort-check ")) << version.out;
}

void copyBytes(const std::string &from, const std::string &to)
{
    // Both streams are binary, so no byte of the workbook is changed in the copy.
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    // ASSERT returns only from this helper. The failure is still recorded, and the caller goes on.
    ASSERT_TRUE(in && out) << to;
}

// A name whose bytes are not UTF-8 (Windows-1251 names unpacked from an archive) is listed in its
// folder, checked as the very file it is, and named in the report by its own bytes.
TEST(ZortCheck, FileNamesThatAreNotUtf8AreCheckedAndReportedAsTheirBytes)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.filePath("forms");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // "Форма.xls" in Windows-1251; then 0x98 (unassigned in Windows-1251) and a broken UTF-8
    // sequence.
    const std::string windows1251Name = folder + "/\xD4\xEE\xF0\xEC\xE0.xls";
    // The second name mixes one ASCII letter with bytes that neither encoding reads cleanly.
    const std::string brokenName = folder + "/x\x98\xC3(.xlt";
    copyBytes(clean, windows1251Name);
    copyBytes(templ, brokenName);
    const std::string reportFile = dir.filePath("Errors.txt");

    // The report file is Windows-1251, so the prefix searched for has to be in that encoding too.
    const std::string fileLine = windows1251("Файл: ");
    struct Run
    {
        std::vector<std::string> arguments;
        std::vector<std::string> files; // the "Файл: " lines, in order
    };
    // In the first run the folder is listed by byte order of the names. In the second the files
    // come in the order given on the command line.
    const Run runs[] = {
            // The folder in name order: 0x78 "x" before 0xD4.
            {{"--report", reportFile, folder}, {brokenName, windows1251Name}},
            {{"--report", reportFile, windows1251Name, brokenName}, {windows1251Name, brokenName}},
    };
    for (const Run &r : runs) {
        const Outcome run = zortCheck(r.arguments);
        EXPECT_EQ(run.status, 0) << "both recognised, no check failed: " << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> files;
        // The report is read again after each run. Each run starts the file afresh, so the lines
        // belong to that run alone.
        std::vector<std::string> lines = split(readAll(reportFile), "\r\n");
        for (const std::string &line : lines) {
            if (line.starts_with(fileLine))
                files.push_back(line.substr(fileLine.size()));
        }
        EXPECT_EQ(files, r.files) << r.arguments.back();
        // The clean form's caption in the report shows the file was read and recognised, not
        // merely listed.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            windows1251("Форма № 24-РС «Сведения о выполненных работах»")),
                  lines.end());
    }

    // Printed and in JSON, the name reads as Windows-1251, as the report's text does.
    const Outcome printed = zortCheck({windows1251Name});
    EXPECT_EQ(printed.status, 0) << printed.err;
    // Printed to the terminal, the name's bytes appear as their Windows-1251 reading converted to
    // UTF-8, not as raw bytes.
    EXPECT_NE(printed.out.find("Файл: " + folder + "/Форма.xls\n"), std::string::npos)
            << printed.out;
    const Outcome json = zortCheck({"--json", folder});
    EXPECT_EQ(json.status, 0) << json.err;
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(json.out)) << json.out;
    // Both files of the folder are listed, in the same byte order as in the report.
    ASSERT_EQ(parsed["entries"].size(), 2u);
    // 0x98 reads as U+0098, as Windows reads it.
    EXPECT_EQ(parsed["entries"][0]["path"], folder + "/x\u0098\u0413(.xlt");
    EXPECT_EQ(parsed["entries"][1]["path"], folder + "/Форма.xls");
    // The form code proves that the entry named through Windows-1251 was read from the right file.
    EXPECT_EQ(parsed["entries"][1]["code"], "0606024");
}

// Another program holding the report (an flock, or a record lock by fcntl or lockf): the run
// ends at its first block with "I/O error 32" and the file is left as it was.
TEST(ZortCheck, AReportLockedByAnotherProgramIsLeftAlone)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string reportFile = dir.filePath("Errors.txt");
    for (const char *kind : {"flock", "lockf"}) {
        // Rewritten on each pass, so every lock kind starts from the same known content.
        ASSERT_TRUE(zort::test::writeAll(reportFile, "another program's text\r\n"));
        // Opened for writing without truncation. lockf needs a descriptor open for writing, and
        // the content must stay as written.
        const int fd = ::open(reportFile.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // flock locks the whole file. lockf with length 0 locks from the current offset, here the
        // start, to any future end.
        ASSERT_EQ(std::string(kind) == "flock" ? ::flock(fd, LOCK_EX) : ::lockf(fd, F_LOCK, 0), 0);
        const Outcome run = zortCheck({"--report", reportFile, clean, errors});
        EXPECT_EQ(run.status, 2) << kind;
        EXPECT_EQ(run.err, "I/O error 32.\n") << kind;
        // Unchanged bytes show that the run tested the lock before truncating the file.
        EXPECT_EQ(readAll(reportFile), "another program's text\r\n") << kind;
        ::close(fd);
    }
}

// A pipe or a device named as the report is refused at once; nothing waits for a reader.
TEST(ZortCheck, AReportThatIsNoFileFailsAtOnce)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A FIFO, a character device and a folder each fail with the same message. Opening a FIFO for
    // writing would block until a reader opened it, so a run that did that would hang here.
    for (const std::string &reportFile : {fifo, std::string("/dev/null"), dir.path().string()}) {
        const Outcome run = zortCheck({"--report", reportFile, clean});
        EXPECT_EQ(run.status, 2) << reportFile;
        EXPECT_EQ(run.err, "File access denied.\n") << reportFile;
        EXPECT_EQ(run.out, "");
    }
}

// Two zort-check on one report: the one started while the other is between its blocks gets
// "I/O error 32" and writes nothing; the first ends with exactly its own blocks.
TEST(ZortCheck, TwoRunsOnOneReportDoNotMix)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string forms = dir.filePath("forms");
    // 400 forms keep the first run going long enough for the second to start while it still holds
    // the report.
    const int formCount = 400;
    ASSERT_TRUE(makeFolderOfForms(forms, formCount));
    const std::string reportFile = dir.filePath("Errors.txt");
    // The first run goes on in the background, with its standard output and error sent to files in
    // the temporary folder.
    const pid_t first = zort::test::startChild(ZORT_CHECK_EXE, {"--report", reportFile, forms},
                                               dir.filePath("stdout"), dir.filePath("stderr"));
    ASSERT_GT(first, 0);
    // Once the first block is there, the run holds the report.
    int firstStatus = 0;
    bool firstEnded = false;
    // The child is reaped at most once. After waitpid has collected it, its pid must not be waited
    // on again, so firstEnded remembers that.
    const auto stillRunning = [&] {
        if (!firstEnded)
            firstEnded = ::waitpid(first, &firstStatus, WNOHANG) == first;
        return !firstEnded;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Waits until the first block has reached the report, the first run has ended, or 30 seconds
    // have passed.
    while (fileSize(reportFile) == 0 && stillRunning()
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The second run is synchronous. If the first is still running after it, the second ran whole
    // while the first held the report.
    const Outcome second = zortCheck({"--report", reportFile, errors});
    const bool overlapped = stillRunning();
    if (!firstEnded) {
        // A blocking wait collects the first run's status and leaves no zombie process.
        ASSERT_EQ(::waitpid(first, &firstStatus, 0), first);
    }
    EXPECT_EQ(zort::test::statusOf(firstStatus), 0) << readAll(dir.filePath("stderr"));
    // The overlap depends on timing. Without it there is nothing to test, so the case is skipped
    // rather than failed.
    if (!overlapped)
        GTEST_SKIP() << "the first run ended before the second started";
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "I/O error 32.\n");
    const std::string report = readAll(reportFile);
    const std::string fileLine = windows1251("Файл: ");
    std::size_t blocks = 0;
    // Each match moves the search one byte on, so every "Файл: " line is counted once.
    for (std::size_t at = 0; (at = report.find(fileLine, at)) != std::string::npos; ++at)
        ++blocks;
    // Exactly 400 blocks means the refused second run neither added nor broke any of the first
    // run's blocks.
    EXPECT_EQ(blocks, std::size_t(formCount));
    EXPECT_EQ(report.find(errors), std::string::npos);
}

// A run killed half-way leaves no file anywhere: the printed report (and the report behind the
// JSON) goes straight to standard output, never through a temporary file, so nothing is left
// in the temporary folder or the working folder to clean up.
TEST(ZortCheck, AKilledRunLeavesNoTemporaryFile)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const std::string forms = dir.filePath("forms");
    ASSERT_TRUE(makeFolderOfForms(forms, 400));
    const std::string temporary = dir.filePath("tmp");
    const std::string working = dir.filePath("work");
    ASSERT_TRUE(std::filesystem::create_directory(temporary));
    ASSERT_TRUE(std::filesystem::create_directory(working));
    // TMPDIR and TEMP both point at the temporary folder, and the run is given working as its
    // working folder. Anything the child left in either folder shows up below.
    const zort::test::ChildSetting setting {{{"TMPDIR", temporary}, {"TEMP", temporary}}, working};
    const std::string out = dir.filePath("stdout");
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string> {forms}, std::vector<std::string> {"--json", forms}}) {
        SCOPED_TRACE(arguments.front());
        const pid_t run = zort::test::startChild(ZORT_CHECK_EXE, arguments, out,
                                                 dir.filePath("stderr"), setting);
        ASSERT_GT(run, 0);
        // Killed once it has printed something: well into the run, far from its end.
        int status = 0;
        bool ended = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // ended is set only when waitpid has reaped the child. The loop also stops once the output
        // file grows or 30 seconds pass.
        while (fileSize(out) == 0 && !(ended = ::waitpid(run, &status, WNOHANG) == run)
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // If the run ended on its own, there is nothing to kill and its status is already
        // collected.
        if (!ended) {
            ::kill(run, SIGKILL);
            ASSERT_EQ(::waitpid(run, &status, 0), run);
        }
        EXPECT_EQ(zort::test::statusOf(status), 1000 + SIGKILL) << "the run ended before the kill";
        // A killed process removes nothing on its way out, so empty folders mean no temporary file
        // was ever made in them.
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "left in the temporary folder";
        EXPECT_TRUE(std::filesystem::is_empty(working)) << "left in the working folder";
    }
}

// A form whose many failed checks all name one long shared text: the report runs to tens of
// megabytes, and printing it (line by line as it is made) costs no more memory than writing it
// to a file. Peak memory is read from the finished child's resource usage.
TEST(ZortCheck, ALargeReportIsWrittenAndPrintedInBoundedMemory)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    // 1500 failed checks, each naming a text of 32767 characters. At least 32769 bytes per line
    // with CRLF gives 1500 × 32769 = 49,153,500 bytes, about 46 MiB.
    const int checks = 1500;
    const std::string longText(32767, 'x');
    zort::test::WorkbookBuilder book;
    auto &title = book.addSheet("Титульный");
    // The title range holds P_OKUD with the value 0606024, the code in the clean example's file
    // name. Data_Adr covers that header and row, rows 0–1 and columns 0–2.
    title.setText(0, 0, "ID_Element").setText(0, 1, "Name").setText(0, 2, "Val");
    title.setText(1, 0, "P_OKUD").setText(1, 1, "").setText(1, 2, "0606024");
    book.addName("Data_Adr", 0, {.firstRow = 0, .lastRow = 1, .firstColumn = 0, .lastColumn = 2});
    auto &sheet = book.addSheet("Контроль");
    const char *header[] = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name", "Result"};
    for (std::uint16_t c = 0; c < 6; ++c)
        sheet.setText(0, c, header[c]);
    for (std::uint16_t row = 1; row <= checks; ++row) {
        for (std::uint16_t c = 0; c < 4; ++c)
            sheet.setNumber(row, c, c == 3 ? row : 1);
        sheet.setText(row, 4, longText).setNumber(row, 5, 1);
    }
    // The T_Check range covers the header row plus all 1500 check rows, columns 0–5.
    book.addName("T_Check", 1,
                 {.firstRow = 0, .lastRow = checks, .firstColumn = 0, .lastColumn = 5});
    const std::string workbook = dir.filePath("bomb.xls");
    book.writeFile(workbook);
    const std::string reportFile = dir.filePath("Errors.txt");
    // A lower bound only: the report also has the file, date, caption and closing lines.
    const auto reportSize = std::uint64_t(checks) * (longText.size() + 2);

    struct Case
    {
        const char *what;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
            {"--report", {"--report", reportFile, workbook}},
            {"printed", {workbook}},
    };
    std::vector<long> peakMiB;
    for (const Case &c : cases) {
        // The child is forked and exec'd directly so that wait4 can return this child's own
        // resource usage.
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 1);
            std::vector<char *> argv {const_cast<char *>(ZORT_CHECK_EXE)};
            for (const std::string &argument : c.arguments)
                argv.push_back(const_cast<char *>(argument.c_str()));
            argv.push_back(nullptr);
            ::alarm(120);
            ::execv(ZORT_CHECK_EXE, argv.data());
            // Reached only if execv failed. _Exit skips the test process's atexit handlers and
            // stdio flushing in the forked copy.
            std::_Exit(127);
        }
        int status = 0;
        rusage usage {};
        ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what << ": the checks failed";
        // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB.
        peakMiB.push_back(usage.ru_maxrss / 1024);
        RecordProperty(std::string("peak_MiB_") + (c.what[0] == '-' ? "report" : "printed"),
                       int(peakMiB.back()));
        if (c.arguments.front() == "--report") {
            EXPECT_GT(fileSize(reportFile), reportSize) << "every failed check reached the report";
        }
    }
    ASSERT_EQ(peakMiB.size(), 2u);
    // The sanitizers' quarantine keeps freed memory resident: peaks say nothing under them.
    if (zort::test::kSanitized)
        return;
    // Reading the report whole would take its size again, and its UTF-8 text on top.
    EXPECT_LT(peakMiB[1], peakMiB[0] + 16) << "report " << reportSize / (1024 * 1024)
                                           << " MiB, written with " << peakMiB[0] << " MiB at peak";
}

} // namespace

// What zort-check prints must reach its destination: standard output on a full disk or past the
// file-size limit is a failed run with a message, never a success or a death by signal.
TEST(ZortCheck, OutputThatCannotBeWrittenFailsTheRun)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> arguments;
        bool sizeLimit; // else a full disk
        const char *error;
    };
    const Case cases[] = {
            {"report on a full disk", {clean}, false, "I/O error 28"},
            {"json on a full disk", {"--json", clean}, false, "I/O error 28"},
            {"dump on a full disk", {"--dump", errors}, false, "I/O error 28"},
            {"help on a full disk", {"--help"}, false, "I/O error 28"},
            {"dump past the size limit", {"--dump", errors}, true, "I/O error 27"},
            {"json past the size limit", {"--json", clean}, true, "I/O error 27"},
    };
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        // $0 names where the output goes; the size limit is set before zort-check starts.
        const std::string script =
                c.sizeLimit ? "ulimit -f 0; exec \"$@\" > \"$0\"" : "exec \"$@\" > \"$0\"";
        // Every write to /dev/full fails with ENOSPC (error 28 on Linux). A write past the
        // file-size limit fails with EFBIG (27) once SIGXFSZ is not allowed to kill the process.
        const std::string output = c.sizeLimit ? dir.filePath("out") : "/dev/full";
        std::vector<std::string> arguments {"-c", script, output, ZORT_CHECK_EXE};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome run = zort::test::runChild("/bin/sh", arguments);
        // Status 2 is required, so neither a run that ignored the failed write nor one ended by a
        // signal passes.
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << c.what << ": " << run.err;
    }
}
