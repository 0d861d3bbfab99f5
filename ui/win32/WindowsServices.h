#pragma once

#include "MainWindowServices.h"
#include "Win32Api.h"

namespace zort::win32 {

// The real ones on Windows: the system's message boxes and file-open dialog owned by the
// window, ShellExecuteW, the workbook source, the report beside the executable (or in the
// user's own folder when that one is not writable), the user's regional settings.
MainWindowServices windowsServices(HWND owner);

} // namespace zort::win32
