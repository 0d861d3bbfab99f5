#include "CheckRun.h"

#include "FakeWorkbookSource.h"
#include "FormChecker.h"
#include "MemoryWorkbooks.h"
#include "Platform.h"
#include "ReportBlock.h"
#include "ReportIoError.h"
#include "ReportText.h"
#include "TableRows.h"
#include "TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

class RecordingHost : public CheckRunHost
{
public:
    std::vector<std::string> messages;
    std::vector<std::filesystem::path> openedReports;
    std::vector<ReportBlock> blocks;

    void showMessage(const std::string &text) override { messages.push_back(text); }
    void openReport(const std::filesystem::path &reportPath) override
    {
        openedReports.push_back(reportPath);
    }
    void blockWritten(const ReportBlock &block) override { blocks.push_back(block); }
};

FakeTables form(const char *code, const char *formName, std::vector<const char *> failed = {})
{
    std::vector<std::vector<xls::Cell>> checks;
    double id = 1;
    for (const char *name : failed) {
        checks.push_back({number(1), number(1), number(1), number(id++), text(name), number(1)});
    }
    checks.push_back({number(1), number(1), number(1), number(id), text("Верно"), number(0)});
    return {{"Data_Adr", dataAdr({{text("P_OKUD"), text(""), text(code)},
                                  {text("P_FormName"), text("Форма "), text(formName)},
                                  {text("P_Name"), text("Кто: "), text("ООО Тест")}})},
            {"T_Check", tCheck(std::move(checks))}};
}

const std::string chooseDocument = "Выберите документ для проверки.";

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CheckRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_checker = std::make_unique<FormChecker>(m_workbooks.source(), reportPath());
        m_checker->setClock([] { return LocalDateTime {{2024, 3, 5}, {14, 30, 0}}; });
    }

    std::filesystem::path reportPath() const { return m_dir.filePath("Errors.txt"); }
    std::filesystem::path path(const char *name) const { return m_dir.filePath(name); }
    RunOutcome run(const std::vector<DocumentEntry> &entries)
    {
        return runChecks(*m_checker, entries, m_host);
    }
    void writeOldReport()
    {
        std::ofstream old(reportPath(), std::ios::binary);
        ASSERT_TRUE((old << "old report\r\n").good());
    }
    // The lines of a block as the report writer lays them out, with the run's fixed clock.
    Lines recognisedBlock(const std::filesystem::path &file, const char *formName,
                          const Lines &failed) const
    {
        Lines lines {"Файл: " + platform::pathText(file), "Дата: 05.03.2024   14:30:00",
                     std::string("Форма ") + formName, "Кто: ООО Тест"};
        lines = lines + (failed.empty() ? Lines {"Ошибки в документе не найдены."} : failed);
        return lines + Lines {"Проверка завершена: 14:30:00.", "", "", ""};
    }
    Lines unknownBlock(const std::filesystem::path &file) const
    {
        return {"Файл: " + platform::pathText(file),
                "Дата: 05.03.2024   14:30:00",
                std::string(66, '*'),
                "***      Ошибка №1: Неизвестный документ!!!      ***",
                std::string(66, '*'),
                "Проверка завершена: 14:30:00.",
                "",
                "",
                ""};
    }

    TempFolder m_dir;
    MemoryWorkbooks m_workbooks;
    std::unique_ptr<FormChecker> m_checker;
    RecordingHost m_host;
};

TEST_F(CheckRunTest, AnEmptyListOnlyAsksForADocument)
{
    EXPECT_EQ(run({}), RunOutcome::NothingTicked);
    EXPECT_EQ(m_host.messages, Lines {chooseDocument});
    EXPECT_TRUE(m_host.openedReports.empty());
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
}

TEST_F(CheckRunTest, NothingTickedAsksOnceAndLeavesTheOldReport)
{
    writeOldReport();
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    EXPECT_EQ(run({{path("a.xls"), false}, {path("b.xls"), false}, {path("c.xls"), false}}),
              RunOutcome::NothingTicked);
    EXPECT_EQ(m_host.messages, Lines {chooseDocument});
    EXPECT_TRUE(m_host.openedReports.empty());
    EXPECT_EQ(fileBytes(reportPath()), "old report\r\n");
}

