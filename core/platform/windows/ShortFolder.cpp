#include "Platform.h"
#include "WideText.h"

#include <vector>
#include <windows.h>

namespace zort::platform {

namespace {

// The longest short path the data source is handed: MAX_PATH less the terminating zero.
constexpr DWORD kMaxShortPath = 259;

bool namesFolder(const wchar_t *path)
{
    const DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::string shortFolder(const std::string &folder)
{
    // The 8.3 form the file system keeps; empty when it gives none (no such folder) or when it
    // is longer than 259 characters. On a volume that keeps no 8.3 names (many NTFS volumes
    // today, network shares) the system gives each such component under its long name: that
    // path is used as it stands, since it names the same folder and the data source opens the
    // workbook by it; only its length is held to the same 259 characters.
    if (folder.empty())
        return {};
    const std::wstring wide = windows::wideFromUtf8(folder);
    if (wide.empty())
        return {};
    const DWORD needed = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetShortPathNameW(wide.c_str(), buffer.data(), needed);
    if (length == 0 || length >= needed || length > kMaxShortPath)
        return {};
    if (!namesFolder(buffer.data()))
        return {};
    return windows::utf8FromWide(std::wstring_view(buffer.data(), length));
}

} // namespace zort::platform
