/*
 * Builds the main window and turns its Win32 messages into calls on the handlers. The constructor
 * registers the window class and creates the frame, passing this so windowProc can find the
 * object. It then makes the font, the buttons and check list from windowLayout, and the tooltips.
 * setHandlers stores the handlers and connects the list's events to them; button clicks reach them
 * through handlerFor and click. A close request asks FormClose first; only a confirmed close sets
 * m_closing, which makes WM_DESTROY end the event loop. The report window is made on first use and
 * kept afterwards.
 */
#include "MainWindow.h"

#include "UiTexts.h"
#include "WideText.h"
#include "Win32Api.h"

#include <algorithm>
#include <cwchar>

namespace zort::win32 {

namespace {

const wchar_t mainClass[] = L"ZortMainWindow";

// A fixed dialog frame: no resizing, no minimise or maximise box, no icon in the title bar.
constexpr DWORD mainStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD mainExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

HFONT makeWindowFont()
{
    // "MS Sans Serif", 8 points at 96 dots per inch.
    return CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance)
    : m_application(instance)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour index plus one is how Win32 accepts a system colour as a class brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = mainClass;
    RegisterClassExW(&windowClass);

    RECT frame {0, 0, clientWidth, clientHeight};
    // Grows the client rectangle to the full window size for this style, so the client area is
    // exactly clientWidth by clientHeight.
    AdjustWindowRectEx(&frame, mainStyle, FALSE, mainExStyle);
    // The application window is passed as the parent, which for a WS_POPUP window makes it the
    // owner. Messages sent during this call arrive while m_handle is still null, so windowProc
    // hands them to the default procedure.
    m_handle = CreateWindowExW(mainExStyle, mainClass, wide(ui_text::windowCaption()).c_str(),
                               mainStyle, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                               m_application.handle(), nullptr, instance, this);
    m_application.setMainWindow(m_handle);
    // Made after the window but before the controls, which are all given this font.
    m_font = makeWindowFont();
    createControls(instance);
}

MainWindow::~MainWindow()
{
    // The report window is owned by this window, so its own object destroys it first, while both
    // objects still exist.
    m_report.reset();
    // Gone with its owner, not closed by the user: the event loop is not told to end.
    m_closing = false;
    // After a confirmed close, WM_NCDESTROY has already nulled m_handle, so the window is not
    // destroyed twice.
    if (m_handle && IsWindow(m_handle))
        DestroyWindow(m_handle);
    // The list object is released only after the window and its child controls have been
    // destroyed.
    m_list.reset();
    // Icons from LoadImageW without LR_SHARED must be freed; the buttons that showed them are
    // already gone.
    for (HICON image : m_images)
        DestroyIcon(image);
    // Deleted last, after every control that used it.
    if (m_font)
        DeleteObject(m_font);
}

void MainWindow::createControls(HINSTANCE instance)
{
    // Controls are made in tab order: the order of creation is the order of the tab key.
    for (const ControlPlace &place : windowLayout) {
        // The list is built by its own class from a rectangle. For example, left 100 and width 200
        // give a right edge of 300.
        if (place.id == idCheckList) {
            const RECT rect {place.left, place.top, place.left + place.width,
                             place.top + place.height};
            m_list = std::make_unique<CheckListControl>(m_handle, place.id, rect, m_font);
            continue;
        }
        // A place may have no caption function; the button is then made with empty text.
        const std::wstring caption = place.caption ? wide(place.caption()) : std::wstring();
        // The control id travels as the menu handle, so WM_COMMAND carries it and GetDlgItem can
        // find the button by it.
        HWND button = CreateWindowExW(
                0, WC_BUTTONW, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                place.left, place.top, place.width, place.height, m_handle,
                reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)), instance, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        // The image beside the caption, or alone and centred on a button without one.
        if (auto image = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(place.image),
                                                       IMAGE_ICON, buttonImageSize, buttonImageSize,
                                                       LR_DEFAULTCOLOR))) {
            // Kept so the destructor can free it.
            m_images.push_back(image);
            SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
        }
        // Kept for the Enter key, which clicks only one of these buttons.
        m_buttons.push_back(button);
    }

    m_tooltips =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, m_handle, nullptr, instance, nullptr);
    for (const ControlPlace &place : windowLayout) {
        if (!place.tooltip)
            continue;
        std::wstring tip = wide(place.tooltip());
        TTTOOLINFOW tool {};
        tool.cbSize = sizeof(tool);
        // With TTF_IDISHWND, uId holds the control's handle. TTF_SUBCLASS lets the tooltip watch
        // that control's mouse messages itself.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_handle;
        tool.uId = reinterpret_cast<UINT_PTR>(control(place.id));
        tool.lpszText = tip.data();
        SendMessageW(m_tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Must come after construction, because m_list is dereferenced here.
void MainWindow::setHandlers(WindowHandlers handlers)
{
    m_handlers = std::move(handlers);
    // The lambdas read m_handlers each time they run, so a later setHandlers applies without
    // wiring the list again. An empty handler is skipped.
    m_list->setEvents({
            [this] {
                if (m_handlers.CheckListBox1DblClick)
                    m_handlers.CheckListBox1DblClick();
            },
            [this](std::vector<std::filesystem::path> files) {
                if (m_handlers.filesDropped)
                    m_handlers.filesDropped(std::move(files));
            },
    });
}

void MainWindow::show()
{
    // In the middle of the screen, frame and all.
    RECT frame {};
    GetWindowRect(m_handle, &frame);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // For example, a 1024-pixel-wide screen and a 600-pixel window give x = 212.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    SetWindowPos(m_handle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_application.show();
    ShowWindow(m_handle, SW_SHOW);
    UpdateWindow(m_handle);
    SetForegroundWindow(m_handle);
}

// The list's handle comes from its object; every other id is looked up as a child of the window.
HWND MainWindow::control(ControlId id) const
{
    if (id == idCheckList)
        return m_list ? m_list->handle() : nullptr;
    return GetDlgItem(m_handle, id);
}

HWND MainWindow::reportWindow() const
{
    return m_report ? m_report->handle() : nullptr;
}

// The report window gets the first try, so Tab and Esc work inside it. Esc there becomes an
// IDCANCEL command, which hides it.
bool MainWindow::translate(MSG &message)
{
    if (m_report && m_report->handle() && IsDialogMessageW(m_report->handle(), &message))
        return true;
    // m_handle is null once the window is destroyed, so messages are no longer claimed then.
    return m_handle && IsWindow(m_handle) && IsDialogMessageW(m_handle, &message);
}

void MainWindow::requestClose()
{
    // Sent as WM_CLOSE, so FormClose is asked exactly as for a close from the title bar.
    SendMessageW(m_handle, WM_CLOSE, 0, 0);
}

void MainWindow::showReportItself(const std::filesystem::path &report)
{
    // Created on first use and owned by this window. Closing only hides it, so the same object is
    // reused after that.
    if (!m_report)
        m_report = std::make_unique<ReportWindow>(GetModuleHandleW(nullptr), m_handle);
    m_report->showReport(report);
}

// Returns a pointer into m_handlers, or null for any id without a handler, such as IDCANCEL.
const std::function<void()> *MainWindow::handlerFor(int id) const
{
    switch (id) {
    case idFillForm:
        return &m_handlers.btnFillFormClick;
    case idChoiceFile:
        return &m_handlers.btnChoiceFileClick;
    case idVerificationData:
        return &m_handlers.btnVerificationDataClick;
    case idQuit:
        return &m_handlers.btnQuitClick;
    case idCheckAll:
        return &m_handlers.btnCheckAllClick;
    case idUncheckAll:
        return &m_handlers.btnUncheckAllClick;
    case idInvertCheck:
        return &m_handlers.btnInvertCheckClick;
    case idCleanList:
        return &m_handlers.btnCleanListClick;
    case idHelp:
        return &m_handlers.btnHelpClick;
    default:
        return nullptr;
    }
}

void MainWindow::click(int id)
{
    // A copy: the handler may replace the handlers while it runs.
    const std::function<void()> *handler = handlerFor(id);
    // An unknown id or an empty handler does nothing.
    if (handler && *handler) {
        const std::function<void()> run = *handler;
        run();
    }
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stores the this pointer that CreateWindowExW passed. Messages that arrive before WM_NCCREATE
    // find no object and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *self = reinterpret_cast<MainWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // Nulling m_handle tells the destructor, translate and the m_handle check below that the
        // window is gone.
        self->m_handle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    if (message == WM_MEASUREITEM) {
        // Asked while the list is made, before the window knows its handle.
        auto *item = reinterpret_cast<MEASUREITEMSTRUCT *>(lParam);
        HDC dc = GetDC(window);
        const HGDIOBJ previous = SelectObject(dc, self->m_font);
        TEXTMETRICW metrics {};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
        // Each list row is as tall as the window font's text height.
        item->itemHeight = static_cast<UINT>(metrics.tmHeight);
        return TRUE;
    }
    // Messages sent while CreateWindowExW is still running, before m_handle is set, get default
    // handling.
    if (!self->m_handle)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->onMessage(message, wParam, lParam);
}

LRESULT MainWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // Other button notifications, and commands that are not button clicks, fall through to the
        // default procedure.
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        if (id == IDOK) {
            // Enter presses the button that has the focus; there is no default button.
            const HWND focus = GetFocus();
            // Only the push buttons react to Enter. With the focus on the list, Enter does
            // nothing.
            if (std::find(m_buttons.begin(), m_buttons.end(), focus) != m_buttons.end())
                click(GetDlgCtrlID(focus));
            return 0;
        }
        click(id);
        return 0;
    }
    case WM_DRAWITEM: {
        const auto *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lParam);
        // The check list is the only owner-drawn control.
        if (m_list && item->CtlID == static_cast<UINT>(idCheckList)) {
            m_list->draw(*item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // Back to the control that had the focus when the window was left.
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(m_handle, focus))
                m_lastFocus = focus;
        } else {
            HWND target = m_lastFocus && IsWindow(m_lastFocus) && IsChild(m_handle, m_lastFocus)
                                  ? m_lastFocus
                                  : GetNextDlgTabItem(m_handle, nullptr, FALSE);
            if (target)
                SetFocus(target);
        }
        // Returning without calling the default procedure keeps it from moving the focus to the
        // frame itself.
        return 0;
    case WM_CLOSE:
        // With no FormClose handler, the window closes. When FormClose returns false, the window
        // stays open.
        if (!m_handlers.FormClose || m_handlers.FormClose()) {
            m_closing = true;
            // Leads to WM_DESTROY below, which posts quit code 0; runMessageLoop then returns 0.
            DestroyWindow(m_handle);
        }
        return 0;
    case WM_DESTROY:
        // The confirmed close ends the program's event loop.
        if (m_closing)
            PostQuitMessage(0);
        return 0;
    case WM_QUERYENDSESSION:
        // The window never holds up the end of the session.
        return TRUE;
    case WM_ENDSESSION:
        // The session ends for certain: the window closes without asking.
        if (wParam && m_handlers.endSession)
            m_handlers.endSession();
        return 0;
    case WM_SETTINGCHANGE:
        // lParam may be null or name another section; only a change to the "intl" section calls
        // the handler.
        if (lParam && std::wcscmp(reinterpret_cast<const wchar_t *>(lParam), L"intl") == 0
            && m_handlers.regionalSettingsChanged)
            m_handlers.regionalSettingsChanged();
        break;
    default:
        break;
    }
    return DefWindowProcW(m_handle, message, wParam, lParam);
}

} // namespace zort::win32
