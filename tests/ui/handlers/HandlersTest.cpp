// The window's handlers, written once for every toolkit, with the dialogs, message boxes, shell
// and list view replaced by fakes. No toolkit here: these run wherever the core does.

#include "Platform.h"
#include "TempFolder.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

using namespace zort;
using namespace zort::test;

namespace {

// PromptCall equality compares kind, caption and text byte for byte, so these must match what the
// handler passes to the prompter exactly, including the "\n\r" line break.
const std::string addOrReplaceCaption = "Добавить/Заменить файлы";
const std::string addOrReplaceText =
        "Вы хотите добавить файлы к уже выбранным или произвести замену?\n\r"
        "Для замены нажмите кнопку Нет";
const std::string removeCaption = "Удалить файлы из списка";
const std::string removeText =
        "Удалить выделенные файлы из списка?\n\rДля удаления нажмите кнопку Да";
// The Message the check button shows when no entry is ticked; the test expects it both for an
// empty list and for a list with no ticks.
const std::string chooseDocument = "Выберите документ для проверки.";
// Joined to the program folder through platform::pathFromText, the same way the help test builds
// the expected path.
const std::string manualName = "Руководство пользователя.doc";

// dir is declared before harness, so the temporary folder exists by the time harness's initializer
// calls reportPath(); swapping the two members would build the form with a path from an
// unconstructed folder.
class HandlersTest : public ::testing::Test
{
protected:
    TempFolder dir;
    // Held through a unique_ptr so remake and the late-answer test can destroy the window and its
    // fakes partway through a test.
    std::unique_ptr<FakeForm> harness = std::make_unique<FakeForm>(reportPath(), dir.path());

    std::filesystem::path reportPath() const { return dir / "Errors.txt"; }
    TfrmMain &form() { return *harness->form; }
    DocumentList &list() { return harness->documents(); }
    // Each accessor goes through harness on every call, so after remake it reaches the new fakes;
    // a reference kept from before remake refers to destroyed objects.
    FakePrompter &prompter() { return *harness->fakes.prompter; }
    FakeFileChooser &chooser() { return *harness->fakes.chooser; }
    FakeShell &shell() { return *harness->fakes.shell; }
    FakeSource &source() { return *harness->fakes.source; }
    FakeListView &view() { return harness->list; }
    FakeWindowView &window() { return harness->window; }