TEST_F(CheckRunTest, OnlyTheSecondTickedStartsTheReportAfresh)
{
    writeOldReport();
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    m_workbooks.add(path("b.xls"), form("0606021", "Б", {"Строка 1 не равна строке 2"}));
    EXPECT_EQ(run({{path("a.xls"), false}, {path("b.xls"), true}, {path("c.xls"), false}}),
              RunOutcome::ReportWritten);
    EXPECT_EQ(reportLines(reportPath()),
              recognisedBlock(path("b.xls"), "Б", {"Строка 1 не равна строке 2"}));
    EXPECT_TRUE(m_host.messages.empty());
    EXPECT_EQ(m_host.openedReports, std::vector {reportPath()});
    ASSERT_EQ(m_host.blocks.size(), 1u);
    EXPECT_EQ(m_host.blocks[0].code, "0606021");
}

TEST_F(CheckRunTest, EveryTickedEntryGetsOneBlockInListOrder)
{
    // An unreadable entry after a recognised one, an unknown code, a workbook without
    // identification, and a form whose code is a number and so loses its leading zero.
    m_workbooks.add(path("good.xls"), form("0606024", "Хорошая", {"Ошибка 1", "Ошибка 2"}));
    m_workbooks.add(path("unknown.xls"), form("0606099", "Чужая"));
    m_workbooks.add(path("noid.xls"), {{"T_Check", tCheck({})}});
    FakeTables numeric = form("0", "Числовая");
    editRows(numeric["Data_Adr"], [](auto &rows) { rows[0][2] = number(606024); });
    m_workbooks.add(path("numeric.xls"), numeric);
    m_workbooks.add(path("clean.xls"), form("0000002", "Чистая"));

    EXPECT_EQ(run({{path("good.xls"), true},
                   {path("broken.xls"), true},
                   {path("unknown.xls"), true},
                   {path("noid.xls"), true},
                   {path("skipped.xls"), false},
                   {path("numeric.xls"), true},
                   {path("clean.xls"), true}}),
              RunOutcome::ReportWritten);
    const Lines expected = recognisedBlock(path("good.xls"), "Хорошая", {"Ошибка 1", "Ошибка 2"})
                           + unknownBlock(path("broken.xls")) + unknownBlock(path("unknown.xls"))
                           + unknownBlock(path("noid.xls")) + unknownBlock(path("numeric.xls"))
                           + recognisedBlock(path("clean.xls"), "Чистая", {});
    EXPECT_EQ(reportLines(reportPath()), expected);
    EXPECT_EQ(m_host.blocks.size(), 6u);
    EXPECT_EQ(m_host.openedReports, std::vector {reportPath()});
    // Nothing is left open after the run.
    EXPECT_FALSE(m_checker->source().FormConnection().Connected());
    EXPECT_FALSE(m_checker->source().qwData().Active());
}

TEST_F(CheckRunTest, AFormWithoutChecksEndsTheRunAndKeepsTheEarlierBlocks)
{
    m_workbooks.add(path("good.xls"), form("0606024", "Хорошая"));
    FakeTables noChecks = form("0606026", "Без проверок");
    noChecks.erase("T_Check");
    m_workbooks.add(path("nochecks.xls"), noChecks);
    m_workbooks.add(path("later.xls"), form("0606020", "Позже"));

    EXPECT_THROW(run({{path("good.xls"), true},
                      {path("nochecks.xls"), true},
                      {path("later.xls"), true}}),
                 DataSourceError);
    const Lines lines = reportLines(reportPath());
    const Lines first = recognisedBlock(path("good.xls"), "Хорошая", {});
    ASSERT_GE(lines.size(), first.size());
    EXPECT_EQ(slice(lines, 0, first.size()), first);
    // The block that failed keeps the lines written before the error; "later.xls" is not checked.
    EXPECT_EQ(slice(lines, first.size(), lines.size()),
              slice(recognisedBlock(path("nochecks.xls"), "Без проверок", {}), 0, 4));
    EXPECT_EQ(m_host.blocks.size(), 1u);
    EXPECT_TRUE(m_host.openedReports.empty());

    // A later run still recognises its forms, and starts the report afresh.
    EXPECT_EQ(run({{path("later.xls"), true}}), RunOutcome::ReportWritten);
    EXPECT_EQ(reportLines(reportPath()), recognisedBlock(path("later.xls"), "Позже", {}));
}

TEST_F(CheckRunTest, AReportThatCannotBeWrittenEndsTheRun)
{
    m_workbooks.add(path("good.xls"), form("0606024", "Хорошая"));
    FormChecker checker(m_workbooks.source(), m_dir.filePath("gone/Errors.txt"));
    try {
        runChecks(checker, {{path("good.xls"), true}, {path("good.xls"), true}}, m_host);
        FAIL() << "no error";
    } catch (const ReportIoError &e) {
        EXPECT_EQ(e.code(), 3);
    }
    EXPECT_TRUE(m_host.blocks.empty());
    EXPECT_TRUE(m_host.openedReports.empty());
}

