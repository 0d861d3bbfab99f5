// CheckListBox1 on Windows: the document list's entries, ticks apart from highlights, the tick
// box and the space bar, several highlights, and what the list tells the form.
#include "DialogDriver.h"
#include "MainWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zort;
using namespace zort::win32;
using namespace zort::win32::test;

namespace {

class CheckList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr));
        WindowHandlers handlers;
        handlers.CheckListBox1DblClick = [this] { ++doubleClicks; };
        window->setHandlers(std::move(handlers));
        window->checkList().show(documents);
        window->show();
        pumpMessages();
    }
    void TearDown() override
    {
        window->checkList().stopShowing();
        window.reset();
        pumpMessages();
    }

    HWND list() const { return window->checkList().handle(); }
    int rows() const { return static_cast<int>(SendMessageW(list(), LB_GETCOUNT, 0, 0)); }
    std::wstring rowText(int row) const
    {
        wchar_t text[512] {};
        SendMessageW(list(), LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
        return text;
    }
    int rowHeight() const { return static_cast<int>(SendMessageW(list(), LB_GETITEMHEIGHT, 0, 0)); }
    // A line of the window's font: 13 pixels for "MS Sans Serif" at 8 points on Windows; Wine
    // draws it with a font of its own.
    int lineHeight() const
    {
        HDC dc = GetDC(list());
        const HGDIOBJ previous = SelectObject(dc, window->font());
        TEXTMETRICW metrics {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(list(), dc);
        return metrics.tmHeight;
    }
    LPARAM inRow(int row, int x) const
    {
        return MAKELPARAM(x, row * rowHeight() + rowHeight() / 2);
    }
    // A click at x pixels from the list's left edge, on the given row.
    void click(int row, int x, WPARAM keys = 0)
    {
        SendMessageW(list(), WM_LBUTTONDOWN, MK_LBUTTON | keys, inRow(row, x));
        SendMessageW(list(), WM_LBUTTONUP, keys, inRow(row, x));
    }
    void doubleClick(int row, int x)
    {
        click(row, x);
        SendMessageW(list(), WM_LBUTTONDBLCLK, MK_LBUTTON, inRow(row, x));
        SendMessageW(list(), WM_LBUTTONUP, 0, inRow(row, x));
    }
    std::vector<bool> ticks() const
    {
        std::vector<bool> ticked;
        for (int row = 0; row < documents.size(); ++row)
            ticked.push_back(documents.isTicked(row));
        return ticked;
    }
    std::vector<int> highlighted() const
    {
        std::vector<int> rows = window->checkList().highlightedRows();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    DocumentList documents;
    std::unique_ptr<MainWindow> window;
    int doubleClicks = 0;
};

const std::vector<std::filesystem::path> threeForms {
        L"C:\\Формы\\0503117.xls", L"C:\\Формы\\0503127.xls", L"\\\\server\\share\\0503128.xlt"};

} // namespace

TEST_F(CheckList, ShowsTheEntriesInOrderAndFollowsEveryChange)
{
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(window->checkList().focusRow(), std::nullopt);
    documents.append(threeForms);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(rowText(0), L"C:\\Формы\\0503117.xls");
    EXPECT_EQ(rowText(2), L"\\\\server\\share\\0503128.xlt");
    // The same file twice is listed twice.
    documents.append({threeForms[0]});
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(rowText(3), L"C:\\Формы\\0503117.xls");
    documents.removeEntries({1, 3});
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(rowText(0), L"C:\\Формы\\0503117.xls");
    EXPECT_EQ(rowText(1), L"\\\\server\\share\\0503128.xlt");
    documents.clear();
    EXPECT_EQ(rows(), 0);
}

TEST_F(CheckList, EntriesAreAsHighAsALineOfTheWindowFont)
{
    EXPECT_EQ(rowHeight(), lineHeight());
    EXPECT_GE(rowHeight(), 12);
    EXPECT_LE(rowHeight(), 14);
    const LONG style = GetWindowLongW(list(), GWL_STYLE);
    EXPECT_TRUE(style & LBS_OWNERDRAWFIXED);
    EXPECT_FALSE(style & LBS_SORT);
    EXPECT_FALSE(style & WS_BORDER);
    EXPECT_TRUE(GetWindowLongW(list(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
}

TEST_F(CheckList, TheTickBoxTicksTheTextOnlyHighlights)
{
    documents.append(threeForms);
    click(1, 5);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, true, false}));
    click(1, 5);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false, false}));

    click(2, 120);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false, false}));
    EXPECT_EQ(highlighted(), std::vector<int> {2});
    EXPECT_EQ(window->checkList().focusRow(), 2);
}

