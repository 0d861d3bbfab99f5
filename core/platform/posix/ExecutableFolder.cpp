/*
 * Finds the running program's folder from the /proc/self/exe link.
 */
#include "Platform.h"

#include <limits.h>
#include <unistd.h>

namespace zort::platform {

std::filesystem::path executableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // A link that fills the whole buffer may be truncated, so it counts as a failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return pathFromText(std::string_view(buffer, std::size_t(length))).parent_path();
}

} // namespace zort::platform
