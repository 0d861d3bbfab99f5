#include "Platform.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace zort::platform {

namespace {

std::string homeFolder()
{
    if (const char *home = std::getenv("HOME"); home && home[0] == '/')
        return home;
    // No HOME (a service, a stripped environment): the account's own entry.
    std::vector<char> buffer(16384);
    struct passwd entry
    {
    };
    struct passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

} // namespace

std::filesystem::path userDataFolder()
{
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return pathFromText(data) / "zort";
    const std::string home = homeFolder();
    if (home.empty())
        return {};
    return pathFromText(home) / ".local" / "share" / "zort";
}

} // namespace zort::platform
