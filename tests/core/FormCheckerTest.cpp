/*
 * Tests how FormChecker connects to a workbook, reads its form code and writes one report block,
 * using in-memory workbooks and a fake source that logs each call. A test builds workbook tables
 * with form(), registers them, sets state().FormPath, connects, identifies the workbook and then
 * calls Verification. It then compares the report file's lines or bytes, the returned ReportBlock,
 * the calls a ReportSink receives or the fake's log. Both checkers in the fixture share one fake
 * clock that moves two seconds on each reading, so every start and finish time in a report can be
 * predicted.
 */
#include "FormChecker.h"

#include "FakeWorkbookSource.h"
#include "MemoryWorkbooks.h"
#include "PathRules.h"
#include "Platform.h"
#include "ReportIoError.h"
#include "ReportSink.h"
#include "ReportText.h"
#include "TempFolder.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

// A form workbook with its captions and the given checks.
FakeTables form(const char *code, std::vector<std::vector<xls::Cell>> checks = {})
{
    // Each Data_Adr row is a key, a caption and a value, and a caption line joins the last two:
    // "Форма " and "№ 1-ТЕСТ" give "Форма № 1-ТЕСТ". Check rows follow the T_Check columns
    // ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result. With the default empty list, a
    // recognised form has no failed checks.
    return {{"Data_Adr", dataAdr({{text("P_FormName"), text("Форма "), text("№ 1-ТЕСТ")},
                                  {text("P_OKUD"), text("Код формы"), text(code)},
                                  {text("P_Name"), text("Организация: "), text("ООО «Пример»")}})},
            {"T_Check", tCheck(std::move(checks))}};
}

// Each test runs on the SQLite data source over in-memory workbooks (m_checker) or, where it
// looks at the calls themselves, on the logging fake (m_spyChecker); both see the same
// workbooks and the same clock.
class FormCheckerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion in SetUp ends the test before any checker writes into a folder that could
        // not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_checker = std::make_unique<FormChecker>(m_workbooks.source(), reportPath());
        auto spy = std::make_unique<FakeWorkbookSource>();
        // The raw pointer is taken before ownership moves into m_spyChecker, so tests can still
        // reach the fake's log, workbooks and flags. m_spyChecker is declared later and is
        // destroyed first.
        m_spy = spy.get();
        m_spyChecker = std::make_unique<FormChecker>(std::move(spy), reportPath());
        // One lambda reads and advances m_clockReadings for both checkers, so the count covers
        // readings from either of them.
        for (FormChecker *checker : {m_checker.get(), m_spyChecker.get()}) {
            checker->setClock([this] {
                // 09:05:07 on the first reading, two seconds later on each further one.
                const int seconds = 9 * 3600 + 5 * 60 + 7 + 2 * m_clockReadings++;
                // First reading: 32707 seconds gives 9, 32707/60%60 = 5 and 7, so 09:05:07. The
                // third reading adds 4 seconds and gives 09:05:11.
                return LocalDateTime {{2024, 3, 5},
                                      {seconds / 3600, seconds / 60 % 60, seconds % 60}};
            });
        }
    }

    // Both checkers write to this one Errors.txt in the temporary folder.
    std::filesystem::path reportPath() const { return m_dir.filePath("Errors.txt"); }
    std::filesystem::path workbook(const char *name) const { return m_dir.filePath(name); }
    void addWorkbook(const std::filesystem::path &path, const FakeTables &tables)
    {
        // Registering the tables with both sources lets either checker open the same workbook. The
        // fake keys its map by the path's text, so a later call with the same path replaces the
        // earlier tables there.
        m_workbooks.add(path, tables);
        m_spy->workbooks[platform::pathText(path)] = tables;
    }
    // Connects to a workbook, identifies it and writes its block, as a run does.
    ReportBlock check(FormChecker &checker, const std::filesystem::path &path, bool first = true)
    {
        // Verification takes the "Файл:" path from the state and not from the connection, so it is
        // set first.
        checker.state().FormPath = path;
        // "0" stands in for a failed connection, and Verification treats that code as not
        // recognised (see CodeIsRecognisedWhenItSortsAfterZero).
        std::string code = "0";
        if (checker.ConnectToForm(path))
            code = checker.identifyForm();
        // With first true the report starts afresh; with false the block is appended, and
        // appending never creates a missing report.
        return checker.Verification(first, code);
    }
    bool logged(const std::string &entry) const
    {
        // Looks for an exact match anywhere in the fake's log, in any position.
        return std::find(m_spy->log.begin(), m_spy->log.end(), entry) != m_spy->log.end();
    }

    TempFolder m_dir;
    MemoryWorkbooks m_workbooks;
    std::unique_ptr<FormChecker> m_checker;
    FakeWorkbookSource *m_spy = nullptr;
    std::unique_ptr<FormChecker> m_spyChecker;
    // Counts clock readings from both checkers; tests reset it to repeat a run's times.
    int m_clockReadings = 0;
};

