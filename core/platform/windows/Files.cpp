/*
 * Windows forms of the folder test, the folder listing and the file identity, using file
 * attributes, a FindFirstFileExW search and a handle's volume serial number and file index.
 */
#include "Platform.h"

#include <windows.h>

namespace zort::platform {

bool isFolder(const std::filesystem::path &path)
{
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::filesystem::path> filesInFolder(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> files;
    // An empty folder searches the current one; "*" matches every name in it.
    const std::filesystem::path pattern = (folder.empty() ? L"." : folder) / L"*";
    WIN32_FIND_DATAW found {};
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
    // A folder that is missing or cannot be searched gives an empty list.
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        // Hidden and system files are not shown to a user, nor are names starting with ".",
        // as elsewhere.
        if (found.cFileName[0] == L'.'
            || (found.dwFileAttributes
                & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
                   | FILE_ATTRIBUTE_DEVICE)))
            continue;
        // Names are joined to the folder as given, so an empty folder gives bare names.
        files.push_back(folder / found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path)
{
    if (path.empty())
        return std::nullopt;
    // No access asked for, every sharing allowed: never refused by another program's handle.
    const HANDLE file =
            CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info {};
    // The handle is closed whether or not the query worked.
    const bool ok = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!ok)
        return std::nullopt;
    // The 64-bit file index is built from its high and low halves; with the volume serial it plays
    // the part of the device and inode pair on POSIX.
    return FileIdentity {info.dwVolumeSerialNumber,
                         (static_cast<unsigned long long>(info.nFileIndexHigh) << 32)
                                 | info.nFileIndexLow};
}

} // namespace zort::platform
