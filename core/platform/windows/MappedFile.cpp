#include "Platform.h"

namespace zort::platform {

// Files are not mapped here yet: the reader reads them into memory as it always has.
std::shared_ptr<const MappedFile> mapFile(const std::filesystem::path &)
{
    return nullptr;
}

} // namespace zort::platform
