#include "Platform.h"

// windows.h first: the shell's headers build on it.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

namespace zort::platform {

std::filesystem::path userDataFolder()
{
    // The user's local application data (%LOCALAPPDATA%), as the shell knows it: it is not
    // roamed between machines, which suits a report about this machine's files.
    PWSTR folder = nullptr;
    std::filesystem::path found;
    if (SUCCEEDED(
                SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DONT_VERIFY, nullptr, &folder))
        && folder && folder[0])
        found = std::filesystem::path(folder) / L"zort";
    CoTaskMemFree(folder);
    if (!found.empty())
        return found;
    // No shell folder (a stripped-down system): the environment's own word for it.
    wchar_t buffer[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    return std::filesystem::path(std::wstring(buffer, length)) / L"zort";
}

} // namespace zort::platform
