#pragma once

#include "Win32Api.h"

namespace zort::win32 {

// The program's button on the task bar: a window of no size, titled with the application title
// and showing the program's icon, that owns the main window. Activating it activates the main
// window; closing it (the task bar's close command) asks the main window to close.
class ApplicationWindow
{
public:
    explicit ApplicationWindow(HINSTANCE instance);
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow &) = delete;
    ApplicationWindow &operator=(const ApplicationWindow &) = delete;

    HWND handle() const { return m_handle; }
    void setMainWindow(HWND main) { m_main = main; }
    void show();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_handle = nullptr;
    HWND m_main = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

} // namespace zort::win32