    void remake(const std::filesystem::path &report)
    {
        // The old form and its fakes are destroyed before the new ones are made; the new harness
        // uses the same temporary folder as the program folder.
        harness.reset();
        harness = std::make_unique<FakeForm>(report, dir.path());
    }
    // The first use of "Выбор файлов" asks nothing.
    void fill(const Paths &paths)
    {
        // Meant for an empty list: on a filled one the handler would ask the add-or-replace
        // question, and FakePrompter throws when it has no answer scripted.
        chooser().results.push_back(paths);
        form().btnChoiceFileClick();
        // Cleared so later assertions count only the prompts raised by the test's own steps.
        prompter().calls.clear();
    }
    // Reads each row's tick in order; three rows with only the middle one ticked give {false,
    // true, false}.
    std::vector<bool> ticks()
    {
        std::vector<bool> result;
        for (int row = 0; row < list().size(); ++row)
            result.push_back(list().isTicked(row));
        return result;
    }
    void setTicks(const std::vector<bool> &wanted)
    {
        // Sets only as many rows as wanted has, so an empty vector changes nothing, as the
        // empty-list tick cases need.
        for (size_t row = 0; row < wanted.size(); ++row)
            list().setTicked(int(row), wanted[row]);
    }
    void highlight(std::vector<int> rows, std::optional<int> focus)
    {
        // Only what the fake view reports when the handler next asks; the document list itself is
        // not touched.
        view().highlighted = std::move(rows);
        view().focus = focus;
    }
};

// --- start and closing ---------------------------------------------------------------------

TEST_F(HandlersTest, CreationReadsRegionalSettingsAndAllowsSeveralHighlights)
{
    // TfrmMain's constructor calls services.regionalSettings once, and each call increments
    // regionalReads.
    EXPECT_EQ(harness->fakes.regionalReads, 1);
    EXPECT_TRUE(view().severalHighlights);
    EXPECT_TRUE(prompter().calls.empty());
    EXPECT_FALSE(list().ListFilled());
}

// The second read returns nextSettings, and the test checks that the new settings reach both the
// checker and the data source through setRegionalSettings.
TEST_F(HandlersTest, RegionalSettingsReadAgainWhenTheSystemChangesThem)
{
    RegionalSettings changed;
    changed.shortDateFormat = "yyyy-MM-dd";
    changed.clock24 = false;
    harness->fakes.nextSettings = changed;

    form().applyRegionalSettings();

    EXPECT_EQ(harness->fakes.regionalReads, 2);
    EXPECT_EQ(form().checker().regionalSettings(), changed);
    EXPECT_EQ(source().settings, changed);
}

// closed is the expected outcome of the close attempt; connectionCloses is the expected number of
// FakeConnection::close calls.
struct CloseCase
{
    const char *name;
    bool byQuitButton; // otherwise the close box: the toolkit runs FormClose itself
    bool answer;
    bool connectionOpen;
    bool closed;
    int connectionCloses;
};

// gtest calls this to print a failing parameter by its name rather than as raw bytes.
void PrintTo(const CloseCase &c, std::ostream *out)
{
    *out << c.name;
}

class CloseTest : public HandlersTest, public ::testing::WithParamInterface<CloseCase>
{
};

// The quit button goes through FakeWindowView::requestClose, which runs FormClose and sets closed
// only when it returns true; the close-box cases call FormClose directly.
TEST_P(CloseTest, EveryCloseAsks)
{
    const CloseCase c = GetParam();
    fill({"/forms/a.xls"});
    list().setTicked(0, true);
    // In the cases, the connection is closed once only when it was open and the answer was yes.
    source().connection.connected = c.connectionOpen;
    // Exactly one answer: a second question would make FakePrompter throw.
    prompter().answers = {c.answer};

    bool closed = false;
    if (c.byQuitButton) {
        form().btnQuitClick();
        EXPECT_EQ(window().closeRequests, 1);
        closed = window().closed;
    } else {
        closed = form().FormClose();
    }

    ASSERT_EQ(prompter().calls.size(), 1u);
    EXPECT_EQ(prompter().calls[0], (PromptCall {PromptCall::YesNo, "Сообщение",
                                                "Вы действительно хотите выйти из программы?"}));
    EXPECT_EQ(closed, c.closed);
    EXPECT_EQ(source().connection.closes, c.connectionCloses);
    // The connection stays connected only if it was open and the window did not close.
    EXPECT_EQ(source().connection.connected, c.connectionOpen && !c.closed);
    // Whatever the answer, the list is as it was.
    EXPECT_EQ(list().paths(), Paths {"/forms/a.xls"});
    EXPECT_EQ(ticks(), std::vector<bool> {true});
}

// The last argument names each instance after CloseCase::name, e.g.
// Answers/CloseTest.EveryCloseAsks/quitNo.
INSTANTIATE_TEST_SUITE_P(
        Answers, CloseTest,
        ::testing::Values(CloseCase {"quitYes", true, true, false, true, 0},
                          CloseCase {"quitNo", true, false, false, false, 0},
                          CloseCase {"closeBoxYes", false, true, false, true, 0},
                          CloseCase {"closeBoxNo", false, false, false, false, 0},
                          CloseCase {"yesWithConnectionLeftOpen", true, true, true, true, 1},
                          CloseCase {"noWithConnectionLeftOpen", false, false, true, false, 0}),
        [](const auto &info) { return std::string(info.param.name); });

// No question is asked here, unlike EveryCloseAsks; the open connection is closed exactly once.
TEST_F(HandlersTest, SessionEndClosesWithoutAsking)
{
    source().connection.connected = true;
    form().endSession();
    EXPECT_TRUE(prompter().calls.empty());
    EXPECT_TRUE(window().closed);
    EXPECT_FALSE(source().connection.connected);
    EXPECT_EQ(source().connection.closes, 1);
}

// --- "Заполнить форму" and the manual ----------------------------------------------------

TEST_F(HandlersTest, FillFormOpensTheFirstChosenFileOnly)
{
    // An empty chosen list is a cancel and opens nothing; with three chosen, only b.xlt, the first
    // in the chooser's order, is opened.
    const struct
    {
        Paths chosen;
        Paths opened;
    } cases[] = {
            {{}, {}},
            {{"/f/a.xls"}, {"/f/a.xls"}},
            {{"/f/b.xlt", "/f/a.xls", "/f/c.xls"}, {"/f/b.xlt"}},
    };
    // One listed entry, to check that filling a form leaves the list as it was.
    fill({"/forms/listed.xls"});
    for (const auto &c : cases) {
        // Cleared for each case so paths() compares only that case's opens.
        shell().calls.clear();
        chooser().results.push_back(c.chosen);

        form().btnFillFormClick();

        EXPECT_EQ(shell().paths(), c.opened);
        for (const ShellCall &call : shell().calls)
            EXPECT_EQ(call.mode, ShowMode::Normal);
        EXPECT_EQ(list().paths(), Paths {"/forms/listed.xls"});
        EXPECT_TRUE(prompter().calls.empty());
    }
}

TEST_F(HandlersTest, HelpOpensTheManualBesideTheProgramRestored)
{
    form().btnHelpClick();
    ASSERT_EQ(shell().calls.size(), 1u);
    // FakeForm passes dir as the program folder, so the manual is expected directly inside it,
    // opened with Restore rather than Normal.
    EXPECT_EQ(shell().calls[0].path, dir.path() / platform::pathFromText(manualName));
    EXPECT_EQ(shell().calls[0].mode, ShowMode::Restore);
    // A missing manual is the shell's business: the program says nothing.
    EXPECT_TRUE(prompter().calls.empty());
}

// --- "Выбор файлов" -------------------------------------------------------------------

TEST_F(HandlersTest, FirstChoiceAsksNothing)
{
    chooser().results.push_back({"/f/b.xls", "/f/a.xlt"});
    form().btnChoiceFileClick();
    EXPECT_TRUE(prompter().calls.empty());
    // The list keeps the chooser's order (b before a), and every new entry starts unticked.
    EXPECT_EQ(list().paths(), (Paths {"/f/b.xls", "/f/a.xlt"}));
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false}));
    EXPECT_TRUE(list().ListFilled());
}