TEST_F(CheckList, TheSpaceBarTicksTheFocusedEntryAndLeavesHighlightsAlone)
{
    documents.append(threeForms);
    click(0, 120);
    SetFocus(list());
    SendMessageW(list(), WM_KEYDOWN, VK_SPACE, 0);
    SendMessageW(list(), WM_CHAR, L' ', 0);
    SendMessageW(list(), WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false, false}));
    EXPECT_EQ(highlighted(), std::vector<int> {0});
}

TEST_F(CheckList, ADoubleClickIsTwoClicksThenTheFormsDoubleClick)
{
    documents.append(threeForms);
    // On the tick box: ticked and cleared again, then the entry is the one with the focus.
    doubleClick(1, 5);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false, false}));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(window->checkList().focusRow(), 1);
    doubleClick(2, 150);
    EXPECT_EQ(doubleClicks, 2);
    EXPECT_EQ(window->checkList().focusRow(), 2);
    EXPECT_EQ(ticks(), (std::vector<bool> {false, false, false}));
}

TEST_F(CheckList, SeveralHighlightsOnceTheFormAllowsThem)
{
    documents.append(threeForms);
    documents.setTicked(0, true);
    click(0, 120);
    click(2, 120, MK_CONTROL);
    // One at a time, as the list box is made.
    EXPECT_EQ(highlighted(), std::vector<int> {2});

    const HWND before = list();
    window->checkList().allowSeveralHighlights();
    EXPECT_TRUE(GetWindowLongW(list(), GWL_STYLE) & LBS_EXTENDEDSEL);
    EXPECT_NE(list(), before);
    EXPECT_FALSE(IsWindow(before));
    // The new list box stands where the old one stood, in the window and in the tab order.
    EXPECT_EQ(window->control(idCheckList), list());
    EXPECT_EQ(GetNextDlgTabItem(window->handle(), window->control(idQuit), FALSE), list());
    EXPECT_EQ(GetNextDlgTabItem(window->handle(), list(), FALSE), window->control(idCheckAll));
    RECT place {};
    GetWindowRect(list(), &place);
    MapWindowPoints(nullptr, window->handle(), reinterpret_cast<POINT *>(&place), 2);
    EXPECT_EQ(place.left, 160);
    EXPECT_EQ(place.top, 9);
    EXPECT_EQ(place.right - place.left, 447);
    EXPECT_EQ(place.bottom - place.top, 169);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(rowText(1), L"C:\\Формы\\0503127.xls");
    EXPECT_EQ(rowHeight(), lineHeight());

    click(0, 120);
    click(2, 120, MK_CONTROL);
    EXPECT_EQ(highlighted(), (std::vector<int> {0, 2}));
    // Highlights are not ticks.
    EXPECT_EQ(ticks(), (std::vector<bool> {true, false, false}));
    // Removing an entry keeps the others' highlights on them.
    documents.removeEntries({1});
    EXPECT_EQ(highlighted(), (std::vector<int> {0, 1}));
    // Still the list's own: a tick click still ticks, the new list box reports double-clicks.
    click(1, 5);
    EXPECT_EQ(ticks(), (std::vector<bool> {true, true}));
    doubleClick(0, 150);
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(CheckList, MeasuresTextInItsFontAndScrollsAsFarAsItIsTold)
{
    const int shortText = window->checkList().textWidth("C:\\a.xls");
    const int longText = window->checkList().textWidth("C:\\Формы\\Квартальная отчётность\\a.xls");
    EXPECT_GT(shortText, 0);
    EXPECT_GT(longText, shortText);
    window->checkList().setHorizontalExtent(longText + 2);
    EXPECT_EQ(SendMessageW(list(), LB_GETHORIZONTALEXTENT, 0, 0), longText + 2);
}
