#include "Platform.h"

#include <sys/stat.h>

namespace zort::platform {

std::string shortFolder(const std::string &folder)
{
    // POSIX file systems keep no second, shorter name: the folder's own path is its short form.
    // It is not canonicalised, so the connection string names the folder as the user did. The
    // 259-character limit of Windows short paths has no counterpart; the OS's own limit applies.
    if (folder.empty())
        return {};
    struct stat info
    {
    };
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    return folder;
}

} // namespace zort::platform
