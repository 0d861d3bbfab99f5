#include "ShellOpen.h"

// windows.h first: the shell's headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace zort::platform {

void shellOpen(const std::filesystem::path &file, ShellShow show, void *ownerWindow)
{
    ShellExecuteW(static_cast<HWND>(ownerWindow), L"open", file.c_str(), nullptr, nullptr,
                  show == ShellShow::Restore ? SW_RESTORE : SW_SHOWNORMAL);
}

} // namespace zort::platform
