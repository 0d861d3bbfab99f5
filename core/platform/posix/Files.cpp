/*
 * Answers file-system questions with stat calls that follow symbolic links: whether a path is a
 * folder, which regular files a folder lists, and a file's device and inode pair as its identity.
 */
#include "Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zort::platform {

bool isFolder(const std::filesystem::path &path)
{
    struct stat info
    {
    };
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::filesystem::path> filesInFolder(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> files;
    // An empty folder lists the current one, and the paths then come back as bare names.
    DIR *dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return files;
    // readdir and the names' own bytes: a name that is not UTF-8 is listed like any other.
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        // Skips ".", ".." and every hidden name.
        if (name[0] == '.')
            continue;
        struct stat info
        {
        };
        // fstatat follows links, so a link to a regular file is listed too.
        if (::fstatat(::dirfd(dir), name, &info, 0) == 0 && S_ISREG(info.st_mode))
            files.push_back(folder / pathFromText(name));
    }
    ::closedir(dir);
    return files;
}

std::optional<FileIdentity> fileIdentity(const std::filesystem::path &path)
{
    struct stat info
    {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity {static_cast<unsigned long long>(info.st_dev),
                         static_cast<unsigned long long>(info.st_ino)};
}

} // namespace zort::platform