TEST_F(HandlersTest, AnswerYesAddsAfterTheOldEntries)
{
    fill({"/f/a.xls", "/f/b.xls"});
    list().setTicked(0, true);
    prompter().answers = {true};
    chooser().results.push_back({"/f/b.xls", "/f/c.xls"});

    form().btnChoiceFileClick();

    ASSERT_EQ(prompter().calls.size(), 1u);
    EXPECT_EQ(prompter().calls[0],
              (PromptCall {PromptCall::YesNo, addOrReplaceCaption, addOrReplaceText}));
    // Yes appends without dropping duplicates: b.xls now appears twice, the old tick on row 0
    // stays and the new rows are unticked.
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", "/f/b.xls", "/f/b.xls", "/f/c.xls"}));
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false, false, false}));
}

TEST_F(HandlersTest, AnswerNoEmptiesTheListBeforeTheDialogShows)
{
    fill({"/f/a.xls", "/f/b.xls"});
    prompter().answers = {false};
    chooser().results.push_back({"/f/c.xls"});
    // The starting values -1 and true make the checks fail if the dialog never ran; onChoose runs
    // inside choose(), so it sees the list as it was while the dialog showed.
    int entriesWhileDialogShows = -1;
    bool filledWhileDialogShows = true;
    chooser().onChoose = [&] {
        entriesWhileDialogShows = list().size();
        filledWhileDialogShows = list().ListFilled();
    };
    form().btnChoiceFileClick();
    EXPECT_EQ(entriesWhileDialogShows, 0);
    EXPECT_FALSE(filledWhileDialogShows);
    EXPECT_EQ(list().paths(), Paths {"/f/c.xls"});
    EXPECT_TRUE(list().ListFilled());
}

