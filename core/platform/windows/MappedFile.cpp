#include "Platform.h"

namespace zort::platform {

// Files are not mapped here yet: the reader reads them into memory as it always has.
std::shared_ptr<const MappedFile> mapFile(const std::filesystem::path &)
{
    return nullptr;
}

std::shared_ptr<const MappedFile> loadFile(const std::filesystem::path &, std::uint64_t)
{
    return nullptr;
}

} // namespace zort::platform
