#include "Platform.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace zort::platform {

// A POSIX name is bytes in no fixed encoding: they are kept exactly as they are, so that a name
// in Windows-1251 bytes (an archive unpacked from Windows) names the same file on its way back.
std::string pathText(const std::filesystem::path &path)
{
    return path.native();
}

std::filesystem::path pathFromText(std::string_view text)
{
    return std::filesystem::path(std::string(text));
}

std::filesystem::path currentFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return pathFromText(buffer.data());
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace zort::platform