TEST_F(HandlersTest, AnswerNoThenCancelLeavesAnEmptyListAndNoNextQuestion)
{
    fill({"/f/a.xls"});
    prompter().answers = {false};
    // No result is queued, so FakeFileChooser returns an empty list, which counts as a cancel.
    form().btnChoiceFileClick(); // the dialog is cancelled
    EXPECT_EQ(list().size(), 0);
    EXPECT_FALSE(list().ListFilled());
    // Two uses: one from fill and one from this click.
    EXPECT_EQ(chooser().uses, 2);

    prompter().calls.clear();
    chooser().results.push_back({"/f/z.xls"});
    form().btnChoiceFileClick();
    EXPECT_TRUE(prompter().calls.empty());
    EXPECT_EQ(list().paths(), Paths {"/f/z.xls"});
}

// After yes and a cancel the list stays filled, so the next click asks again; calls holds both
// questions because fill cleared only its own.
TEST_F(HandlersTest, AnswerYesThenCancelChangesNothingAndAsksAgainNextTime)
{
    fill({"/f/a.xls", "/f/b.xls"});
    setTicks({false, true});
    prompter().answers = {true};
    form().btnChoiceFileClick(); // cancelled
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", "/f/b.xls"}));
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true}));
    EXPECT_TRUE(list().ListFilled());

    prompter().answers = {true};
    form().btnChoiceFileClick();
    EXPECT_EQ(prompter().calls.size(), 2u); // asked again
}

TEST_F(HandlersTest, ScrollExtentIsTheWidestEntryOldOrNewPlusTwo)
{
    // 46 bytes long: at 7 pixels a byte that is 322 pixels, so the extent is 324.
    const std::string longPath = "/a/very/long/folder/name/that/goes/on/form.xls";
    fill({"/f/a.xls", longPath, "/f/b.xls"});
    EXPECT_EQ(view().extent, FakeListView::widthOf(longPath) + 2);

    // Later, shorter files: the old widest entry still decides.
    prompter().answers = {true};
    chooser().results.push_back({"/f/c.xls"});
    form().btnChoiceFileClick();
    EXPECT_EQ(view().extent, FakeListView::widthOf(longPath) + 2);

    // Removing entries leaves the extent as it was.
    const int sets = view().extentSets;
    // Row 1 is the long path itself: removing the widest entry still leaves the extent at 324.
    highlight({1}, 1);
    prompter().answers = {true};
    form().btnCleanListClick();
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", "/f/b.xls", "/f/c.xls"}));
    EXPECT_EQ(view().extentSets, sets);

    // A replaced list is measured afresh.
    prompter().answers = {false};
    chooser().results.push_back({"/f/d.xls"});
    form().btnChoiceFileClick();
    // After a replace only "/f/d.xls" counts: 8 bytes × 7 + 2 = 58.
    EXPECT_EQ(view().extent, FakeListView::widthOf("/f/d.xls") + 2);
}

TEST_F(HandlersTest, DroppedFilesJoinTheListWithoutAQuestion)
{
    fill({"/f/a.xls"});
    // 26 bytes, wider than "/f/a.xls", so the extent becomes 26 × 7 + 2 = 184.
    const std::string dropped = "/dropped/a longer form.xls";
    form().appendDroppedFiles({dropped});
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", dropped}));
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false}));
    EXPECT_TRUE(prompter().calls.empty());
    EXPECT_EQ(view().extent, FakeListView::widthOf(dropped) + 2);

    // An empty drop leaves both entries in place.
    form().appendDroppedFiles({});
    EXPECT_EQ(list().size(), 2);
}

