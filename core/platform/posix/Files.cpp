#include "Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace zort::platform {

bool isFolder(const QString &path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && ::stat(nativePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

QStringList filesInFolder(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(nativePath(folder).c_str());
    if (!dir)
        return names;
    // readdir, not a toolkit's listing: a name that is not UTF-8 is listed like any other.
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        struct stat info
        {
        };
        if (::fstatat(::dirfd(dir), name, &info, 0) == 0 && S_ISREG(info.st_mode))
            names << pathFromNative(name);
    }
    ::closedir(dir);
    return names;
}

std::optional<FileIdentity> fileIdentity(const QString &path)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(nativePath(path).c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity {static_cast<unsigned long long>(info.st_dev),
                         static_cast<unsigned long long>(info.st_ino)};
}

} // namespace zort::platform