class AcceptedCodes : public testing::TestWithParam<std::pair<const char *, bool>>
{
};

TEST_P(AcceptedCodes, AreExactlyTheSixFormCodes)
{
    // The code is printed in quotes on failure so that leading or trailing spaces can be seen.
    EXPECT_EQ(FormChecker::Form_ID_Check(GetParam().first), GetParam().second)
            << '"' << GetParam().first << '"';
}

// Only the six listed codes pass. A missing leading zero, padding, an empty string, '#'-joined or
// '#'-wrapped codes, an extra digit and a close neighbour are all rejected.
INSTANTIATE_TEST_SUITE_P(Codes, AcceptedCodes,
                         testing::Values(std::pair {"0606024", true}, std::pair {"0606021", true},
                                         std::pair {"0606020", true}, std::pair {"0606026", true},
                                         std::pair {"0000001", true}, std::pair {"0000002", true},
                                         std::pair {"606024", false}, std::pair {" 0606024", false},
                                         std::pair {"0606024 ", false}, std::pair {"", false},
                                         std::pair {"0606024#0606021", false},
                                         std::pair {"#0606024#", false},
                                         std::pair {"0606024#", false}, std::pair {"#", false},
                                         std::pair {"06060240", false},
                                         std::pair {"0606025", false}));

TEST_F(FormCheckerTest, ConnectsThroughTheFolderAndFileName)
{
    const std::filesystem::path path = workbook("f1.xls");
    addWorkbook(path, form("0606024"));
    ASSERT_TRUE(m_checker->ConnectToForm(path));
    const MainWindowState &state = m_checker->state();
    // The state keeps only the file name; the folder is stored separately in its short form.
    EXPECT_EQ(state.FormFileName, "f1.xls");
    // The folder as the system's short form gives it (on POSIX, the folder as it stands).
    const std::string shortDir = platform::shortFolder(platform::pathText(m_dir.path()));
    ASSERT_FALSE(shortDir.empty());
    EXPECT_EQ(state.FormShortDir, shortDir);
    // The connect string puts the short folder in both DBQ (joined to the file name with the
    // native separator) and DefaultDir, and ends with ';'.
    EXPECT_EQ(state.FormConnectString, "DSN=DataVELT;DBQ=" + shortDir
                                               + folderSeparator(nativePathStyle()) + "f1.xls"
                                               + ";DefaultDir=" + shortDir + ';');
    // The data source's connection gets exactly the string kept in the state.
    EXPECT_EQ(m_checker->source().FormConnection().connectionString(), state.FormConnectString);
    EXPECT_TRUE(m_checker->source().FormConnection().Connected());
}