// --- the tick buttons -----------------------------------------------------------------

TEST_F(HandlersTest, TickButtons)
{
    using Ticks = std::vector<bool>;
    // Pointers to member functions let one loop drive all three buttons; the last three cases run
    // each button on an empty list.
    const struct
    {
        void (TfrmMain::*handler)();
        Ticks before;
        Ticks after;
    } cases[] = {
            {&TfrmMain::btnCheckAllClick, {true, false, false}, {true, true, true}},
            {&TfrmMain::btnUncheckAllClick, {true, false, true}, {false, false, false}},
            {&TfrmMain::btnInvertCheckClick, {true, false, false}, {false, true, true}},
            {&TfrmMain::btnCheckAllClick, {}, {}},
            {&TfrmMain::btnUncheckAllClick, {}, {}},
            {&TfrmMain::btnInvertCheckClick, {}, {}},
    };
    for (const auto &c : cases) {
        // Each case starts from a fresh window; fill is skipped for the empty cases, so their list
        // is never marked filled.
        remake(reportPath());
        Paths paths;
        for (size_t i = 0; i < c.before.size(); ++i)
            paths.push_back("/f/" + std::to_string(i) + ".xls");
        if (!paths.empty())
            fill(paths);
        setTicks(c.before);
        (form().*c.handler)();
        EXPECT_EQ(ticks(), c.after);
        EXPECT_TRUE(prompter().calls.empty());
        // No tick button changes whether the list counts as filled.
        EXPECT_EQ(list().ListFilled(), !paths.empty());
    }
}

// --- removing entries -----------------------------------------------------------------

TEST_F(HandlersTest, RemoveWithNothingHighlightedSaysSo)
{
    // Once with two entries and a focus but nothing highlighted, once with an empty list: a focus
    // alone does not count as a selection.
    for (bool empty : {false, true}) {
        remake(reportPath());
        if (!empty)
            fill({"/f/a.xls", "/f/b.xls"});
        highlight({}, empty ? std::nullopt : std::optional<int>(0));

        form().btnCleanListClick();

        ASSERT_EQ(prompter().calls.size(), 1u);
        EXPECT_EQ(prompter().calls[0], (PromptCall {PromptCall::Tell, "Файлы не выбраны",
                                                    "Файлы для удаления не выбраны."}));
        // The Tell message is the only effect: nothing is removed.
        EXPECT_EQ(list().size(), empty ? 0 : 2);
        EXPECT_EQ(list().ListFilled(), !empty);
    }
}

TEST_F(HandlersTest, ConfirmedRemovalTakesHighlightedEntriesTickedOrNot)
{
    fill({"/f/a.xls", "/f/b.xls", "/f/c.xls", "/f/d.xls", "/f/e.xls"});
    setTicks({false, true, false, true, true});
    // Removal follows the highlights in any order, not the ticks or the focus: rows 1 to 3 go,
    // leaving a and e with their own ticks, false and true.
    highlight({3, 1, 2}, 2);
    prompter().answers = {true};

    form().btnCleanListClick();

    ASSERT_EQ(prompter().calls.size(), 1u);
    EXPECT_EQ(prompter().calls[0], (PromptCall {PromptCall::YesNo, removeCaption, removeText}));
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", "/f/e.xls"}));
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true}));
    EXPECT_TRUE(list().ListFilled());
}

// A no answer leaves entries, ticks and the filled flag as they were.
TEST_F(HandlersTest, DeclinedRemovalKeepsEverything)
{
    fill({"/f/a.xls", "/f/b.xls"});
    setTicks({true, false});
    highlight({0, 1}, 0);
    prompter().answers = {false};
    form().btnCleanListClick();
    EXPECT_EQ(list().paths(), (Paths {"/f/a.xls", "/f/b.xls"}));
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false}));
    EXPECT_TRUE(list().ListFilled());
}

