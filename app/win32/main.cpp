// zort.exe: the window for checking reporting-form workbooks, on Windows.
#include "FormWindow.h"
#include "MessageLoop.h"
#include "UiTexts.h"
#include "WideText.h"
#include "Win32Api.h"
#include "WindowsServices.h"

#include <exception>
#include <objbase.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // The shell and the file-open dialog want a single-threaded apartment on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    INITCOMMONCONTROLSEX controls {sizeof(controls), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    int exitCode = 1;
    try {
        zort::win32::FormWindow frmMain(instance, &zort::win32::windowsServices);
        frmMain.window().show();
        exitCode = zort::win32::runMessageLoop(frmMain.window());
    } catch (const std::exception &error) {
        // Nothing on screen yet to show it: the default error display on its own.
        MessageBoxW(nullptr, zort::win32::wide(error.what()).c_str(),
                    zort::win32::wide(zort::ui_text::applicationTitle()).c_str(),
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode;
}
