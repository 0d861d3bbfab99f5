// zort-check end to end: the built executable run over the example forms, as a user runs it.
#include "WorkbookBuilder.h"
#include "ZortCheckProcess.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using zort::test::Outcome;
using zort::test::zortCheck;

const QString examples = QStringLiteral(ZORT_SOURCE_DIR "/examples/");
const QString fixtures = QStringLiteral(ZORT_SOURCE_DIR "/tests/fixtures/");
const QString clean = examples + "form-0606024-clean.xls";
const QString errors = examples + "form-0606026-errors.xls";
const QString templ = examples + "template-0606021.xlt";
const QString unknown = examples + "unknown-0710001.xls";

// Placeholders in an expected report for the lines that carry the clock.
const std::string dateLine = "<date line>";
const std::string closingLine = "<closing line>";

std::vector<std::string> block(const QString &path, std::vector<std::string> middle)
{
    std::vector<std::string> lines {"Файл: " + path.toStdString(), dateLine};
    lines.insert(lines.end(), middle.begin(), middle.end());
    lines.insert(lines.end(), {closingLine, "", "", ""});
    return lines;
}

std::vector<std::string> report(std::vector<std::vector<std::string>> blocks)
{
    std::vector<std::string> lines;
    for (const auto &b : blocks)
        lines.insert(lines.end(), b.begin(), b.end());
    return lines;
}

const std::vector<std::string> notRecognised {
        std::string(66, '*'), "***      Ошибка №1: Неизвестный документ!!!      ***",
        std::string(66, '*')};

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

const std::vector<std::string> templateBlock =
        block(templ, {"Форма № 21-РС «Сведения о ремонтно-строительных работах»",
                      "Наименование организации: ", "Ошибки в документе не найдены."});

const std::vector<std::string> unknownBlock = block(unknown, notRecognised);

std::vector<std::string> split(const std::string &text, const std::string &end)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
        lines.push_back(text.substr(start, at - start));
    if (start != text.size())
        lines.push_back(text.substr(start) + "<no line end>");
    return lines;
}

std::vector<std::string> todayAsReported()
{
    // Either side of midnight, should the run cross it.
    const QDate today = QDate::currentDate();
    return {today.toString("dd.MM.yyyy").toStdString(),
            today.addDays(-1).toString("dd.MM.yyyy").toStdString()};
}

// Compares the report's lines with the expected ones; prefix is "Дата: " and "Проверка
// завершена: " in the report's encoding.
void expectLines(const std::vector<std::string> &actual, const std::vector<std::string> &expected,
                 const std::string &datePrefix, const std::string &closingPrefix,
                 std::string (*encode)(const std::string &))
{
    ASSERT_EQ(actual.size(), expected.size());
    const std::regex dateTime(R"((\d{2}\.\d{2}\.\d{4})   ([01]\d|2[0-3]):[0-5]\d:[0-5]\d)");
    const std::regex finished(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.)");
    const std::vector<std::string> dates = todayAsReported();
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const std::string &line = actual[i];
        if (expected[i] == dateLine) {
            std::smatch match;
            const std::string rest = line.substr(std::min(line.size(), datePrefix.size()));
            EXPECT_TRUE(line.starts_with(datePrefix) && std::regex_match(rest, match, dateTime)
                        && (match[1] == dates[0] || match[1] == dates[1]))
                    << "line " << i << ": " << line;
        } else if (expected[i] == closingLine) {
            const std::string rest = line.substr(std::min(line.size(), closingPrefix.size()));
            EXPECT_TRUE(line.starts_with(closingPrefix) && std::regex_match(rest, finished))
                    << "line " << i << ": " << line;
        } else {
            EXPECT_EQ(line, encode(expected[i])) << "line " << i;
        }
    }
}

std::string asIs(const std::string &text)
{
    return text;
}

// UTF-8 to Windows-1251 for the characters the examples use; anything else fails the test.
std::string windows1251(const std::string &utf8)
{
    const QString text = QString::fromStdString(utf8);
    std::string out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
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
    EXPECT_EQ(text.find('\r'), std::string::npos) << "a CR reached the terminal";
    expectLines(split(text, "\n"), expected, "Дата: ", "Проверка завершена: ", asIs);
}

