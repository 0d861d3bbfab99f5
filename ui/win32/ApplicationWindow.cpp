/*
 * Gives the program a task bar button through a window of no size that owns the main window. The
 * constructor registers the class, loads the program icon at the large and small system sizes, and
 * creates the window with a pointer to this object as creation data. windowProc stores that
 * pointer and routes later messages to onMessage. setMainWindow must name the main window before
 * close and activation can be passed on; until then, a close destroys this window itself.
 */
#include "ApplicationWindow.h"

#include "ResourceIds.h"
#include "UiTexts.h"
#include "WideText.h"

namespace zort::win32 {

namespace {

const wchar_t applicationClass[] = L"ZortApplication";
constexpr UINT activateMainWindow = WM_APP + 1;

} // namespace

ApplicationWindow::ApplicationWindow(HINSTANCE instance)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ApplicationWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = applicationClass;
    RegisterClassExW(&windowClass);

    // Loaded without sharing, so each icon belongs to this object and is destroyed with it. A
    // failed load leaves the handle null, and that icon is simply not set.
    m_bigIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ZORT_ICON_PROGRAM),
                                              IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                              GetSystemMetrics(SM_CYICON), 0));
    m_smallIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(ZORT_ICON_PROGRAM),
                                                IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                GetSystemMetrics(SM_CYSMICON), 0));
    // The window's corner goes at the screen's centre, and it is created with zero width and
    // height.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    // this travels as the creation parameter. m_handle stays null until CreateWindowExW returns,
    // so every message sent during creation gets default handling.
    m_handle =
            CreateWindowExW(0, applicationClass, wide(ui_text::applicationTitle()).c_str(),
                            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                            x, y, 0, 0, nullptr, nullptr, instance, this);
    if (m_bigIcon)
        SendMessageW(m_handle, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    if (m_smallIcon)
        SendMessageW(m_handle, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
}

// The window is destroyed before the icons it was showing.
ApplicationWindow::~ApplicationWindow()
{
    if (m_handle && IsWindow(m_handle))
        DestroyWindow(m_handle);
    if (m_bigIcon)
        DestroyIcon(m_bigIcon);
    if (m_smallIcon)
        DestroyIcon(m_smallIcon);
}

void ApplicationWindow::show()
{
    // Shown without taking activation from the window that has it.
    ShowWindow(m_handle, SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK ApplicationWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam)
{
    // The first message that carries the creation parameter; from here on, the object is found
    // through the window's user data.
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *self = reinterpret_cast<ApplicationWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->m_handle)
        return DefWindowProcW(window, message, wParam, lParam);
    // Clearing the handle marks the window as gone, so the destructor does not destroy it a second
    // time.
    if (message == WM_NCDESTROY) {
        self->m_handle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->onMessage(message, wParam, lParam);
}

LRESULT ApplicationWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        // The task bar's close command: the main window asks its question.
        if (m_main && IsWindow(m_main))
            SendMessageW(m_main, WM_CLOSE, 0, 0);
        else
            DestroyWindow(m_handle);
        // Not passed to default handling, which would destroy this window whatever the main window
        // answers.
        return 0;
    case WM_ACTIVATE:
        // Only an activation (not WA_INACTIVE) while not minimised (high word zero). The switch is
        // posted rather than made here, so it happens after the current activation has been
        // handled.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            PostMessageW(m_handle, activateMainWindow, 0, 0);
        return 0;
    case activateMainWindow:
        // Nothing happens while the main window is hidden or not yet set.
        if (m_main && IsWindowVisible(m_main)) {
            // A message box open over the main window keeps the turn.
            HWND target = IsWindowEnabled(m_main) ? m_main : GetLastActivePopup(m_main);
            SetActiveWindow(target ? target : m_main);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_handle, message, wParam, lParam);
}

} // namespace zort::win32
