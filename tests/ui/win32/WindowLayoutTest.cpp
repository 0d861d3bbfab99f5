// The real Windows window: its frame, layout in client pixels, captions, tooltips, images, tab
// order, and which handler each control and system message starts.
#include "DialogDriver.h"
#include "MainWindow.h"
#include "Win32Api.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zort;
using namespace zort::win32;
using namespace zort::win32::test;

namespace {

// Where a control stands in its parent's client area.
RECT placeInParent(HWND control)
{
    // GetWindowRect gives screen coordinates. MapWindowPoints treats the RECT as its two corner
    // POINTs and moves both into the parent's client coordinates, with nullptr standing for the
    // screen.
    RECT place {};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT *>(&place), 2);
    return place;
}

// The tool is looked up by its owner window together with the control's handle as uId. If
// TTM_GETTOOLINFOW finds no such tool it returns zero, and the "<no tooltip>" marker comes back,
// which is what the layout test expects for an empty tooltip.
std::wstring tooltipOf(HWND tips, HWND owner, HWND control)
{
    wchar_t text[256] {};
    TTTOOLINFOW tool {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text;
    if (!SendMessageW(tips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)))
        return L"<no tooltip>";
    // wParam is the buffer size in characters and matches the 256 of the array.
    SendMessageW(tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
    return text;
}

// Gives 0×0 if GetIconInfo fails. A monochrome icon has no colour bitmap, and its mask stacks two
// masks one above the other. A 32×32 monochrome icon therefore has a 32×64 mask, and its height is
// halved.
SIZE iconSize(HICON icon)
{
    ICONINFO info {};
    SIZE size {};
    if (!GetIconInfo(icon, &info))
        return size;
    BITMAP bitmap {};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
    size.cx = bitmap.bmWidth;
    size.cy = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
    // GetIconInfo makes bitmaps that the caller owns, so both are deleted here to avoid leaking
    // GDI objects.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return size;
}

struct Expected
{
    ControlId id;
    const char *name;
    // Right and bottom lie one pixel past the control. For example {8, 8, 153, 41} is 145 pixels
    // wide and 33 high.
    RECT place; // left, top, right, bottom
    std::wstring caption;
    std::wstring tooltip; // empty: none
};

// As the window is drawn, in tab order.
const std::vector<Expected> expectedLayout {
        {idFillForm, "btnFillForm", {8, 8, 153, 41}, L"Заполнить форму", L""},
        {idChoiceFile, "btnChoiceFile", {8, 48, 153, 81}, L"Выбор файлов", L""},
        {idVerificationData, "btnVerificationData", {8, 88, 153, 121}, L"Проверка по ЗОРТ", L""},
        {idQuit, "btnQuit", {8, 128, 153, 161}, L"Завершить работу", L""},
        {idCheckList, "CheckListBox1", {160, 9, 607, 178}, L"", L""},
        {idCheckAll, "btnCheckAll", {616, 8, 654, 41}, L"", L"Выбрать все"},
        {idUncheckAll, "btnUncheckAll", {616, 41, 654, 77}, L"", L"Отменить все"},
        {idInvertCheck, "btnInvertCheck", {616, 77, 654, 110}, L"", L"Инвертировать выбранное"},
        {idCleanList,
         "btnCleanList",
         {616, 111, 654, 144},
         L"",
         L"Удалить выделенные файлы из списка"},
        {idHelp, "btnHelp", {616, 144, 654, 177}, L"", L"Руководство пользователя"},
};

// Handlers that write down their names.
struct Recorder
{
    // Handler names in the order they ran. Each test clears the list before each step it checks.
    std::vector<std::string> calls;
    // FormClose returns this value, and that value decides whether a close request goes ahead.
    bool mayClose = false;

    WindowHandlers handlers()
    {
        // Each handler captures `this` and a string literal, so the Recorder must outlive the
        // window holding the handlers.
        auto note = [this](const char *name) { return [this, name] { calls.emplace_back(name); }; };
        WindowHandlers h;
        h.btnFillFormClick = note("btnFillFormClick");
        h.btnChoiceFileClick = note("btnChoiceFileClick");
        h.btnVerificationDataClick = note("btnVerificationDataClick");
        h.btnQuitClick = note("btnQuitClick");
        h.btnCheckAllClick = note("btnCheckAllClick");
        h.btnUncheckAllClick = note("btnUncheckAllClick");
        h.btnInvertCheckClick = note("btnInvertCheckClick");
        h.btnCleanListClick = note("btnCleanListClick");
        h.btnHelpClick = note("btnHelpClick");
        h.CheckListBox1DblClick = note("CheckListBox1DblClick");
        h.FormClose = [this] {
            calls.emplace_back("FormClose");
            return mayClose;
        };
        h.endSession = note("endSession");
        h.regionalSettingsChanged = note("regionalSettingsChanged");
        return h;
    }
};

class Window : public ::testing::Test
{
protected:
    // The handlers are set before show(), so every message the window gets, including the first
    // ones pumped here, reaches the recorder.
    void SetUp() override
    {
        window = std::make_unique<MainWindow>(GetModuleHandleW(nullptr));
        window->setHandlers(recorder.handlers());
        window->show();
        pumpMessages();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the recorder its handlers point into still exists.
        // Members are destroyed in reverse order, and recorder is declared before window, so this
        // order holds at teardown too.
        window.reset();
        pumpMessages();
    }

    Recorder recorder;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(Window, IsAFixedDialogFrameWithTheClientAreaCentredOnTheScreen)
{
    const HWND main = window->handle();
    RECT client {};
    GetClientRect(main, &client);
    // 662×187 leaves 8 pixels to the right of the side buttons (654) and 9 below the list (178).
    EXPECT_EQ(client.right - client.left, 662);
    EXPECT_EQ(client.bottom - client.top, 187);

    const LONG style = GetWindowLongW(main, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & WS_THICKFRAME) << "resizable";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    // No icon of its own in the title bar.
    EXPECT_EQ(SendMessageW(main, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessageW(main, WM_GETICON, ICON_BIG, 0), 0);
    // By Win32 convention a system colour index plus one stands for that colour's brush.
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HICON), 0u);
    EXPECT_EQ(GetClassLongPtrW(main, GCLP_HBRBACKGROUND),
              static_cast<ULONG_PTR>(COLOR_BTNFACE + 1));

    RECT frame {};
    GetWindowRect(main, &frame);
    // The centres may differ by one pixel, because the sizes can be odd and the positions are
    // whole pixels.
    EXPECT_NEAR((frame.left + frame.right) / 2.0, GetSystemMetrics(SM_CXSCREEN) / 2.0, 1.0);
    EXPECT_NEAR((frame.top + frame.bottom) / 2.0, GetSystemMetrics(SM_CYSCREEN) / 2.0, 1.0);
    EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(Window, TitlesTheWindowAndTheTaskBarButtonWithTheProgramIcon)
{
    EXPECT_EQ(windowText(window->handle()), L"Программный модуль \"ЗОРТ\"");
    // The task bar shows the application title and the program's icon.
    const HWND application = window->applicationHandle();
    EXPECT_EQ(windowText(application), L"Модуль проверки по ЗОРТ");
    EXPECT_EQ(GetWindow(window->handle(), GW_OWNER), application);
    const auto big = reinterpret_cast<HICON>(SendMessageW(application, WM_GETICON, ICON_BIG, 0));
    ASSERT_NE(big, nullptr);
    const SIZE size = iconSize(big);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
}

TEST_F(Window, ControlsStandWhereTheyAreDrawnInTabOrderWithTheirCaptionsAndTooltips)
{
    const HWND main = window->handle();
    HWND previous = nullptr;
    for (const Expected &control : expectedLayout) {
        SCOPED_TRACE(control.name);
        const HWND handle = window->control(control.id);
        ASSERT_NE(handle, nullptr);
        const RECT place = placeInParent(handle);
        EXPECT_EQ(place.left, control.place.left);
        EXPECT_EQ(place.top, control.place.top);
        EXPECT_EQ(place.right, control.place.right);
        EXPECT_EQ(place.bottom, control.place.bottom);
        EXPECT_EQ(windowText(handle), control.caption);
        // The list is skipped, so its tooltip is not checked either way.
        if (control.id != idCheckList) {
            EXPECT_EQ(tooltipOf(window->tooltips(), main, handle),
                      control.tooltip.empty() ? L"<no tooltip>" : control.tooltip);
        }
        // The tab key goes from each control to the next.
        EXPECT_EQ(GetNextDlgTabItem(main, previous, FALSE), handle);
        previous = handle;

        // "MS Sans Serif", 8 points at 96 dots per inch.
        LOGFONTW font {};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(handle, WM_GETFONT, 0, 0)), sizeof(font),
                   &font);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
        // A negative height asks for the character height: 8 points × 96 / 72 = 10.67, rounded to
        // 11.
        EXPECT_EQ(font.lfHeight, -11);
    }
    // After the last, back to the first.
    EXPECT_EQ(GetNextDlgTabItem(main, previous, FALSE), window->control(idFillForm));
}

