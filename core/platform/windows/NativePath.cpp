#include "Platform.h"

#include <vector>
#include <windows.h>

namespace zort::platform {

// Windows keeps names in UTF-16, which QString holds as it is; the narrow form is the ANSI code
// page the reader's file functions take. No name read here carries an escaped byte.
QString pathFromNative(std::string_view bytes)
{
    return QString::fromLocal8Bit(bytes.data(), qsizetype(bytes.size()));
}

std::string nativePath(const QString &path)
{
    return path.toLocal8Bit().toStdString();
}

std::optional<unsigned char> escapedNameByte(char16_t unit)
{
    // The same rule as elsewhere, so that a text carried over from another system reads alike.
    if (unit >= 0xDC80 && unit <= 0xDCFF)
        return static_cast<unsigned char>(unit - 0xDC00);
    return std::nullopt;
}

QString currentFolder()
{
    const DWORD needed = GetCurrentDirectoryW(0, nullptr);
    if (needed == 0)
        return {};
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
    if (length == 0 || length >= needed)
        return {};
    return QString::fromWCharArray(buffer.data(), int(length));
}

} // namespace zort::platform