TEST_F(FormCheckerTest, AFailedConnectionClearsTheStateAndSaysFalse)
{
    const std::filesystem::path path = workbook("f1.xls");
    addWorkbook(path, form("0606024"));
    // The first connection succeeds, so the later check proves that a failure clears state that
    // was already filled.
    ASSERT_TRUE(m_spyChecker->ConnectToForm(path));

    // A folder that does not exist: no short form, so the data source is asked for "/f1.xls".
    EXPECT_FALSE(m_spyChecker->ConnectToForm(m_dir.path() / "no" / "such" / "f1.xls"));
    // The folder's short form is empty, so DBQ is only the separator and the file name, and
    // DefaultDir is empty.
    EXPECT_TRUE(logged(std::string("connect DSN=DataVELT;DBQ=") + folderSeparator(nativePathStyle())
                       + "f1.xls;DefaultDir=;"));
    const MainWindowState &state = m_spyChecker->state();
    EXPECT_TRUE(state.FormFileName.empty());
    EXPECT_TRUE(state.FormShortDir.empty());
    EXPECT_TRUE(state.FormConnectString.empty());
    EXPECT_FALSE(m_spy->FormConnection().Connected());
}

TEST_F(FormCheckerTest, ConnectingClosesThePreviousWorkbookFirst)
{
    const std::filesystem::path first = workbook("a.xls"), second = workbook("b.xls");
    addWorkbook(first, form("0606024"));
    addWorkbook(second, form("0606021"));
    ASSERT_TRUE(m_spyChecker->ConnectToForm(first));
    // Clearing the log leaves only the calls made by the second ConnectToForm.
    m_spy->log.clear();
    ASSERT_TRUE(m_spyChecker->ConnectToForm(second));
    // Exactly two calls: the old workbook is disconnected before the new one is connected.
    ASSERT_EQ(m_spy->log.size(), 2u);
    EXPECT_EQ(m_spy->log[0], "disconnect");
    const std::string shortDir = platform::shortFolder(platform::pathText(m_dir.path()));
    // rfind(..., 0) == 0 tests for a prefix, so the DefaultDir part of the logged string is not
    // compared.
    EXPECT_EQ(m_spy->log[1].rfind("connect DSN=DataVELT;DBQ=" + shortDir
                                          + folderSeparator(nativePathStyle()) + "b.xls",
                                  0),
              0u);
}

TEST_F(FormCheckerTest, IdentificationGivesTheAcceptedCodeOrZero)
{
    struct Case
    {
        xls::Cell code;
        const char *expected;
    };
    // Only the exact text of an accepted code is returned. Anything else, including a numeric cell
    // (606024 with no leading zero), gives "0".
    const Case cases[] = {{text("0606024"), "0606024"}, {text("0000002"), "0000002"},
                          {text("0606025"), "0"},       {text("0606024#0606021"), "0"},
                          {number(606024), "0"}, // a number loses its leading zero
                          {text(" 0606024"), "0"}};
    // Every case registers its tables under the same path and reconnects before identifying.
    for (const Case &c : cases) {
        const std::filesystem::path path = workbook("f.xls");
        addWorkbook(path, {{"Data_Adr", dataAdr({{text("P_OKUD"), text(""), c.code}})}});
        ASSERT_TRUE(m_checker->ConnectToForm(path));
        EXPECT_EQ(m_checker->identifyForm(), c.expected) << c.code.text;
        // The query that found the code is still active after identification.
        EXPECT_TRUE(m_checker->source().qwData().Active()); // left open for the report writer
    }
}

TEST_F(FormCheckerTest, IdentificationFailsWithoutACode)
{
    // Each of these three layouts makes identification throw DataSourceError instead of returning
    // "0".
    const FakeTables cases[] = {
            {{"Data_Adr", dataAdr({{text("P_Name"), text("x"), text("y")}})}}, // no P_OKUD row
            {{"Data_Adr", dataAdr({{text("P_OKUD"), text("Код"), empty()}})}}, // empty value
            {{"T_Check", tCheck({})}}, // no Data_Adr
    };
    for (const FakeTables &tables : cases) {
        const std::filesystem::path path = workbook("f.xls");
        addWorkbook(path, tables);
        ASSERT_TRUE(m_checker->ConnectToForm(path));
        EXPECT_THROW(m_checker->identifyForm(), DataSourceError);
    }
}