TEST_F(Window, ButtonsShowTheirImagesAndNoneIsTheDefault)
{
    for (const Expected &control : expectedLayout) {
        if (control.id == idCheckList)
            continue;
        SCOPED_TRACE(control.name);
        const HWND button = window->control(control.id);
        const auto image =
                reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
        ASSERT_NE(image, nullptr);
        const SIZE size = iconSize(image);
        EXPECT_EQ(size.cx, 24);
        EXPECT_EQ(size.cy, 24);
        // The type must be a plain push button, not BS_DEFPUSHBUTTON, so no button is the default
        // one.
        EXPECT_EQ(GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    }
}

TEST_F(Window, EachControlStartsItsOwnHandler)
{
    const std::vector<std::pair<ControlId, std::string>> clicks {
            {idFillForm, "btnFillFormClick"},
            {idChoiceFile, "btnChoiceFileClick"},
            {idVerificationData, "btnVerificationDataClick"},
            {idQuit, "btnQuitClick"},
            {idCheckAll, "btnCheckAllClick"},
            {idUncheckAll, "btnUncheckAllClick"},
            {idInvertCheck, "btnInvertCheckClick"},
            {idCleanList, "btnCleanListClick"},
            {idHelp, "btnHelpClick"},
    };
    for (const auto &[id, handler] : clicks) {
        // The list is cleared before each click, so every click must produce exactly one call, and
        // that call must be its own handler.
        recorder.calls.clear();
        SendMessageW(window->control(id), BM_CLICK, 0, 0);
        // The notification may be posted rather than sent, so messages are pumped before the
        // check.
        pumpMessages();
        EXPECT_EQ(recorder.calls, std::vector<std::string> {handler});
    }

    // A double-click anywhere in the list, even with no entry under it.
    recorder.calls.clear();
    const HWND list = window->control(idCheckList);
    // The whole down, up, double-click, up sequence matches a real double-click. The point (200,
    // 100) lies inside the 447×169 list.
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 100));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 100));
    SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
    // Nothing is pumped before this check, so the call must come through the sent messages alone.
    EXPECT_EQ(recorder.calls, std::vector<std::string> {"CheckListBox1DblClick"});
}

