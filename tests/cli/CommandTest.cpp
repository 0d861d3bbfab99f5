// zort-check's logic in-process: the command line, the entry list, the terminal's text and the
// JSON writer.
#include "CheckCommand.h"
#include "CheckRun.h"
#include "CheckerMain.h"
#include "CommandLine.h"
#include "EntryList.h"
#include "ExitStatus.h"
#include "JsonReport.h"
#include "Platform.h"
#include "ReportBlock.h"
#include "ReportIoError.h"
#include "TerminalSink.h"
#include "Utf8Text.h"
#include "ZortCheckProcess.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zort::cli::CommandLine;
using zort::test::TemporaryFolder;
using Action = CommandLine::Action;
namespace fs = std::filesystem;

// One row of the parsing table: the arguments after the program name and what parseCommandLine
// should return. The defaulted fields let short rows leave out those that do not apply.
struct ParseCase
{
    const char *what;
    std::vector<std::string> arguments; // after the program's name
    Action action;
    std::vector<std::string> paths = {}; // for Check
    std::string reportFile = "";
    bool json = false;
    std::string dumpFile = "";
    std::string error = ""; // for UsageError
};

class ParseCommandLine : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseCommandLine, Reads)
{
    const ParseCase &c = GetParam();
    // parseCommandLine takes the full argument list with the program name first, so each case's
    // arguments are put after it.
    std::vector<std::string> arguments {"zort-check"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const CommandLine line = zort::cli::parseCommandLine(arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    // For Help, Version and UsageError only the action and the message are compared. Paths and
    // options are checked only for Check and Dump.
    if (c.action != Action::Check && c.action != Action::Dump)
        return;
    std::vector<std::string> paths;
    // Paths are compared as text from pathText, so a name's raw bytes, as in the Windows-1251
    // case, must come back unchanged.
    for (const fs::path &path : line.paths)
        paths.push_back(zort::platform::pathText(path));
    EXPECT_EQ(paths, c.paths);
    EXPECT_EQ(zort::platform::pathText(line.reportFile), c.reportFile);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(zort::platform::pathText(line.dumpFile), c.dumpFile);
}

// The cases fix precedence: an error before -h still wins, --help wins over an earlier -v, and
// --version wins over the --report after it. "--" ends the options, so later dashes are paths, and
// a lone "-" is itself a path. Each case is named by its what field.
INSTANTIATE_TEST_SUITE_P(
        Cases, ParseCommandLine,
        testing::Values(ParseCase {"paths", {"a.xls", "b"}, Action::Check, {"a.xls", "b"}},
                        ParseCase {"reportSpaced",
                                   {"--report", "r.txt", "a.xls"},
                                   Action::Check,
                                   {"a.xls"},
                                   "r.txt"},
                        ParseCase {"reportEquals",
                                   {"a.xls", "--report=r=1.txt", "--json"},
                                   Action::Check,
                                   {"a.xls"},
                                   "r=1.txt",
                                   true},
                        ParseCase {"dashIsAPath", {"-"}, Action::Check, {"-"}},
                        ParseCase {"dashesEndOptions",
                                   {"--", "--json", "-v"},
                                   Action::Check,
                                   {"--json", "-v"}},
                        // A name's bytes that are not UTF-8 (Windows-1251 "Форма") are kept.
                        ParseCase {"bytesKept",
                                   {"\xD4\xEE\xF0\xEC\xE0.xls"},
                                   Action::Check,
                                   {"\xD4\xEE\xF0\xEC\xE0.xls"}},
                        ParseCase {"dump", {"--dump=f.xls"}, Action::Dump, {}, "", false, "f.xls"},
                        ParseCase {"errorBeforeHelp",
                                   {"--frob=1", "-h"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Параметр «--frob» не принимает значения."},
                        ParseCase {"help", {"a.xls", "-?"}, Action::Help},
                        ParseCase {"helpBeforeVersion", {"-v", "--help"}, Action::Help},
                        ParseCase {"version", {"--version", "--report", "x"}, Action::Version},
                        ParseCase {"noPath",
                                   {"--json"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Не указано ни одной книги или папки."},
                        ParseCase {"emptyPath",
                                   {"a.xls", ""},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Указан пустой путь."},
                        ParseCase {"unknown",
                                   {"-x", "a.xls"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Неизвестный параметр «-x»."},
                        ParseCase {"unknownWithValue",
                                   {"--frob=1"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Параметр «--frob» не принимает значения."},
                        ParseCase {"reportWithoutFile",
                                   {"a.xls", "--report"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "После «--report» нужно имя файла."},
                        ParseCase {"dumpEmpty",
                                   {"--dump="},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "После «--dump» нужно имя файла."},
                        ParseCase {"reportTwice",
                                   {"--report=a", "--report=b", "x.xls"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "Параметр «--report» указан больше одного раза."},
                        ParseCase {"dumpAndJson",
                                   {"--dump", "f.xls", "--json"},
                                   Action::UsageError,
                                   {},
                                   "",
                                   false,
                                   "",
                                   "С «--dump» указывается один ФАЙЛ и ничего больше."}),
        [](const testing::TestParamInfo<ParseCase> &info) { return info.param.what; });

// The help's lines fit a terminal of 80 columns, counted in characters, not bytes: Russian
// text takes two bytes a letter.
TEST(CommandLineHelp, LinesFitEightyColumnsOfCharacters)
{
    const CommandLine line = zort::cli::parseCommandLine({"zort-check", "--help"});
    // Help must be the chosen action; otherwise helpText is not filled in to be measured.
    ASSERT_EQ(line.action, Action::Help);
    std::istringstream lines(line.helpText);
    std::size_t longest = 0;
    for (std::string text; std::getline(lines, text);) {
        // Only a path too long for any line may stand out.
        if (text.find("Errors.txt") == std::string::npos)
            longest = std::max(longest, zort::cli::characterCount(text));
    }
    // The upper bound leaves column 80 unused. The lower bound shows the lines really are filled
    // close to that width.
    EXPECT_LE(longest, 79u);
    EXPECT_GT(longest, 70u) << "a byte count would break the lines far too early";
    // The help text must contain the exit-code line for code 0.
    EXPECT_NE(line.helpText.find("Код завершения: 0"), std::string::npos);
}

TEST(CommandLineHelp, WrapsWordsAndKeepsParagraphs)
{
    const std::string word(10, 'w');
    const std::string cyrillic = "Ж" + std::string(8, 'x'); // nine characters, ten bytes
    std::string eight;
    for (int i = 0; i < 8; ++i)
        eight += (i ? " " : "") + cyrillic;
    // 8 × 9 + 7 = 79 characters: one line; two paragraphs with an empty line between.
    EXPECT_EQ(zort::cli::wrapped(eight + "\n\n" + eight + " " + word),
              eight + "\n\n" + eight + "\n" + word);
    // With the indent "  ", the double space inside the text collapses to one and the result
    // starts with the indent.
    EXPECT_EQ(zort::cli::wrapped("a  b", "  "), "  a b");
    // A word longer than a line is not split: it keeps its own line and the next word goes below
    // it.
    EXPECT_EQ(zort::cli::wrapped(std::string(100, 'p') + " q"), std::string(100, 'p') + "\nq");
}

TEST(NameOrder, IgnoresCaseOfLatinAndCyrillicLetters)
{
    // "ё" comes after "я", as its code does.
    const std::vector<std::string> ordered {"a.xls",  "B.xls", "b.xls", "c.xls", "Ж.xls", "ж1.xls",
                                            "Ж2.xls", "Я.xls", "я.xls", "Ё.xls", "ё.xls"};
    // Every ordered pair is tried, so the list must form a strict order. nameOrder is true exactly
    // when the first name is listed earlier and false for a name against itself. Names differing
    // only in case, such as "B.xls" and "b.xls", are still ordered, with the uppercase one first.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(zort::cli::nameOrder(ordered[i], ordered[j]), i < j)
                    << ordered[i] << " / " << ordered[j];
    }
}

TEST(EntryList, FolderStandsForItsFormsInNameOrderAndPathsAreMadeAbsolute)
{
    TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path folder = dir.path() / "forms";
    // A subfolder named like a workbook, sub.xls, must be left out of the folder's entries.
    fs::create_directories(folder / "sub.xls");
    const std::string windows1251Name = "\xD4\xEE\xF0\xEC\xE0.XLT"; // "Форма" in Windows-1251
    // Only files ending in .xls or .xlt, in any case, that do not start with a dot are expected
    // back from the folder. The .txt file, the .xlsx file and the name without an extension are
    // skipped.
    for (const std::string name : {"b.xls", "А.xls", "a.XLT", "б.xlt", ".hidden.xls", "notes.txt",
                                   "e.xlsx", "noext", windows1251Name.c_str()})
        ASSERT_TRUE(zort::test::writeAll(folder / name, "")) << name;

    const fs::path before = fs::current_path();
    // Relative arguments resolve against the current folder, so it is switched to the temporary
    // folder for the call and restored afterwards.
    fs::current_path(dir.path());
    const std::vector<zort::DocumentEntry> entries =
            zort::cli::entriesFor({"forms/", "./forms/../missing.xls", folder / "b.xls"});
    fs::current_path(before);

    std::vector<std::string> names;
    for (const zort::DocumentEntry &entry : entries) {
        EXPECT_TRUE(entry.ticked);
        EXPECT_TRUE(entry.path.is_absolute()) << entry.path;
        names.push_back(zort::platform::pathText(entry.path));
    }
    const std::string base = zort::platform::pathText(dir.path());
    // The folder's forms come first, in name order, with the Windows-1251 name between b.xls and
    // А.xls. The missing path is kept, made absolute and freed of "./" and "..". b.xls appears
    // twice, because the explicit path is not merged with the folder's copy.
    EXPECT_EQ(names, (std::vector<std::string> {base + "/forms/a.XLT", base + "/forms/b.xls",
                                                base + "/forms/" + windows1251Name,
                                                base + "/forms/А.xls", base + "/forms/б.xlt",
                                                base + "/missing.xls", base + "/forms/b.xls"}));
}

struct TerminalCase
{
    const char *what;
    std::string line;
    std::string shown;
};

class TerminalLine : public testing::TestWithParam<TerminalCase>
{
};

// The terminal shows what the report file holds, read back as UTF-8.
TEST_P(TerminalLine, ShowsTheReportsText)
{
    EXPECT_EQ(zort::cli::utf8TerminalLine(GetParam().line), GetParam().shown);
}

// A character missing from Windows-1251 becomes "?". Bytes that are not UTF-8 are read as
// Windows-1251. CR LF inside a line becomes LF, while a lone CR is left as it is.
INSTANTIATE_TEST_SUITE_P(
        Cases, TerminalLine,
        testing::Values(TerminalCase {"plain", "Файл: /a/b.xls", "Файл: /a/b.xls"},
                        TerminalCase {"windows1251Signs", "№ «x» – — €", "№ «x» – — €"},
                        TerminalCase {"missingFrom1251", "a中b", "a?b"},
                        TerminalCase {"strayBytesRead1251", "/\xD4\xEE\xF0\xEC\xE0.xls",
                                      "/Форма.xls"},
                        TerminalCase {"crLfInsideALine", "a\r\nb", "a\nb"},
                        TerminalCase {"loneCrKept", "a\rb\r", "a\rb\r"},
                        TerminalCase {"empty", "", ""}),
        [](const testing::TestParamInfo<TerminalCase> &info) { return info.param.what; });

// ASCII-only upper-casing, given to the sink in place of a terminal encoding so the test can see
// that each line was converted.
std::string upperCase(std::string_view line)
{
    std::string text(line);
    for (char &c : text)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return text;
}

TEST(TerminalSink, WritesEachLineAsItComesInTheTerminalsEncoding)
{
    std::ostringstream out;
    zort::cli::TerminalSink sink(out, upperCase);
    sink.beginBlock(true);
    sink.writeLine("one");
    EXPECT_EQ(out.str(), "ONE\n") << "nothing is held back until the block ends";
    // An empty line is still written as its newline.
    sink.writeLine("");
    sink.endBlock();
    // A block begun with false writes its lines just the same.
    sink.beginBlock(false);
    sink.writeLine("two");
    // Abandoning a block keeps what was already written and adds nothing, so the output ends after
    // TWO.
    sink.abandonBlock();
    EXPECT_EQ(out.str(), "ONE\n\nTWO\n");
}

TEST(TerminalSink, AnOutputThatFailsEndsTheRun)
{
    std::ostringstream out;
    zort::cli::TerminalSink sink(out);
    sink.beginBlock(true);
    // The stream fails after the block has begun. Writing a line or ending the block then throws
    // ReportIoError, while abandoning the block does not throw.
    out.setstate(std::ios::badbit);
    EXPECT_THROW(sink.writeLine("x"), zort::ReportIoError);
    EXPECT_THROW(sink.endBlock(), zort::ReportIoError);
    EXPECT_NO_THROW(sink.abandonBlock());
}

zort::ReportBlock jsonBlock()
{
    // One block that exercises escaping: a path with a Windows-1251 byte, a quote and a backslash,
    // plus captions with a tab, a newline, control bytes and a character outside Windows-1251.
    zort::ReportBlock block;
    block.path = "/f/\xD4\"q\\.xls";
    block.code = "0606024";
    block.recognised = true;
    block.hasCaptions = true;
    block.formNameCaption = "Форма\t№ 1\n";
    block.nameCaption = std::string("ctl\x01\x1f") + "中";
    block.failedCheckCount = 1;
    block.failedChecks.push_back({"1", "2", "10", "3", "Раздел\r1"});
    return block;
}

// The bytes are those zort-check has always printed; a parser reads the texts back.
TEST(JsonReport, WritesEachBlockAsItComes)
{
    std::ostringstream out;
    {
        zort::cli::JsonReportWriter json(out);
        json.write(jsonBlock());
        // A block left at its defaults apart from path and code is written with recognised false
        // and empty arrays for captions and failed checks.
        zort::ReportBlock unknown;
        unknown.path = "/u.xls";
        unknown.code = "0";
        json.write(unknown);
        json.finish();
    }
    EXPECT_EQ(out.str(), "{\n  \"entries\": [\n    {\n"
                         "      \"path\": \"/f/Ф\\\"q\\\\.xls\",\n"
                         "      \"code\": \"0606024\",\n"
                         "      \"recognised\": true,\n"
                         "      \"captions\": [\n"
                         "        \"Форма\\t№ 1\\n\",\n"
                         "        \"ctl\\u0001\\u001f中\"\n"
                         "      ],\n"
                         "      \"failedChecks\": [\n"
                         "        {\n"
                         "          \"ID_Form\": \"1\",\n"
                         "          \"ID_Section\": \"2\",\n"
                         "          \"ID_Rule\": \"10\",\n"
                         "          \"ID_Check\": \"3\",\n"
                         "          \"Name\": \"Раздел\\r1\"\n"
                         "        }\n"
                         "      ]\n"
                         "    },\n    {\n"
                         "      \"path\": \"/u.xls\",\n"
                         "      \"code\": \"0\",\n"
                         "      \"recognised\": false,\n"
                         "      \"captions\": [],\n"
                         "      \"failedChecks\": []\n"
                         "    }\n  ]\n}\n");
    const nlohmann::json parsed = nlohmann::json::parse(out.str());
    EXPECT_EQ(parsed["entries"][0]["captions"][1], std::string("ctl\x01\x1f") + "中");
    EXPECT_EQ(parsed["entries"][0]["path"], "/f/Ф\"q\\.xls");

    std::ostringstream none;
    // With no blocks written, finish still produces a complete object with an empty entries array.
    zort::cli::JsonReportWriter empty(none);
    empty.finish();
    EXPECT_EQ(none.str(), "{\n  \"entries\": []\n}\n");
}

// The whole command in-process: the printed report and the verdict over the examples, and the
// usage errors on standard error.
TEST(ZortCheckInProcess, PrintsTheReportAndGivesTheVerdict)
{
    // ZORT_SOURCE_DIR must be a string literal, since it is joined to "/examples/" by literal
    // concatenation.
    const std::string examples = ZORT_SOURCE_DIR "/examples/";
    std::ostringstream out;
    std::ostringstream err;
    const int status = zort::cli::runZortCheck(
            {"zort-check", examples + "form-0606024-clean.xls", examples + "unknown-0710001.xls"},
            out, err, "1.0");
    // With one clean form and one unknown document the expected status is ChecksFailed, and
    // nothing goes to standard error.
    EXPECT_EQ(status, zort::cli::ChecksFailed);
    EXPECT_EQ(err.str(), "");
    const std::string text = out.str();
    // The report text uses LF only, with no CR anywhere.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The report opens with the file line for the first argument, followed by the date line.
    EXPECT_TRUE(text.starts_with("Файл: " + examples + "form-0606024-clean.xls\nДата: ")) << text;
    EXPECT_NE(text.find("\nОшибки в документе не найдены.\nПроверка завершена: "),
              std::string::npos)
            << text;
    EXPECT_NE(text.find("\n***      Ошибка №1: Неизвестный документ!!!      ***\n"),
              std::string::npos)
            << text;
    // The report ends with a full stop and three empty lines.
    EXPECT_TRUE(text.ends_with(".\n\n\n\n")) << text;

    std::ostringstream usageOut;
    std::ostringstream usageErr;
    // A usage error writes nothing to standard output. Standard error gets the program name, the
    // message and a pointer to --help.
    EXPECT_EQ(zort::cli::runZortCheck({"zort-check", "--bad"}, usageOut, usageErr, "1.0"),
              zort::cli::UsageError);
    EXPECT_EQ(usageOut.str(), "");
    EXPECT_EQ(usageErr.str(),
              "zort-check: Неизвестный параметр «--bad».\nСправка: zort-check --help\n");

    std::ostringstream versionOut;
    // -v prints the version string passed as the last argument and returns AllPassed.
    EXPECT_EQ(zort::cli::runZortCheck({"zort-check", "-v"}, versionOut, usageErr, "1.0"),
              zort::cli::AllPassed);
    EXPECT_EQ(versionOut.str(), "zort-check 1.0\n");
}

// Standard output that fails half-way ends the run at once; the caller says why.
TEST(ZortCheckInProcess, AFailedOutputEndsTheRunQuietly)
{
    const std::string clean = ZORT_SOURCE_DIR "/examples/form-0606024-clean.xls";
    std::ostringstream out;
    out.setstate(std::ios::badbit);
    std::ostringstream err;
    // Two ticked entries for the same clean form. With the output already failed, the run returns
    // RunFailed and writes nothing to standard error.
    EXPECT_EQ(zort::cli::runCheckCommand({{clean, true}, {clean, true}}, {}, out, err),
              zort::cli::RunFailed);
    EXPECT_EQ(err.str(), "");
}

} // namespace