TEST_F(FormCheckerTest, RecognisedFormListsItsFailedChecksInOrder)
{
    const std::filesystem::path path = workbook("Форма 1.xls");
    // Results 1, 3, 0.5 and 1 are above zero and fail; 0, -1 and an empty Result do not. Sorting
    // by form, section, rule and check gives (1,1,1,1) Проверка 1, (1,1,1,2) Проверка 2, (1,1,2,1)
    // Правило 2, (1,2,1,1) Раздел 2.
    addWorkbook(path,
                form("0606024",
                     {{number(1), number(2), number(1), number(1), text("Раздел 2"), number(1)},
                      {number(1), number(1), number(2), number(1), text("Правило 2"), number(3)},
                      {number(1), number(1), number(1), number(2), text("Проверка 2"), number(0.5)},
                      {number(1), number(1), number(1), number(1), text("Проверка 1"), number(1)},
                      {number(1), number(1), number(1), number(3), text("Верно"), number(0)},
                      {number(1), number(1), number(1), number(4), text("Тоже верно"), number(-1)},
                      {number(1), number(1), number(1), number(5), text("Пусто"), empty()}}));
    // NamesAndPositions keeps each failed check's id columns along with its name.
    m_checker->setFailedCheckRecord(FailedCheckRecord::NamesAndPositions);
    const ReportBlock block = check(*m_checker, path);
    // The date line comes from the first clock reading and the closing line from the second, two
    // seconds later. Three empty lines end every block.
    const std::vector<std::string> expected = {"Файл: " + platform::pathText(path),
                                               "Дата: 05.03.2024   09:05:07",
                                               "Форма № 1-ТЕСТ",
                                               "Организация: ООО «Пример»",
                                               "Проверка 1",
                                               "Проверка 2",
                                               "Правило 2",
                                               "Раздел 2",
                                               "Проверка завершена: 09:05:09.",
                                               "",
                                               "",
                                               ""};
    EXPECT_EQ(reportLines(reportPath()), expected);
    EXPECT_TRUE(block.recognised);
    EXPECT_EQ(block.failedCheckCount, 4u);
    ASSERT_EQ(block.failedChecks.size(), 4u);
    // Index 1 is Проверка 2, whose ID_Check is 2.
    EXPECT_EQ(block.failedChecks[1].idCheck, "2");
    // Index 3 is Раздел 2, the only row with ID_Section 2.
    EXPECT_EQ(block.failedChecks[3].idSection, "2");
    EXPECT_EQ(block.formNameCaption, "Форма № 1-ТЕСТ");
    // What the block says of itself is what was written.
    EXPECT_EQ(block.lines(), expected);
    EXPECT_EQ(m_clockReadings, 2); // the start and the finish, read separately

    // Without the positions the report is the same and the block keeps only the names.
    m_checker->setFailedCheckRecord(FailedCheckRecord::Names);
    // The clock has moved on by now, so only indices 2 to 7 (captions and failed names) are
    // compared and the times are left out.
    const ReportBlock names = check(*m_checker, path);
    EXPECT_EQ(slice(reportLines(reportPath()), 2, 6), slice(expected, 2, 6));
    ASSERT_EQ(names.failedChecks.size(), 4u);
    EXPECT_EQ(names.failedChecks[0].name, "Проверка 1");
    EXPECT_TRUE(names.failedChecks[0].idCheck.empty());
    // A recognised check leaves the query closed, unlike identification alone.
    EXPECT_FALSE(m_checker->source().qwData().Active());

    // By default (the window, zort-check without JSON) the block keeps the count alone, however
    // many failed checks the form has; the report still gets every one.
    m_checker->setFailedCheckRecord(FailedCheckRecord::CountOnly);
    const ReportBlock counted = check(*m_checker, path);
    EXPECT_EQ(slice(reportLines(reportPath()), 2, 6), slice(expected, 2, 6));
    EXPECT_EQ(counted.failedCheckCount, 4u);
    EXPECT_TRUE(counted.failedChecks.empty());
    // A new checker with no record setting keeps no list, which shows that CountOnly is the
    // default.
    const auto fresh = std::make_unique<FormChecker>(m_workbooks.source(), reportPath());
    fresh->setClock([] { return LocalDateTime {{2024, 3, 5}, {9, 5, 7}}; });
    EXPECT_TRUE(check(*fresh, path).failedChecks.empty());
}