TEST_F(Window, EnterPressesTheFocusedButtonAndEscapeNothing)
{
    // As a message loop would, the window's translate() sees the key first, and only a key it does
    // not take is translated and dispatched.
    auto key = [&](HWND focus, WPARAM virtualKey) {
        SetFocus(focus);
        MSG down {focus, WM_KEYDOWN, virtualKey, 0, 0, {}};
        if (!window->translate(down)) {
            TranslateMessage(&down);
            DispatchMessageW(&down);
        }
        pumpMessages();
    };
    SetForegroundWindow(window->handle());
    key(window->control(idInvertCheck), VK_RETURN);
    EXPECT_EQ(recorder.calls, std::vector<std::string> {"btnInvertCheckClick"});
    recorder.calls.clear();
    key(window->control(idHelp), VK_ESCAPE);
    // Escape on a button and Enter on the list both reach no handler.
    key(window->control(idCheckList), VK_RETURN);
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(Window, ClosingAsksFormCloseFromTheWindowAndFromTheTaskBar)
{
    recorder.mayClose = false;
    // The close arrives three ways: the system menu command, a close of the task bar's application
    // window, and requestClose(). Each way asks FormClose once, and its refusal keeps the window.
    SendMessageW(window->handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(window->applicationHandle(), WM_CLOSE, 0, 0);
    window->requestClose();
    EXPECT_EQ(recorder.calls, (std::vector<std::string> {"FormClose", "FormClose", "FormClose"}));
    EXPECT_TRUE(IsWindow(window->handle()));

    recorder.mayClose = true;
    // The handle is saved first, because after the close it can only be checked with IsWindow.
    const HWND main = window->handle();
    window->requestClose();
    EXPECT_FALSE(IsWindow(main));
    MSG quit {};
    // PM_REMOVE takes WM_QUIT off the queue, so it is not left behind for the pumping in TearDown.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(Window, SessionEndAndRegionalSettingsReachTheirHandlers)
{
    const HWND main = window->handle();
    // The window allows the session to end, and the query alone records nothing.
    EXPECT_EQ(SendMessageW(main, WM_QUERYENDSESSION, 0, 0), TRUE);
    // A session end that is called off is no end.
    SendMessageW(main, WM_ENDSESSION, FALSE, 0);
    EXPECT_TRUE(recorder.calls.empty());
    SendMessageW(main, WM_ENDSESSION, TRUE, 0);
    EXPECT_EQ(recorder.calls, std::vector<std::string> {"endSession"});

    recorder.calls.clear();
    // lParam names the changed section, and only "intl" reaches the regional settings handler.
    SendMessageW(main, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
    EXPECT_TRUE(recorder.calls.empty());
    SendMessageW(main, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(recorder.calls, std::vector<std::string> {"regionalSettingsChanged"});
}