TEST_F(HandlersTest, RemovingEverythingMakesTheNextChoiceAskNothing)
{
    fill({"/f/a.xls", "/f/b.xls"});
    highlight({0, 1}, 1);
    prompter().answers = {true};
    form().btnCleanListClick();
    // Removing every entry clears ListFilled, so the next choice appends without the
    // add-or-replace question.
    EXPECT_EQ(list().size(), 0);
    EXPECT_FALSE(list().ListFilled());

    prompter().calls.clear();
    chooser().results.push_back({"/f/c.xls"});
    form().btnChoiceFileClick();
    EXPECT_TRUE(prompter().calls.empty());
    EXPECT_EQ(list().paths(), Paths {"/f/c.xls"});
}

// --- double-click -------------------------------------------------------------------------

TEST_F(HandlersTest, DoubleClickOpensTheEntryWithTheFocusOnly)
{
    fill({"/f/a.xls", "/f/b.xls", "/f/c.xls"});
    setTicks({false, true, false});
    // The open follows the focus row 2, not the highlights or the ticks, and leaves the ticks
    // unchanged.
    highlight({0, 2}, 2);
    form().CheckListBox1DblClick();
    ASSERT_EQ(shell().calls.size(), 1u);
    EXPECT_EQ(shell().calls[0].path, "/f/c.xls");
    EXPECT_EQ(shell().calls[0].mode, ShowMode::Normal);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true, false}));
    EXPECT_TRUE(prompter().calls.empty());
}

TEST_F(HandlersTest, DoubleClickWithNoEntryAtTheFocusDoesNothing)
{
    // An empty list, and a focus the list does not have (a stale view).
    for (std::optional<int> focus : {std::optional<int>(), std::optional<int>(0),
                                     std::optional<int>(3), std::optional<int>(-1)}) {
        highlight({}, focus);
        form().CheckListBox1DblClick();
    }
    fill({"/f/a.xls"});
    highlight({}, 1);
    form().CheckListBox1DblClick();
    EXPECT_TRUE(shell().calls.empty());
    EXPECT_TRUE(prompter().calls.empty());
}

// --- "Проверка по ЗОРТ" ---------------------------------------------------------------

TEST_F(HandlersTest, CheckingWithNothingToCheckSaysChooseAndLeavesTheReport)
{
    // Zero entries, and three entries with none ticked: each pass gets a fresh window and expects
    // the same message.
    for (int entries : {0, 3}) {
        remake(reportPath());
        Paths paths;
        for (int i = 0; i < entries; ++i)
            paths.push_back("/f/" + std::to_string(i) + ".xls");
        if (entries)
            fill(paths);
        // Written first so the test can show the report is not rewritten when nothing is checked.
        writeBytes(reportPath(), "previous run\r\n");

        form().btnVerificationDataClick();

        ASSERT_EQ(prompter().calls.size(), 1u) << entries;
        EXPECT_EQ(prompter().calls[0], (PromptCall {PromptCall::Message, {}, chooseDocument}));
        EXPECT_TRUE(shell().calls.empty());
        EXPECT_EQ(readBytes(reportPath()), "previous run\r\n");
    }
}

TEST_F(HandlersTest, CheckingWritesTheReportAndOpensItOnce)
{
    fill({"/f/first.xls", "/nowhere/second.xls", "/f/third.xls"});
    // Only row 1 is ticked, so the report holds a block for the second file only.
    setTicks({false, true, false});

    form().btnVerificationDataClick();

    EXPECT_TRUE(prompter().calls.empty());
    ASSERT_EQ(shell().calls.size(), 1u);
    EXPECT_EQ(shell().calls[0].path, reportPath());
    EXPECT_EQ(shell().calls[0].mode, ShowMode::Normal);
    const std::string text = readBytes(reportPath());
    const std::string fileLine = "\xD4\xE0\xE9\xEB: "; // "Файл: " in Windows-1251
    // rfind with position 0 is a prefix test: the report starts with that file line, and the find
    // from position 1 shows no other file line follows.
    EXPECT_EQ(text.rfind(fileLine + platform::pathText("/nowhere/second.xls") + "\r\n", 0), 0u);
    EXPECT_EQ(text.find(fileLine, 1), std::string::npos);
    EXPECT_NE(text.find(std::string(66, '*')), std::string::npos);
    // The shell opened the report, so the window is not asked to show it.
    EXPECT_TRUE(window().reportsShown.empty());
}

