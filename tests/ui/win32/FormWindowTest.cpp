// The Windows window over TfrmMain: every control clicked as a user would, with the dialogs,
// message boxes, shell and workbook source replaced by fakes that record what they were asked.
#include "FormWindow.h"

#include "DialogDriver.h"
#include "WindowFakes.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zort;
using namespace zort::test;
using namespace zort::win32;
using namespace zort::win32::test;

namespace {

// Builds the real window over a form whose dialogs, message boxes, shell and workbook source are
// the fakes in fakes. Each test presses controls and then reads what the fakes recorded.
class FormWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder name holds Cyrillic letters, so paths outside ASCII pass through the form's
        // report and manual paths.
        folder = std::filesystem::temp_directory_path() / L"zort-окно";
        std::filesystem::create_directories(folder);
        // The window calls this factory with its handle, which is ignored here; the form gets the
        // report path and the folder from the fakes.
        frmMain = std::make_unique<FormWindow>(GetModuleHandleW(nullptr), [this](HWND) {
            return fakes.make(folder / "Errors.txt", folder);
        });
        frmMain->window().show();
        pumpMessages();
    }
    void TearDown() override
    {
        // The window goes first and its closing messages are pumped before the folder is removed,
        // so nothing still refers to the folder's files.
        frmMain.reset();
        pumpMessages();
        // Removal errors are ignored so that cleanup never fails a test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    MainWindow &window() { return frmMain->window(); }
    DocumentList &documents() { return frmMain->form().documents(); }
    HWND list() { return window().control(idCheckList); }
    void press(ControlId id)
    {
        // BM_CLICK makes the button act as if clicked; pumping then runs whatever the handler
        // posted.
        SendMessageW(window().control(id), BM_CLICK, 0, 0);
        pumpMessages();
    }
    int rows() { return static_cast<int>(SendMessageW(list(), LB_GETCOUNT, 0, 0)); }
    int rowHeight() { return static_cast<int>(SendMessageW(list(), LB_GETITEMHEIGHT, 0, 0)); }
    void clickRow(int row, int x, WPARAM keys = 0)
    {
        // The point is the middle of the row: with 13-pixel rows, row 2 is hit at y = 32.
        const LPARAM at = MAKELPARAM(x, row * rowHeight() + rowHeight() / 2);
        SendMessageW(list(), WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        SendMessageW(list(), WM_LBUTTONUP, keys, at);
    }
    std::vector<bool> ticks()
    {
        std::vector<bool> ticked;
        for (int row = 0; row < documents().size(); ++row)
            ticked.push_back(documents().isTicked(row));
        return ticked;
    }

    std::filesystem::path folder;
    FakeServices fakes;
    std::unique_ptr<FormWindow> frmMain;
};

// The second entry is the longest text, so it sets the list's horizontal extent.
const Paths forms {L"C:\\Формы\\0503117.xls", L"C:\\Формы\\Квартальные\\0503127.xls",
                   L"D:\\0503128.xlt"};

} // namespace

TEST_F(FormWindowTest, FormCreateLetsTheRealListHighlightSeveralEntries)
{
    EXPECT_TRUE(GetWindowLongW(list(), GWL_STYLE) & LBS_EXTENDEDSEL);
}

TEST_F(FormWindowTest, ChoosingFilesFillsTheListAndItScrollsToTheWidestEntry)
{
    // The chooser fake gives back the results pushed onto it, one set per use.
    fakes.chooser->results.push_back(forms);
    press(idChoiceFile);
    EXPECT_EQ(fakes.chooser->uses, 1);
    EXPECT_TRUE(fakes.prompter->calls.empty());
    ASSERT_EQ(rows(), 3);
    EXPECT_TRUE(documents().ListFilled());
    // The widest entry's text plus 2 pixels; the tick box is not counted.
    const int widest = window().checkList().textWidth("C:\\Формы\\Квартальные\\0503127.xls");
    EXPECT_EQ(SendMessageW(list(), LB_GETHORIZONTALEXTENT, 0, 0), widest + 2);

    // A second use asks to add or replace: No empties the list before the dialog shows.
    fakes.prompter->answers = {false};
    fakes.chooser->results.push_back({forms[2]});
    press(idChoiceFile);
    ASSERT_EQ(fakes.prompter->calls.size(), 1u);
    EXPECT_EQ(fakes.prompter->calls[0].caption, "Добавить/Заменить файлы");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(documents().path(0), forms[2]);
}

TEST_F(FormWindowTest, TickButtonsAndTheTickBoxesWorkOnTheSameTicks)
{
    fakes.chooser->results.push_back(forms);
    press(idChoiceFile);
    clickRow(0, 5);
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false, false}));
    press(idInvertCheck);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true, true}));
    press(idCheckAll);
    EXPECT_EQ(ticks(), (std::vector<bool> {true, true, true}));
    press(idUncheckAll);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false, false}));
    EXPECT_TRUE(fakes.prompter->calls.empty());
}