TEST_F(FormCheckerTest, CleanFormAndUnknownFormBlocks)
{
    const std::filesystem::path clean = workbook("clean.xls"), unknown = workbook("unknown.xls");
    // A result of 0 fails nothing, so the clean form gets the no-errors line.
    addWorkbook(clean, form("0000001", {{number(1), number(1), number(1), number(1), text("Верно"),
                                         number(0)}}));
    addWorkbook(unknown, form("1234567"));
    // The first block replaces the report and the second is appended after it. Their clock
    // readings are 07/09 and 11/13.
    check(*m_checker, clean, true);
    const ReportBlock block = check(*m_checker, unknown, false);
    // An unknown code gives an unrecognised block, which has no caption lines.
    EXPECT_FALSE(block.recognised);

    // The unknown block's message sits between two rows of 66 stars.
    const std::string stars(66, '*');
    // Spelled out in bytes: Windows-1251, CR LF.
    const std::string expected =
            "\xD4\xE0\xE9\xEB: " + platform::pathText(clean)
            + "\r\n"
              "\xC4\xE0\xF2\xE0: 05.03.2024   09:05:07\r\n"
              "\xD4\xEE\xF0\xEC\xE0 \xB9 1-\xD2\xC5\xD1\xD2\r\n"
              "\xCE\xF0\xE3\xE0\xED\xE8\xE7\xE0\xF6\xE8\xFF: \xCE\xCE\xCE "
              "\xAB\xCF\xF0\xE8\xEC\xE5\xF0\xBB\r\n"
              "\xCE\xF8\xE8\xE1\xEA\xE8 \xE2 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE5 \xED\xE5 "
              "\xED\xE0\xE9\xE4\xE5\xED\xFB.\r\n"
              "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE0: 09:05:09.\r\n"
              "\r\n\r\n\r\n"
              "\xD4\xE0\xE9\xEB: "
            + platform::pathText(unknown)
            + "\r\n"
              "\xC4\xE0\xF2\xE0: 05.03.2024   09:05:11\r\n"
            + stars
            + "\r\n"
              "***      \xCE\xF8\xE8\xE1\xEA\xE0 \xB9"
              "1: \xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2!!!"
              "      ***\r\n"
            + stars
            + "\r\n"
              "\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xE7\xE0\xE2\xE5\xF0\xF8\xE5\xED\xE0: 09:05:13.\r\n"
              "\r\n\r\n\r\n";
    // Comparing raw bytes checks the encoding and the line endings as well as the text.
    EXPECT_EQ(fileBytes(reportPath()), expected);
}

