#pragma once

#include "ApplicationWindow.h"
#include "CheckListControl.h"
#include "MainWindowView.h"
#include "ReportWindow.h"
#include "Win32Api.h"
#include "WindowHandlers.h"
#include "WindowLayout.h"

#include <memory>
#include <vector>

namespace zort::win32 {

// frmMain on Windows: a fixed dialog-style window with the command buttons on the left, the
// document list in the middle and the list's buttons on the right. It draws and reports; what a
// click does is the handlers'.
class MainWindow : public MainWindowView
{
public:
    // Creates the window and its controls, hidden.
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;

    void setHandlers(WindowHandlers handlers);
    // Shows the window in the middle of the screen, the task bar's button with it.
    void show();

    HWND handle() const { return m_handle; }
    HWND applicationHandle() const { return m_application.handle(); }
    // A button by its number; the list's handle for idCheckList.
    HWND control(ControlId id) const;
    CheckListControl &checkList() { return *m_list; }
    HWND tooltips() const { return m_tooltips; }
    HFONT font() const { return m_font; }
    // The report's own window, once shown; null before.
    HWND reportWindow() const;

    // Keyboard navigation between the controls: true when the message was the window's.
    bool translate(MSG &message);

    void requestClose() override;
    void showReportItself(const std::filesystem::path &report) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void createControls(HINSTANCE instance);
    void click(int id);
    const std::function<void()> *handlerFor(int id) const;

    ApplicationWindow m_application;
    HWND m_handle = nullptr;
    HFONT m_font = nullptr;
    HWND m_tooltips = nullptr;
    std::vector<HWND> m_buttons;
    std::vector<HICON> m_images;
    std::unique_ptr<CheckListControl> m_list;
    std::unique_ptr<ReportWindow> m_report;
    WindowHandlers m_handlers;
    HWND m_lastFocus = nullptr;
    bool m_closing = false;
};

} // namespace zort::win32