TEST_F(CheckRunTest, TheReportVanishingBetweenBlocksEndsTheRun)
{
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    // The host sees each block as it is written: remove the file after the first.
    class RemovingHost : public RecordingHost
    {
    public:
        std::filesystem::path report;
        void blockWritten(const ReportBlock &block) override
        {
            RecordingHost::blockWritten(block);
            std::filesystem::remove(report);
        }
    } host;
    host.report = reportPath();
    try {
        runChecks(*m_checker, {{path("a.xls"), true}, {path("a.xls"), true}}, host);
        FAIL() << "no error";
    } catch (const ReportIoError &e) {
        EXPECT_EQ(e.code(), 2);
        EXPECT_EQ(e.message(), "File not found");
    }
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
    EXPECT_TRUE(host.openedReports.empty());
}

// Two runs on one report (two windows, two zort-check): the second, started while the first is
// between blocks, is refused at its first block and touches nothing; the first then ends with
// exactly its own blocks.
TEST_F(CheckRunTest, ASecondRunIsRefusedWhileTheFirstHoldsTheReport)
{
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    m_workbooks.add(path("b.xls"), form("0606021", "Б"));
    class SecondRunHost : public RecordingHost
    {
    public:
        FormChecker *other = nullptr;
        std::string error;
        int code = 0;
        void blockWritten(const ReportBlock &block) override
        {
            RecordingHost::blockWritten(block);
            if (blocks.size() != 1)
                return;
            RecordingHost otherHost;
            try {
                runChecks(*other, {{platform::pathFromText(block.path), true}}, otherHost);
            } catch (const ReportIoError &e) {
                code = e.code();
                error = e.message();
            }
        }
    } host;
    FormChecker other(m_workbooks.source(), reportPath());
    other.setClock([] { return LocalDateTime {{2024, 3, 5}, {14, 30, 0}}; });
    host.other = &other;
    EXPECT_EQ(runChecks(*m_checker,
                        {{path("a.xls"), true}, {path("b.xls"), true}, {path("a.xls"), true}},
                        host),
              RunOutcome::ReportWritten);
    EXPECT_EQ(host.code, 32);
    EXPECT_EQ(host.error, "I/O error 32");
    EXPECT_EQ(reportLines(reportPath()), recognisedBlock(path("a.xls"), "А", {})
                                                 + recognisedBlock(path("b.xls"), "Б", {})
                                                 + recognisedBlock(path("a.xls"), "А", {}));
    // Once the run has ended, the other may write.
    RecordingHost later;
    EXPECT_EQ(runChecks(other, {{path("b.xls"), true}}, later), RunOutcome::ReportWritten);
    EXPECT_EQ(reportLines(reportPath()), recognisedBlock(path("b.xls"), "Б", {}));
}

// A run that ends in an error lets the report go as well.
TEST_F(CheckRunTest, ARunEndedByAnErrorReleasesTheReport)
{
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    m_workbooks.add(path("no-checks.xls"),
                    {{"Data_Adr", dataAdr({{text("P_OKUD"), text(""), text("0606024")}})}});
    EXPECT_ANY_THROW(
            run({{path("a.xls"), true}, {path("no-checks.xls"), true}, {path("a.xls"), true}}));
    platform::ExclusiveFile other;
    EXPECT_TRUE(other.open(reportPath(), platform::OpenMode::Append).ok());
}

// A ticked workbook that is the report file itself under another name (the window's report lies
// in the program folder): the run stops before the first block, and the workbook is unchanged.
TEST_F(CheckRunTest, AWorkbookThatIsTheReportIsNeverOverwritten)
{
    const std::filesystem::path workbook = path("Errors.xls");
    {
        std::ofstream file(workbook, std::ios::binary);
        ASSERT_TRUE((file << "workbook bytes").good());
    }
    std::filesystem::create_hard_link(workbook, reportPath());
    m_workbooks.add(path("a.xls"), form("0606024", "А"));
    m_workbooks.add(workbook, form("0606024", "Отчёт"));
    try {
        run({{path("a.xls"), true}, {path("b.xls"), false}, {workbook, true}});
        FAIL() << "no error";
    } catch (const ReportIoError &e) {
        EXPECT_EQ(e.code(), 5);
        EXPECT_EQ(e.message(), "Файл отчёта «" + platform::pathText(reportPath())
                                       + "» — одна из проверяемых книг. Отчёт в него не "
                                         "записан, книга не изменена.");
    }
    EXPECT_EQ(fileBytes(workbook), "workbook bytes");
    EXPECT_TRUE(m_host.blocks.empty());

    // Left unticked, it is no workbook of the run.
    EXPECT_EQ(run({{path("a.xls"), true}, {workbook, false}}), RunOutcome::ReportWritten);
}

} // namespace