TEST_F(FormWindowTest, RemovingTakesTheHighlightedEntriesAfterTheQuestion)
{
    fakes.chooser->results.push_back(forms);
    press(idChoiceFile);
    // Nothing highlighted: the not-selected message, nothing removed.
    SendMessageW(list(), LB_SETSEL, FALSE, -1);
    press(idCleanList);
    ASSERT_EQ(fakes.prompter->calls.size(), 1u);
    EXPECT_EQ(fakes.prompter->calls[0].kind, PromptCall::Tell);
    EXPECT_EQ(fakes.prompter->calls[0].caption, "Файлы не выбраны");
    EXPECT_EQ(rows(), 3);

    fakes.prompter->calls.clear();
    // Entry 2 is ticked as well as highlighted, and entry 1 is left alone, so only the two
    // highlighted rows are taken.
    documents().setTicked(2, true);
    clickRow(0, 100);
    clickRow(2, 100, MK_CONTROL);
    fakes.prompter->answers = {true};
    press(idCleanList);
    ASSERT_EQ(fakes.prompter->calls.size(), 1u);
    EXPECT_EQ(fakes.prompter->calls[0].caption, "Удалить файлы из списка");
    ASSERT_EQ(rows(), 1);
    // Removing rows 0 and 2 leaves forms[1], both in the document list and in the list box's own
    // text.
    EXPECT_EQ(documents().path(0), forms[1]);
    wchar_t text[256] {};
    SendMessageW(list(), LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(std::wstring(text), forms[1].native());
}

TEST_F(FormWindowTest, TheShellOpensTheFocusedEntryTheChosenFormAndTheManual)
{
    fakes.chooser->results.push_back(forms);
    press(idChoiceFile);
    // Row 1 is hit at x 100, past the tick box, so the double-click opens the entry without
    // ticking it.
    const LPARAM second = MAKELPARAM(100, rowHeight() + rowHeight() / 2);
    SendMessageW(list(), WM_LBUTTONDOWN, MK_LBUTTON, second);
    SendMessageW(list(), WM_LBUTTONUP, 0, second);
    SendMessageW(list(), WM_LBUTTONDBLCLK, MK_LBUTTON, second);
    SendMessageW(list(), WM_LBUTTONUP, 0, second);
    ASSERT_EQ(fakes.shell->calls.size(), 1u);
    EXPECT_EQ(fakes.shell->calls[0].path, forms[1]);
    EXPECT_EQ(fakes.shell->calls[0].mode, ShowMode::Normal);

    // "Заполнить форму" opens the first of the chosen files and leaves the list alone.
    fakes.chooser->results.push_back({forms[2], forms[0]});
    press(idFillForm);
    ASSERT_EQ(fakes.shell->calls.size(), 2u);
    EXPECT_EQ(fakes.shell->calls[1].path, forms[2]);
    EXPECT_EQ(rows(), 3);

    press(idHelp);
    ASSERT_EQ(fakes.shell->calls.size(), 3u);
    // The manual is looked for in the folder given to the fakes, and it is opened with Restore
    // rather than Normal.
    EXPECT_EQ(fakes.shell->calls[2].path, folder / L"Руководство пользователя.doc");
    EXPECT_EQ(fakes.shell->calls[2].mode, ShowMode::Restore);
}

TEST_F(FormWindowTest, CheckingWithNothingTickedSaysSoAndWritesNothing)
{
    fakes.chooser->results.push_back(forms);
    press(idChoiceFile);
    // With nothing ticked, checking shows only a message and no report file is created.
    press(idVerificationData);
    ASSERT_EQ(fakes.prompter->calls.size(), 1u);
    EXPECT_EQ(fakes.prompter->calls[0].kind, PromptCall::Message);
    EXPECT_EQ(fakes.prompter->calls[0].text, "Выберите документ для проверки.");
    EXPECT_FALSE(std::filesystem::exists(folder / "Errors.txt"));

    // Ticked entries that cannot be opened are reported as not recognised, and the report is
    // handed to the shell once.
    fakes.prompter->calls.clear();
    // The listed paths do not exist, so every ticked entry ends up in the report as not
    // recognised.
    press(idCheckAll);
    press(idVerificationData);
    EXPECT_TRUE(fakes.prompter->calls.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "Errors.txt"));
    ASSERT_EQ(fakes.shell->calls.size(), 1u);
    EXPECT_EQ(fakes.shell->calls[0].path, folder / "Errors.txt");
}

TEST_F(FormWindowTest, ClosingAsksButTheEndOfTheSessionDoesNot)
{
    const HWND main = window().handle();
    // The No answer keeps the window open.
    fakes.prompter->answers = {false};
    press(idQuit);
    ASSERT_EQ(fakes.prompter->calls.size(), 1u);
    EXPECT_EQ(fakes.prompter->calls[0].caption, "Сообщение");
    EXPECT_EQ(fakes.prompter->calls[0].text, "Вы действительно хотите выйти из программы?");
    EXPECT_TRUE(IsWindow(main));

    // The close box asks the same.
    fakes.prompter->answers = {false};
    // SC_CLOSE takes the same question path as the Quit button, so a second question is recorded.
    SendMessageW(main, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(fakes.prompter->calls.size(), 2u);
    EXPECT_TRUE(IsWindow(main));

    // Logging off is accepted without a question: the call count stays at 2, and the window is
    // destroyed once WM_ENDSESSION arrives.
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    SendMessageW(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_EQ(fakes.prompter->calls.size(), 2u);
    EXPECT_FALSE(IsWindow(main));
}

TEST_F(FormWindowTest, ANewRegionalSettingReachesTheReport)
{
    const int before = fakes.regionalReads;
    // A setting change named "intl" is expected to read the regional settings exactly once more.
    SendMessageW(window().handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(fakes.regionalReads, before + 1);
}
