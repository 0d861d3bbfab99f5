/*
 * Converts between std::filesystem paths, which hold UTF-16 on Windows, and the core's UTF-8 text,
 * and reads the process's current folder with a size query followed by a fetch.
 */
#include "Platform.h"
#include "WideText.h"

#include <vector>
#include <windows.h>

namespace zort::platform {

std::string pathText(const std::filesystem::path &path)
{
    return windows::utf8FromWide(path.native());
}

std::filesystem::path pathFromText(std::string_view text)
{
    return std::filesystem::path(windows::wideFromUtf8(text));
}

std::filesystem::path currentFolder()
{
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
    // The first call's count includes the terminating zero and a successful second call's excludes
    // it, so a length of at least needed means the folder grew in between.
    if (length == 0 || length >= needed)
        return {};
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

} // namespace zort::platform