TEST_F(FormCheckerTest, CaptionsFollowTheRowsThatExist)
{
    struct Case
    {
        xls::Table dataAdr;
        std::vector<std::string> captions; // the lines between the date and "Ошибки ..."
    };
    // The second case shows that a missing P_Name row still adds an empty line, so the captions
    // always take two lines once any row exists.
    const Case cases[] = {
            // No rows: no caption lines at all.
            {dataAdr({}), {}},
            // No "P_Name" row: an empty second line. An empty value adds nothing to the name.
            {dataAdr({{text("P_FormName"), text("Только имя"), empty()}}), {"Только имя", ""}},
            // Keys compare as the driver compares texts, and the first of two rows counts.
            {dataAdr({{text("p_name"), text("Кто: "), text("мы")},
                      {text("P_FormName"), empty(), text("Форма")},
                      {text("P_FormName"), text("Вторая"), empty()}}),
             {"Форма", "Кто: мы"}},
    };
    for (const Case &c : cases) {
        // The code is handed in as a run would after identifying the workbook.
        const std::filesystem::path path = workbook("f.xls");
        addWorkbook(path, {{"Data_Adr", c.dataAdr}, {"T_Check", tCheck({})}});
        ASSERT_TRUE(m_checker->ConnectToForm(path));
        m_checker->state().FormPath = path;
        // The code is passed straight in, so captions are read even when Data_Adr has no P_OKUD
        // row.
        m_checker->Verification(true, "0606024");
        const std::vector<std::string> lines = reportLines(reportPath());
        // Layout: file, date, captions, the no-errors line, the closing line and three empty
        // lines, which is 2 + captions + 5.
        ASSERT_GE(lines.size(), 3 + c.captions.size() + 4);
        EXPECT_EQ(slice(lines, 2, c.captions.size()), c.captions);
        EXPECT_EQ(lines[2 + c.captions.size()], "Ошибки в документе не найдены.");
        EXPECT_EQ(lines.size(), 2 + c.captions.size() + 5);
    }
}

TEST_F(FormCheckerTest, CodeIsRecognisedWhenItSortsAfterZero)
{
    // Verification treats any code that sorts after "0" as recognised, even codes Form_ID_Check
    // rejects such as "1". "/" and " 1" sort before "0"; "00" sorts after it because it is longer
    // and has the same prefix.
    const std::pair<const char *, bool> cases[] = {
            {"0", false}, {"", false}, {"/", false},      {" 1", false},
            {"00", true}, {"1", true}, {"0606024", true}, {"Ы", true},
    };
    for (const auto &[code, recognised] : cases) {
        const std::filesystem::path path = workbook("f.xls");
        // Every case reuses the same workbook, so the captions appear only when the code is
        // recognised.
        addWorkbook(path, form("0606024"));
        ASSERT_TRUE(m_checker->ConnectToForm(path));
        m_checker->state().FormPath = path;
        const ReportBlock block = m_checker->Verification(true, code);
        EXPECT_EQ(block.recognised, recognised) << code;
        const std::vector<std::string> lines = reportLines(reportPath());
        EXPECT_EQ(std::find(lines.begin(), lines.end(), "Форма № 1-ТЕСТ") != lines.end(),
                  recognised);
    }
}

TEST_F(FormCheckerTest, AnUnknownFormIsReadNoFurtherThanItsCode)
{
    const std::filesystem::path path = workbook("unknown.xls");
    addWorkbook(path, form("1234567"));
    check(*m_spyChecker, path);
    // Nothing is read after the code query, so an unknown form's captions and checks are never
    // opened.
    EXPECT_EQ(m_spy->log.back(), "open Select Val from Data_Adr Where ID_Element = 'P_OKUD'");
}

TEST_F(FormCheckerTest, FilteringIsSwitchedOffBeforeEachChangeAndAfterAnError)
{
    const std::filesystem::path path = workbook("f.xls");
    addWorkbook(path, form("0606024"));
    ASSERT_TRUE(m_spyChecker->ConnectToForm(path));
    m_spyChecker->state().FormPath = path;
    m_spy->log.clear();
    m_spyChecker->Verification(true, "0606024");
    // For each caption key the filter is switched off before its text changes and switched back on
    // afterwards. After the last key the text is cleared with the filter off, and only then is
    // T_Check opened.
    const std::vector<std::string> expected = {
            "open Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr",
            "filter off",
            "filter text ' ID_Element = 'P_FormName''",
            "filter on",
            "filter off",
            "filter text ' ID_Element = 'P_Name''",
            "filter on",
            "filter off",
            "filter text ''",
            "filter text ''", // once more on leaving; harmless
            "open Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where "
            "Result>0 Order by ID_Form, ID_Section, ID_Rule, ID_Check"};
    EXPECT_EQ(m_spy->log, expected);

    // The fake now throws while the filter is on. The checks below show the filter left off and
    // its text empty after the error.
    m_spy->failWithFilterOn = true;
    EXPECT_THROW(m_spyChecker->Verification(true, "0606024"), DataSourceError);
    EXPECT_FALSE(m_spy->qwData().Filtered());
    EXPECT_TRUE(m_spy->qwData().filterText().empty());
}