TEST_F(HandlersTest, AReportWriteFailureIsShownAndOpensNothing)
{
    // The report folder does not exist, so writing fails; the test expects the error's text to be
    // shown and nothing handed to the shell.
    remake(dir / "missing folder" / "Errors.txt");
    fill({"/f/a.xls", "/f/b.xls"});
    setTicks({true, true});

    form().btnVerificationDataClick();

    ASSERT_EQ(prompter().calls.size(), 1u);
    EXPECT_EQ(prompter().calls[0], (PromptCall {PromptCall::Error, {}, "Invalid filename"}));
    EXPECT_TRUE(shell().calls.empty());
    // The window goes on: the list is still there and the next use works.
    EXPECT_EQ(list().size(), 2);
    form().btnCheckAllClick();
    // The next handler adds no prompt: the window carries on after the failure.
    EXPECT_EQ(prompter().calls.size(), 1u);
}

// --- when the desktop cannot open a file --------------------------------------------------

TEST_F(HandlersTest, AReportTheDesktopCannotOpenIsShownByTheWindow)
{
    shell().opens = false;
    fill({"/f/a.xls"});
    list().setTicked(0, true);
    form().btnVerificationDataClick();
    EXPECT_EQ(shell().calls.size(), 1u);
    // When the shell cannot open the report, the window shows it through showReportItself, and
    // nothing is said.
    EXPECT_EQ(window().reportsShown, Paths {reportPath()});
    EXPECT_TRUE(prompter().calls.empty());
}

TEST_F(HandlersTest, AReportTheWindowCannotReadEitherIsAnError)
{
    shell().opens = false;
    // If the window cannot show the report either, the exception's text becomes the Error prompt.
    window().onShowReport = [] { throw std::runtime_error("Не удалось прочитать отчёт"); };
    fill({"/f/a.xls"});
    list().setTicked(0, true);
    form().btnVerificationDataClick();
    ASSERT_EQ(prompter().calls.size(), 1u);
    EXPECT_EQ(prompter().calls[0],
              (PromptCall {PromptCall::Error, {}, "Не удалось прочитать отчёт"}));
}

TEST_F(HandlersTest, AWorkbookNothingOpensIsNamedInAWarning)
{
    // Four passes: an existing or a missing file, opened by double-click or by "Заполнить форму";
    // the warning's wording depends only on whether the file exists.
    for (bool exists : {true, false}) {
        for (bool byDoubleClick : {true, false}) {
            remake(reportPath());
            const std::filesystem::path path = dir / "форма.xls";
            // std::filesystem::remove returns false without throwing when the file is absent, so
            // each pass starts without the file.
            std::filesystem::remove(path);
            if (exists)
                writeBytes(path, "not really a workbook");
            shell().opens = false;
            chooser().results.push_back({path});
            if (byDoubleClick) {
                form().btnChoiceFileClick();
                // Focus on row 0, the one chosen file, for the double-click.
                highlight({}, 0);
                form().CheckListBox1DblClick();
            } else {
                form().btnFillFormClick();
            }
            ASSERT_EQ(shell().calls.size(), 1u);
            ASSERT_EQ(prompter().calls.size(), 1u);
            const std::string name = platform::pathText(path);
            EXPECT_EQ(prompter().calls[0],
                      (PromptCall {PromptCall::Warning,
                                   {},
                                   exists ? "Не удалось открыть файл \"" + name
                                                    + "\": нет приложения, которое открывает "
                                                      "такие файлы, или оно не запустилось."
                                          : "Файл \"" + name + "\" не найден."}))
                    << exists << byDoubleClick;
            EXPECT_TRUE(window().reportsShown.empty());
        }
    }
}

