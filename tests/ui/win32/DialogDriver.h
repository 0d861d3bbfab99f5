#pragma once

#include "Win32Api.h"

#include <functional>
#include <string>

namespace zort::win32::test {

// A window's text, or a child's by its number.
inline std::wstring windowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
            GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring childText(HWND window, int id)
{
    const HWND child = GetDlgItem(window, id);
    return child ? windowText(child) : std::wstring();
}

inline BOOL CALLBACK findDialog(HWND window, LPARAM result)
{
    wchar_t name[16] {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
        *reinterpret_cast<HWND *>(result) = window;
        return FALSE;
    }
    return TRUE;
}

// The dialog (a message box, the file-open dialog) this thread shows now, if any.
inline HWND threadDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &findDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Acts on the next dialog this thread shows, from inside that dialog's own event loop, the way
// a user would: a test sets it up, then calls what shows the dialog.
class WhenDialogShows
{
public:
    explicit WhenDialogShows(std::function<void(HWND)> act)
        : m_act(std::move(act))
    {
        current() = this;
        m_timer = SetTimer(nullptr, 0, 30, &WhenDialogShows::tick);
    }
    ~WhenDialogShows()
    {
        KillTimer(nullptr, m_timer);
        current() = nullptr;
    }
    WhenDialogShows(const WhenDialogShows &) = delete;
    WhenDialogShows &operator=(const WhenDialogShows &) = delete;

    bool acted() const { return m_acted; }

private:
    static WhenDialogShows *&current()
    {
        static WhenDialogShows *instance = nullptr;
        return instance;
    }
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD)
    {
        WhenDialogShows *self = current();
        if (!self || self->m_acted)
            return;
        const HWND dialog = threadDialog();
        if (!dialog)
            return;
        self->m_acted = true;
        self->m_act(dialog);
    }

    std::function<void(HWND)> m_act;
    UINT_PTR m_timer = 0;
    bool m_acted = false;
};

// Presses a dialog's button as a click would.
inline void press(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// Runs what is waiting in this thread's queue.
inline void pumpMessages()
{
    MSG message {};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace zort::win32::test
