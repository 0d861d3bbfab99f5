#pragma once

#include "Win32Api.h"

#include <filesystem>

namespace zort::win32 {

// The finished report in a window of the program's own, for a desktop that has nothing to show
// a text file with: the report's text, read only, in a fixed-pitch font, and a close button.
class ReportWindow
{
public:
    ReportWindow(HINSTANCE instance, HWND owner);
    ~ReportWindow();
    ReportWindow(const ReportWindow &) = delete;
    ReportWindow &operator=(const ReportWindow &) = delete;

    // Reads the report (Windows-1251) and shows it. Throws with a message for the user when the
    // report cannot be read; the window is then left as it was.
    void showReport(const std::filesystem::path &report);
    HWND handle() const { return m_handle; }
    HWND textHandle() const { return m_text; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void placeControls();

    HWND m_handle = nullptr;
    HWND m_text = nullptr;
    HWND m_close = nullptr;
    HFONT m_fixedFont = nullptr;
    HFONT m_font = nullptr;
};

} // namespace zort::win32
