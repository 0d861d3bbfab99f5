/*
 * Shows a report file in a resizable window owned by the main one. The constructor registers the
 * class, creates the frame with this passed on to windowProc, then the fonts, the read-only edit
 * box and the close button, and lays them out. showReport reads the file's bytes, decodes them
 * with reportText, then shows the window and focuses the text. Closing only hides the window, and
 * WM_SIZE lays the controls out again.
 */
#include "ReportWindow.h"

#include "UiTexts.h"
#include "WideText.h"
#include "Win32Api.h"
#include "Win32Texts.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace zort::win32 {

namespace {

const wchar_t reportClass[] = L"ZortReport";
constexpr int closeId = 100;
constexpr int margin = 8;
constexpr int buttonWidth = 90;
constexpr int buttonHeight = 25;

// The report's bytes as the screen's text: Windows-1251 decoded, every line closed by CR LF as
// the edit control wants.
std::wstring reportText(const std::string &bytes)
{
    std::wstring decoded;
    if (!bytes.empty()) {
        // Two passes: the first asks for the decoded length, the second fills a buffer of exactly
        // that size. Empty input skips both calls.
        const int size = static_cast<int>(bytes.size());
        decoded.resize(static_cast<std::size_t>(
                MultiByteToWideChar(1251, 0, bytes.data(), size, nullptr, 0)));
        MultiByteToWideChar(1251, 0, bytes.data(), size, decoded.data(),
                            static_cast<int>(decoded.size()));
    }
    std::wstring text;
    // One sixteenth extra is set aside for the carriage returns added below.
    text.reserve(decoded.size() + decoded.size() / 16);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        // For example, "a\nb" becomes "a\r\nb", while "a\r\nb" stays unchanged.
        if (decoded[i] == L'\n' && (i == 0 || decoded[i - 1] != L'\r'))
            text.push_back(L'\r');
        text.push_back(decoded[i]);
    }
    return text;
}

} // namespace

ReportWindow::ReportWindow(HINSTANCE instance, HWND owner)
{
    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ReportWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = reportClass;
    RegisterClassExW(&windowClass);

    // The owner keeps this window above it and destroys it along with itself. The title stays
    // empty until showReport sets it.
    m_handle =
            CreateWindowExW(0, reportClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                            CW_USEDEFAULT, CW_USEDEFAULT, 760, 520, owner, nullptr, instance, this);
    m_font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");
    // The report's lines of stars and its columns line up only in a fixed-pitch font.
    m_fixedFont = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              FIXED_PITCH | FF_MODERN, L"Courier New");
    // Created with zero size; placeControls gives both controls their places.
    m_text = CreateWindowExW(WS_EX_CLIENTEDGE, WC_EDITW, L"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL
                                     | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                             0, 0, 0, 0, m_handle, nullptr, instance, nullptr);
    m_close = CreateWindowExW(0, WC_BUTTONW, wide(texts::closeButton()).c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                              m_handle, reinterpret_cast<HMENU>(static_cast<INT_PTR>(closeId)),
                              instance, nullptr);
    SendMessageW(m_text, WM_SETFONT, reinterpret_cast<WPARAM>(m_fixedFont), FALSE);
    SendMessageW(m_close, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // No limit of the edit control's own stands between a long report and the screen.
    SendMessageW(m_text, EM_SETLIMITTEXT, 0, 0);
    placeControls();
}

ReportWindow::~ReportWindow()
{
    if (m_handle && IsWindow(m_handle))
        DestroyWindow(m_handle);
    DeleteObject(m_fixedFont);
    DeleteObject(m_font);
}

void ReportWindow::showReport(const std::filesystem::path &report)
{
    // Read in binary mode, so the bytes, including any CR LF pairs, reach reportText unchanged.
    std::ifstream file(report, std::ios::binary);
    std::string bytes;
    if (file)
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // A file that would not open leaves the stream failed without eof. That throws here, before
    // any of the window's text changes.
    if (!file && !file.eof())
        throw std::runtime_error(
                ui_text::reportNotRead(narrow(report.native()), texts::reportNotRead()));
    SetWindowTextW(m_text, reportText(bytes).c_str());
    SetWindowTextW(m_handle, wide(texts::reportWindowTitle(narrow(report.native()))).c_str());
    // A minimised window is restored rather than just shown.
    ShowWindow(m_handle, IsIconic(m_handle) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(m_handle);
    SetFocus(m_text);
}

void ReportWindow::placeControls()
{
    RECT client {};
    GetClientRect(m_handle, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // For a 744 by 481 client area, the text box is 728 by 432 (481 − 24 − 25). The close button
    // sits at x 646, y 448. The max calls keep sizes from going below zero in a tiny window.
    MoveWindow(m_text, margin, margin, std::max(width - 2 * margin, 0),
               std::max(height - 3 * margin - buttonHeight, 0), TRUE);
    MoveWindow(m_close, width - margin - buttonWidth, height - margin - buttonHeight, buttonWidth,
               buttonHeight, TRUE);
}

LRESULT CALLBACK ReportWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *create = reinterpret_cast<CREATESTRUCTW *>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto *self = reinterpret_cast<ReportWindow *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // While the constructor runs, m_handle or m_close is still null. WM_SIZE and other messages
    // then go to the default procedure, so placeControls never runs on controls that do not exist
    // yet.
    if (!self || !self->m_handle || !self->m_close)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        self->m_handle = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self->onMessage(message, wParam, lParam);
}

LRESULT ReportWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        placeControls();
        return 0;
    case WM_COMMAND:
        // IDCANCEL comes from Esc, through the main loop's IsDialogMessageW.
        if (LOWORD(wParam) == closeId || LOWORD(wParam) == IDCANCEL) {
            ShowWindow(m_handle, SW_HIDE);
            return 0;
        }
        break;
    case WM_CLOSE:
        // Hidden, not destroyed: the next report that the desktop cannot show comes here too.
        ShowWindow(m_handle, SW_HIDE);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_handle, message, wParam, lParam);
}

} // namespace zort::win32