std::string readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot read " + path.toStdString() + ">";
    return file.readAll().toStdString();
}

TEST(ZortCheck, PrintsTheReportOfTheExamplesInTheirOrder)
{
    const Outcome run = zortCheck({clean, errors, templ, unknown});
    EXPECT_EQ(run.status, 1) << "a check failed and a form was not recognised";
    EXPECT_EQ(run.err, "");
    expectTerminalReport(run.out, report({cleanBlock, errorsBlock, templateBlock, unknownBlock}));
}

TEST(ZortCheck, WritesTheReportFileInWindows1251WithCrLf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString reportFile = dir.filePath("Отчёт.txt");
    QFile stale(reportFile);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an earlier run's text, to be replaced\r\n");
    stale.close();

    const Outcome run = zortCheck({"--report", reportFile, errors, unknown});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "") << "the report goes to the file only";
    EXPECT_EQ(run.err, "");
    const std::string bytes = readAll(reportFile);
    EXPECT_EQ(bytes.find("earlier"), std::string::npos) << "the file starts afresh";
    const std::vector<std::string> lines = split(bytes, "\r\n");
    for (const std::string &line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone CR or LF: " << line;
    expectLines(lines, report({errorsBlock, unknownBlock}), windows1251("Дата: "),
                windows1251("Проверка завершена: "), windows1251);
}

TEST(ZortCheck, FolderStandsForItsWorkbooksInNameOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir("sub"));
    for (const char *name : {"b.XLS", "a.xlt", "C.xls", "sub/d.xls", "notes.txt", "e.xlsx"})
        ASSERT_TRUE(QFile::copy(clean, folder.filePath(name))) << name;

    const Outcome run = zortCheck({folder.path()});
    EXPECT_EQ(run.status, 0) << "every form recognised, no check failed";
    EXPECT_EQ(run.err, "");
    std::vector<std::string> files;
    for (const std::string &line : split(run.out, "\n")) {
        if (line.starts_with("Файл: "))
            files.push_back(line);
    }
    const std::string base = "Файл: " + QDir::cleanPath(folder.absolutePath()).toStdString();
    EXPECT_EQ(files,
              (std::vector<std::string> {base + "/a.xlt", base + "/b.XLS", base + "/C.xls"}));
}

TEST(ZortCheck, JsonListsEachEntryWithItsFailedChecks)
{
    const QString missing = QDir::cleanPath(QDir::current().absoluteFilePath("no-such-form.xls"));
    const Outcome run = zortCheck({"--json", errors, unknown, "no-such-form.xls", templ});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
    const nlohmann::json expected = nlohmann::json::parse(R"json({"entries": [
        {"path": ")json" + errors.toStdString() + R"json(", "code": "0606026", "recognised": true,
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
        {"path": ")json" + unknown.toStdString() + R"json(", "code": "0", "recognised": false,
         "captions": [], "failedChecks": []},
        {"path": ")json" + missing.toStdString() + R"json(", "code": "0", "recognised": false,
         "captions": [], "failedChecks": []},
        {"path": ")json" + templ.toStdString() + R"json(", "code": "0606021", "recognised": true,
         "captions": ["Форма № 21-РС «Сведения о ремонтно-строительных работах»",
                      "Наименование организации: "],
         "failedChecks": []}]})json");
    nlohmann::json actual;
    ASSERT_NO_THROW(actual = nlohmann::json::parse(run.out)) << run.out;
    EXPECT_EQ(actual, expected) << actual.dump(2);
}

// A run that ends in an error keeps what it wrote, says why on standard error, and checks
// nothing after it.
TEST(ZortCheck, RunEndedByAnErrorKeepsTheBlocksBeforeIt)
{
    const QString noChecks = fixtures + "lo-no-checks.xls";
    const Outcome run = zortCheck({clean, noChecks, errors});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "В книге \"" + noChecks.toStdString() + "\" нет таблицы \"T_Check\"\n");
    const std::vector<std::string> partial {"Файл: " + noChecks.toStdString(), dateLine,
                                            "Форма № 20-РС",
                                            "Наименование организации: ООО «Ромашка»"};
    std::vector<std::string> expected = cleanBlock;
    expected.insert(expected.end(), partial.begin(), partial.end());
    expectTerminalReport(run.out, expected);
}