// A batch on two threads: the helper checks the later entries into memory, and the report,
// the blocks the host is told of and the error that ends a run are exactly those of one thread,
// wherever in the list an error or a broken workbook falls.
class TwoThreadRunTest : public CheckRunTest
{
protected:
    struct Outcome
    {
        Lines report;
        std::vector<std::string> blocks; // path, code and failed-check count of each
        std::string error; // empty when the run ended normally
        std::vector<std::filesystem::path> openedReports;
    };

    Outcome runWith(bool twoThreads, const std::vector<DocumentEntry> &entries,
                    std::size_t waitingBytes = 16u * 1024 * 1024)
    {
        std::filesystem::remove(reportPath());
        const auto fixed = [] { return LocalDateTime {{2024, 3, 5}, {14, 30, 0}}; };
        FormChecker checker(m_workbooks.source(), reportPath());
        FormChecker helper(m_workbooks.source(), {});
        checker.setClock(fixed);
        helper.setClock(fixed);
        RecordingHost host;
        Outcome outcome;
        try {
            if (twoThreads)
                runChecksOnTwoThreads(checker, helper, entries, host, waitingBytes);
            else
                runChecks(checker, entries, host);
        } catch (const std::exception &e) {
            outcome.error = e.what();
        }
        if (std::filesystem::exists(reportPath()))
            outcome.report = reportLines(reportPath());
        for (const ReportBlock &block : host.blocks)
            outcome.blocks.push_back(block.path + " " + block.code + " "
                                     + std::to_string(block.failedCheckCount));
        outcome.openedReports = host.openedReports;
        // The helper lets its last workbook go however its part ends.
        EXPECT_FALSE(helper.source().FormConnection().Connected());
        if (outcome.error.empty()) {
            EXPECT_FALSE(checker.source().FormConnection().Connected());
        }
        return outcome;
    }

    void expectSameAsOneThread(const std::vector<DocumentEntry> &entries)
    {
        const Outcome one = runWith(false, entries);
        // The helper's blocks held as long as it likes, or it stopping after its first block
        // and leaving the rest of its part to this thread.
        for (const std::size_t waitingBytes : {std::size_t(16) << 20, std::size_t(1)}) {
            SCOPED_TRACE(waitingBytes);
            const Outcome two = runWith(true, entries, waitingBytes);
            EXPECT_EQ(two.report, one.report);
            EXPECT_EQ(two.blocks, one.blocks);
            EXPECT_EQ(two.error, one.error);
            EXPECT_EQ(two.openedReports, one.openedReports);
        }
    }
};

TEST_F(TwoThreadRunTest, ReportsAndErrorsAreThoseOfOneThread)
{
    m_workbooks.add(path("good.xls"), form("0606024", "Хорошая", {"Ошибка 1", "Ошибка 2"}));
    m_workbooks.add(path("unknown.xls"), form("0606099", "Чужая"));
    m_workbooks.add(path("clean.xls"), form("0000002", "Чистая"));
    FakeTables noChecks = form("0606026", "Без проверок");
    noChecks.erase("T_Check");
    m_workbooks.add(path("nochecks.xls"), noChecks);

    const DocumentEntry good {path("good.xls"), true};
    const DocumentEntry unknown {path("unknown.xls"), true};
    const DocumentEntry clean {path("clean.xls"), true};
    const DocumentEntry broken {path("broken.xls"), true};
    const DocumentEntry skipped {path("skipped.xls"), false};
    const DocumentEntry noChecksEntry {path("nochecks.xls"), true};

    const std::vector<std::vector<DocumentEntry>> lists = {
            {good, clean},
            {good, broken, unknown, skipped, clean, good, unknown, clean},
            {skipped, good, skipped, clean, skipped},
            // the run ends in the helper's part, in its first entry and further on
            {good, noChecksEntry, clean, good},
            {good, clean, unknown, noChecksEntry, clean},
            // and in this thread's own part
            {noChecksEntry, good, clean},
            {good},
            {skipped},
            {}};
    for (std::size_t i = 0; i < lists.size(); ++i) {
        SCOPED_TRACE("list " + std::to_string(i));
        expectSameAsOneThread(lists[i]);
    }

    // The runs above did reach the helper's part: blocks past the first were written.
    const Outcome two = runWith(true, lists[1]);
    EXPECT_EQ(two.blocks.size(), 7u);
    EXPECT_TRUE(two.error.empty());
}