TEST_F(FormCheckerTest, ErrorsOfTheRecognisedBranchPropagateAndReleaseTheReport)
{
    const std::filesystem::path path = workbook("f.xls");
    // A workbook without T_Check passes the caption steps and fails at the check query.
    addWorkbook(path, {{"Data_Adr", form("0606024").at("Data_Adr")}}); // no T_Check
    m_checker->state().FormPath = path;
    ASSERT_TRUE(m_checker->ConnectToForm(path));
    EXPECT_THROW(m_checker->Verification(true, "0606024"), DataSourceError);
    // The lines before the failure stay; the file is closed.
    const std::vector<std::string> lines = reportLines(reportPath());
    // Four lines were written before the failure: file, date and the two captions.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "Организация: ООО «Пример»");
    // The exclusive open succeeds only if the checker released the report when it threw.
    platform::ExclusiveFile again;
    EXPECT_TRUE(again.open(reportPath(), platform::OpenMode::Append).ok());
}

TEST_F(FormCheckerTest, AReportThatCannotBeWrittenRaises)
{
    auto source = std::make_unique<FakeWorkbookSource>();
    // The folder does not exist, so opening the report fails with code 3 before any workbook is
    // read.
    FormChecker checker(std::move(source), m_dir.filePath("missing/Errors.txt"));
    try {
        checker.Verification(true, "0");
        FAIL() << "no error";
    } catch (const ReportIoError &e) {
        EXPECT_EQ(e.code(), 3);
        EXPECT_EQ(e.message(), "Invalid filename");
    }
    // Appending to a report that is not there never creates it.
    FormChecker appending(std::make_unique<FakeWorkbookSource>(), reportPath());
    EXPECT_THROW(appending.Verification(false, "0"), ReportIoError);
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
}

TEST_F(FormCheckerTest, RegionalSettingsReachTheReportAndTheSource)
{
    RegionalSettings us;
    us.shortDateFormat = "M/d/yy";
    us.clock24 = false;
    us.hourLeadingZero = false;
    us.ampmFirst = true;
    m_spyChecker->setRegionalSettings(us);
    // Setting the regional settings also passes them to the data source.
    EXPECT_EQ(m_spy->settings, us);
    // A path and code "0" are enough for an unrecognised block; no connection is needed.
    m_spyChecker->state().FormPath = "x.xls";
    const ReportBlock block = m_spyChecker->Verification(true, "0");
    // "M/d/yy" gives 3/5/24. With a 12-hour clock, no leading zero on the hour and AM/PM placed
    // first, the time becomes "AM 9:05:07".
    EXPECT_EQ(block.dateLine(), "Дата: 3/5/24   AM 9:05:07");
    EXPECT_EQ(block.closingLine(), "Проверка завершена: AM 9:05:09.");
}

// A sink that keeps what it is given, with the calls in order.
class RecordingSink : public ReportSink
{
public:
    std::vector<std::string> calls;
    // While set, every writeLine throws.
    bool failOnLine = false; // the next line fails, as a full disk would