struct StatusCase
{
    const char *what;
    QStringList arguments;
    int status;
    std::string err; // standard error, exactly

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

const char *const usage = "\nСправка: zort-check --help\n";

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
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString reportFile = dir.filePath("Errors.txt");
    const Outcome run = zortCheck({"--report", reportFile, dir.path()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "Выберите документ для проверки.\n");
    EXPECT_FALSE(QFile::exists(reportFile)) << "nothing was checked, so nothing is written";
}

TEST(ZortCheck, ReportNeverOverwritesAWorkbookItChecks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString workbook = dir.filePath("form.xls");
    ASSERT_TRUE(QFile::copy(clean, workbook));
    const QByteArray before = QByteArray::fromStdString(readAll(workbook));
    // Other names of the same file: a hard link (the path compares unequal even made
    // canonical), a symbolic link, a path through "..".
    const QString hardLink = dir.filePath("Errors.txt");
    ASSERT_EQ(::link(QFile::encodeName(workbook).constData(),
                     QFile::encodeName(hardLink).constData()),
              0);
    const QString symbolicLink = dir.filePath("report.txt");
    ASSERT_TRUE(QFile::link(workbook, symbolicLink));
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));

    const std::vector<std::pair<QString, QStringList>> cases {
            {hardLink, {workbook}},
            {hardLink, {dir.path()}}, // the workbook found in its folder
            {symbolicLink, {clean, workbook}},
            {dir.filePath("sub/../form.xls"), {workbook}},
            {workbook, {hardLink}},
    };
    for (const auto &[reportFile, paths] : cases) {
        QStringList arguments {"--report", reportFile};
        arguments << paths;
        const Outcome run = zortCheck(arguments);
        EXPECT_EQ(run.status, 64) << reportFile.toStdString();
        EXPECT_NE(run.err.find("одна из проверяемых книг"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(QByteArray::fromStdString(readAll(workbook)), before) << reportFile.toStdString();
    }
}

TEST(ZortCheck, HelpSaysWhereTheWindowsReportGoes)
{
    const Outcome run = zortCheck({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Errors.txt"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("папку данных пользователя"), std::string::npos) << run.out;
    for (const char *option : {"--report", "--json", "--dump"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    const Outcome version = zortCheck({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("zort-check ")) << version.out;
}

// Runs zort-check with arguments given as the bytes the system passes, which need not be UTF-8
// (QProcess would convert them); standard output and error go through files.
Outcome zortCheckBytes(const std::vector<std::string> &arguments, const QTemporaryDir &dir)
{
    const std::string out = dir.filePath("stdout").toStdString();
    const std::string err = dir.filePath("stderr").toStdString();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
        ::setenv("LANG", "ru_RU.UTF-8", 1);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        std::vector<char *> argv {const_cast<char *>(ZORT_CHECK_EXE)};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::alarm(60);
        ::execv(ZORT_CHECK_EXE, argv.data());
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Outcome run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    run.out = readAll(dir.filePath("stdout"));
    run.err = readAll(dir.filePath("stderr"));
    return run;
}

void copyBytes(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    ASSERT_TRUE(in && out) << to;
}

// A name whose bytes are not UTF-8 (Windows-1251 names unpacked from an archive) is listed in its
// folder, checked as the very file it is, and named in the report by its own bytes.
TEST(ZortCheck, FileNamesThatAreNotUtf8AreCheckedAndReportedAsTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/forms";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // "Форма.xls" in Windows-1251; then 0x98 (unassigned in Windows-1251) and a broken UTF-8
    // sequence.
    const std::string windows1251Name = folder + "/\xD4\xEE\xF0\xEC\xE0.xls";
    const std::string brokenName = folder + "/x\x98\xC3(.xlt";
    copyBytes(clean.toStdString(), windows1251Name);
    copyBytes(templ.toStdString(), brokenName);
    const std::string reportFile = dir.path().toStdString() + "/Errors.txt";

    const std::string fileLine = windows1251("Файл: ");
    struct Run
    {
        std::vector<std::string> arguments;
        std::vector<std::string> files; // the "Файл: " lines, in order
    };
    const Run runs[] = {
            // The folder in name order: 0x78 "x" before 0xD4.
            {{"--report", reportFile, folder}, {brokenName, windows1251Name}},
            {{"--report", reportFile, windows1251Name, brokenName}, {windows1251Name, brokenName}},
    };
    for (const Run &r : runs) {
        const Outcome run = zortCheckBytes(r.arguments, dir);
        EXPECT_EQ(run.status, 0) << "both recognised, no check failed: " << run.err;
        EXPECT_EQ(run.err, "");
        std::vector<std::string> files;
        std::vector<std::string> lines = split(readAll(QString::fromStdString(reportFile)), "\r\n");
        for (const std::string &line : lines) {
            if (line.starts_with(fileLine))
                files.push_back(line.substr(fileLine.size()));
        }
        EXPECT_EQ(files, r.files) << r.arguments.back();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            windows1251("Форма № 24-РС «Сведения о выполненных работах»")),
                  lines.end());
    }

    // Printed and in JSON, the name reads as Windows-1251, as the report's text does.
    const Outcome printed = zortCheckBytes({windows1251Name}, dir);
    EXPECT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("Файл: " + folder + "/Форма.xls\n"), std::string::npos)
            << printed.out;
    const Outcome json = zortCheckBytes({"--json", folder}, dir);
    EXPECT_EQ(json.status, 0) << json.err;
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(json.out)) << json.out;
    ASSERT_EQ(parsed["entries"].size(), 2u);
    // 0x98 reads as U+0098, as Windows reads it.
    EXPECT_EQ(parsed["entries"][0]["path"], folder + "/x\u0098\u0413(.xlt");
    EXPECT_EQ(parsed["entries"][1]["path"], folder + "/Форма.xls");
    EXPECT_EQ(parsed["entries"][1]["code"], "0606024");

    // The toolkit's temporary folder cannot remove names it cannot spell.
    ::unlink(windows1251Name.c_str());
    ::unlink(brokenName.c_str());
}

// Another program holding the report (an flock, or a record lock by fcntl or lockf): the run
// ends at its first block with "I/O error 32" and the file is left as it was.
TEST(ZortCheck, AReportLockedByAnotherProgramIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString reportFile = dir.filePath("Errors.txt");
    for (const char *kind : {"flock", "lockf"}) {
        {
            QFile file(reportFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("another program's text\r\n");
        }
        const int fd = ::open(QFile::encodeName(reportFile).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(std::string(kind) == "flock" ? ::flock(fd, LOCK_EX) : ::lockf(fd, F_LOCK, 0), 0);
        const Outcome run = zortCheck({"--report", reportFile, clean, errors});
        EXPECT_EQ(run.status, 2) << kind;
        EXPECT_EQ(run.err, "I/O error 32.\n") << kind;
        EXPECT_EQ(readAll(reportFile), "another program's text\r\n") << kind;
        ::close(fd);
    }
}

// A pipe or a device named as the report is refused at once; nothing waits for a reader.
TEST(ZortCheck, AReportThatIsNoFileFailsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString &reportFile : {fifo, QStringLiteral("/dev/null"), dir.path()}) {
        const Outcome run = zortCheck({"--report", reportFile, clean});
        EXPECT_EQ(run.status, 2) << reportFile.toStdString();
        EXPECT_EQ(run.err, "File access denied.\n") << reportFile.toStdString();
        EXPECT_EQ(run.out, "");
    }
}

// Two zort-check on one report: the one started while the other is between its blocks gets
// "I/O error 32" and writes nothing; the first ends with exactly its own blocks.
TEST(ZortCheck, TwoRunsOnOneReportDoNotMix)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir("forms"));
    const int forms = 400;
    for (int i = 0; i < forms; ++i) {
        const QString name =
                folder.filePath(QStringLiteral("forms/%1.xls").arg(i, 4, 10, QChar(u'0')));
        ASSERT_EQ(::link(QFile::encodeName(clean).constData(), QFile::encodeName(name).constData()),
                  0);
    }
    const QString reportFile = dir.filePath("Errors.txt");
    QProcess first;
    first.start(QStringLiteral(ZORT_CHECK_EXE), {"--report", reportFile, folder.filePath("forms")});
    ASSERT_TRUE(first.waitForStarted());
    // Once the first block is there, the run holds the report.
    QElapsedTimer waited;
    waited.start();
    while (QFileInfo(reportFile).size() == 0 && first.state() == QProcess::Running
           && waited.elapsed() < 30000)
        QThread::msleep(2);
    const Outcome second = zortCheck({"--report", reportFile, errors});
    const bool overlapped = first.state() == QProcess::Running;
    ASSERT_TRUE(first.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    if (!overlapped)
        GTEST_SKIP() << "the first run ended before the second started";
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, "I/O error 32.\n");
    const std::string report = readAll(reportFile);
    const std::string fileLine = windows1251("Файл: ");
    std::size_t blocks = 0;
    for (std::size_t at = 0; (at = report.find(fileLine, at)) != std::string::npos; ++at)
        ++blocks;
    EXPECT_EQ(blocks, std::size_t(forms));
    EXPECT_EQ(report.find(errors.toStdString()), std::string::npos);
}

// A form whose many failed checks all name one long shared text: the report runs to tens of
// megabytes, and printing it (read and converted a piece at a time) costs no more memory than
// writing it to a file. Peak memory is read from the finished child's resource usage.
TEST(ZortCheck, ALargeReportIsWrittenAndPrintedInBoundedMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int checks = 1500;
    const std::string longText(32767, 'x');
    zort::test::WorkbookBuilder book;
    auto &title = book.addSheet("Титульный");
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
    book.addName("T_Check", 1,
                 {.firstRow = 0, .lastRow = checks, .firstColumn = 0, .lastColumn = 5});
    const std::string workbook = dir.filePath("bomb.xls").toStdString();
    book.writeFile(workbook);
    const std::string reportFile = dir.filePath("Errors.txt").toStdString();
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
            std::_Exit(127);
        }
        int status = 0;
        rusage usage {};
        ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what << ": the checks failed";
        peakMiB.push_back(usage.ru_maxrss / 1024);
        RecordProperty(std::string("peak_MiB_") + (c.what[0] == '-' ? "report" : "printed"),
                       int(peakMiB.back()));
        if (c.arguments.front() == "--report") {
            EXPECT_GT(QFileInfo(QString::fromStdString(reportFile)).size(), qint64(reportSize))
                    << "every failed check reached the report";
        }
    }
    ASSERT_EQ(peakMiB.size(), 2u);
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
        QStringList arguments;
        bool sizeLimit; // else a full disk
        const char *error;
    };
    const Case cases[] = {
            {"report on a full disk", {clean}, false, "I/O error 28"},
            {"json on a full disk", {QStringLiteral("--json"), clean}, false, "I/O error 28"},
            {"dump on a full disk", {QStringLiteral("--dump"), errors}, false, "I/O error 28"},
            {"help on a full disk", {QStringLiteral("--help")}, false, "I/O error 28"},
            {"dump past the size limit", {QStringLiteral("--dump"), errors}, true, "I/O error 27"},
            {"json past the size limit", {QStringLiteral("--json"), clean}, true, "I/O error 27"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        // $0 names where the output goes; the size limit is set before zort-check starts.
        const QString script = c.sizeLimit ? QStringLiteral("ulimit -f 0; exec \"$@\" > \"$0\"")
                                           : QStringLiteral("exec \"$@\" > \"$0\"");
        const QString output = c.sizeLimit ? dir.filePath("out") : QStringLiteral("/dev/full");
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), QStringList {QStringLiteral("-c"), script, output,
                                                              QStringLiteral(ZORT_CHECK_EXE)}
                                                         + c.arguments);
        ASSERT_TRUE(process.waitForFinished(60000)) << c.what;
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(process.exitCode(), 2) << c.what;
        const std::string err = process.readAllStandardError().toStdString();
        EXPECT_NE(err.find(c.error), std::string::npos) << c.what << ": " << err;
    }
}
