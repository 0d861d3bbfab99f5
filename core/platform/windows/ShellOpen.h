#pragma once

#include <filesystem>

namespace zort::platform {

enum class ShellShow {
    Normal, // SW_SHOWNORMAL: the report, a workbook
    Restore, // SW_RESTORE: the manual
};

// Hands a file to the application registered for its kind, as the desktop's "open" does:
// no parameters, no working folder, owned by `ownerWindow` (an HWND, or null). Whether the
// shell managed it is not reported: the user sees the application or the shell's own message.
void shellOpen(const std::filesystem::path &file, ShellShow show = ShellShow::Normal,
               void *ownerWindow = nullptr);

} // namespace zort::platform
