#pragma once

// The Windows API as the window uses it: <windows.h> first, as the others need it.
// clang-format off
#include <windows.h>
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>
#include <shellapi.h>
#include <windowsx.h>
// clang-format on
