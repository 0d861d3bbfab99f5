#pragma once

#include "MainWindow.h"
#include "MainWindowServices.h"
#include "Win32Api.h"
#include "un_Main.h"

#include <functional>
#include <memory>

namespace zort::win32 {

// The program's window on Windows: TfrmMain, the behaviour written once, over the Win32 view.
// The view is made first, so that the services can own their boxes and dialogs by it.
class FormWindow
{
public:
    using ServicesFor = std::function<MainWindowServices(HWND owner)>;

    FormWindow(HINSTANCE instance, const ServicesFor &services);
    ~FormWindow();
    FormWindow(const FormWindow &) = delete;
    FormWindow &operator=(const FormWindow &) = delete;

    MainWindow &window() { return m_window; }
    TfrmMain &form() { return *m_form; }

private:
    MainWindow m_window;
    std::unique_ptr<TfrmMain> m_form;
};

} // namespace zort::win32