TEST_F(HandlersTest, AManualNothingOpensIsNamedOnlyWhenItIsThere)
{
    const struct
    {
        bool exists;
        bool opens;
        bool warned;
    } cases[] = {{true, true, false}, {true, false, true}, {false, false, false}};
    const std::filesystem::path manual = dir.path() / platform::pathFromText(manualName);
    for (const auto &c : cases) {
        remake(reportPath());
        std::filesystem::remove(manual);
        if (c.exists)
            writeBytes(manual, "{\\rtf1}");
        shell().opens = c.opens;
        form().btnHelpClick();
        ASSERT_EQ(shell().calls.size(), 1u);
        EXPECT_EQ(shell().calls[0].mode, ShowMode::Restore);
        ASSERT_EQ(prompter().calls.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(prompter().calls[0].kind, PromptCall::Warning);
            // The warning must carry the manual's path in double quotes.
            EXPECT_NE(prompter().calls[0].text.find('"' + platform::pathText(manual) + '"'),
                      std::string::npos);
        }
    }
}

TEST_F(HandlersTest, TheDesktopsLateAnswerIsTakenWhileTheWindowLivesAndIgnoredAfter)
{
    shell().opens = false;
    // The shell keeps each not-opened callback instead of calling it, so the test decides when the
    // desktop answers.
    shell().answersLater = true;
    fill({"/f/a.xls"});
    highlight({}, 0);
    form().CheckListBox1DblClick();
    form().CheckListBox1DblClick();
    ASSERT_EQ(shell().lateAnswers.size(), 2u);
    EXPECT_TRUE(prompter().calls.empty());

    // Answered while the window lives: one warning.
    shell().lateAnswers[0]();
    EXPECT_EQ(prompter().calls.size(), 1u);

    // The window is gone before the desktop answers: nothing is asked of it.
    Shell::NotOpened late = shell().lateAnswers[1];
    // Destroys the form and the FakeShell that owns lateAnswers, which is why the callback was
    // copied out first.
    harness.reset();
    // Answered after the window is gone: the test passes if this call does nothing to the
    // destroyed form.
    late();
}

// --- the guard around every handler -----------------------------------------------------

TEST_F(HandlersTest, HandlerErrorsReachTheErrorDisplayAndTheWindowGoesOn)
{
    for (bool standardError : {true, false}) {
        remake(reportPath());
        // A std::runtime_error on one pass and a thrown int on the other; each is expected to
        // reach the prompter as an Error, the int as "Неизвестная ошибка".
        chooser().onChoose = [standardError] {
            if (standardError)
                throw std::runtime_error("Диалог не открылся (код 7)");
            throw 42;
        };
        // onChoose throws before any result is taken, so both handlers fail: nothing opens and the
        // list stays empty.
        form().btnFillFormClick();
        form().btnChoiceFileClick();

        ASSERT_EQ(prompter().calls.size(), 2u);
        for (const PromptCall &call : prompter().calls)
            EXPECT_EQ(call, (PromptCall {PromptCall::Error,
                                         {},
                                         standardError ? "Диалог не открылся (код 7)"
                                                       : "Неизвестная ошибка"}));
        EXPECT_TRUE(shell().calls.empty());
        EXPECT_EQ(list().size(), 0);
    }
}

TEST_F(HandlersTest, AnErrorAskingToLeaveKeepsTheWindowOpen)
{
    // No answer scripted: the question itself fails.
    EXPECT_FALSE(form().FormClose());
    // The first call is the failed yes-no question, recorded before FakePrompter threw; the second
    // is the error it caused, and FormClose returns false.
    ASSERT_EQ(prompter().calls.size(), 2u);
    EXPECT_EQ(prompter().calls[1].kind, PromptCall::Error);
}

} // namespace