    void beginBlock(bool first) override { calls.push_back(first ? "begin first" : "begin"); }
    void writeLine(std::string_view line) override
    {
        // It throws before recording, so the failed line never shows up in calls.
        if (failOnLine)
            throw ReportIoError(112, ReportIoError::messageFor(112));
        calls.push_back("line " + std::string(line));
    }
    void endBlock() override { calls.push_back("end"); }
    void abandonBlock() noexcept override { calls.push_back("abandon"); }
};

TEST_F(FormCheckerTest, ASinkGetsTheSameLinesAsTheReportFile)
{
    const std::filesystem::path path = workbook("Форма 1.xls");
    addWorkbook(path, form("0606024", {{number(1), number(1), number(1), number(1),
                                        text("Проверка 1"), number(1)}}));
    m_checker->setFailedCheckRecord(FailedCheckRecord::Names);
    // This first pass writes to the file only to get reference lines, and the file is then
    // removed.
    const ReportBlock written = check(*m_checker, path);
    const std::vector<std::string> fileLines = reportLines(reportPath());
    std::filesystem::remove(reportPath());

    RecordingSink sink;
    m_checker->setReportSink(&sink);
    // Resetting the readings gives the sink's first block the same times as the file's block.
    m_clockReadings = 0;
    check(*m_checker, path, true);
    check(*m_checker, path, false);
    // The second block's times are its own.
    std::vector<std::string> secondLines = fileLines;
    // Nine lines: file, date, two captions, one failed check, closing and three empty lines.
    // Indexes 1 and 5 hold the times.
    ASSERT_EQ(secondLines.size(), 9u);
    secondLines[1] = "Дата: 05.03.2024   09:05:11";
    secondLines[5] = "Проверка завершена: 09:05:13.";
    std::vector<std::string> expected {"begin first"};
    for (const std::string &line : fileLines)
        expected.push_back("line " + line);
    expected.push_back("end");
    expected.push_back("begin");
    for (const std::string &line : secondLines)
        expected.push_back("line " + line);
    expected.push_back("end");
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(written.lines(), fileLines);
    // Nothing reached the report file.
    EXPECT_FALSE(std::filesystem::exists(reportPath()));

    // Unset, blocks go to the file again.
    m_checker->setReportSink(nullptr);
    // first is true, so the report is written afresh and has one block's worth of lines.
    check(*m_checker, path);
    EXPECT_EQ(reportLines(reportPath()).size(), fileLines.size());
}

TEST_F(FormCheckerTest, ABlockThatFailsIsAbandonedWithTheLinesGivenSoFar)
{
    const std::filesystem::path path = workbook("f.xls");
    addWorkbook(path, {{"Data_Adr", form("0606024").at("Data_Adr")}}); // no T_Check
    RecordingSink sink;
    m_checker->setReportSink(&sink);
    m_checker->state().FormPath = path;
    ASSERT_TRUE(m_checker->ConnectToForm(path));
    // The captions are sent before the T_Check query fails; the block is then abandoned and not
    // ended.
    EXPECT_THROW(m_checker->Verification(true, "0606024"), DataSourceError);
    const std::vector<std::string> expected {"begin first",
                                             "line Файл: " + platform::pathText(path),
                                             "line Дата: 05.03.2024   09:05:07",
                                             "line Форма № 1-ТЕСТ",
                                             "line Организация: ООО «Пример»",
                                             "abandon"};
    EXPECT_EQ(sink.calls, expected);

    // A sink's own failure is abandoned as well, and reaches the caller as it was raised.
    sink.calls.clear();
    sink.failOnLine = true;
    try {
        // first is false, so "begin" has no "first". The first line throws, and the sink's
        // ReportIoError reaches the caller unchanged.
        m_checker->Verification(false, "0");
        FAIL() << "no error";
    } catch (const ReportIoError &e) {
        EXPECT_EQ(e.code(), 112);
    }
    EXPECT_EQ(sink.calls, (std::vector<std::string> {"begin", "abandon"}));
    // No report file is created along the way, even on failure.
    EXPECT_FALSE(std::filesystem::exists(reportPath()));
}

} // namespace
