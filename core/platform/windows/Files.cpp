#include "Platform.h"

#include <windows.h>

namespace zort::platform {

bool isFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const DWORD attributes = GetFileAttributesW(path.toStdWString().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QStringList filesInFolder(const QString &folder)
{
    QStringList names;
    const std::wstring pattern = (folder + QStringLiteral("\\*")).toStdWString();
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        if (name.startsWith(u'.')
            || (found.dwFileAttributes
                & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DEVICE)))
            continue;
        names << name;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // No access asked for, every sharing allowed: never refused by another program's handle.
    const HANDLE file = CreateFileW(path.toStdWString().c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    return FileIdentity {info.dwVolumeSerialNumber,
                         (static_cast<unsigned long long>(info.nFileIndexHigh) << 32)
                                 | info.nFileIndexLow};
}

} // namespace zort::platform
