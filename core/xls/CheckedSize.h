#pragma once

#include "FormatError.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace zort::xls {

// A size worked out from a file's fields, held in 64 bits until here, as a size_t. On a 32-bit
// system a size past the address space is refused as damage instead of being cut down to its
// low bits, so that a hostile file reads alike on 32 and 64 bits.
inline std::size_t checkedSize(std::uint64_t size, std::string_view what)
{
    if (size > std::numeric_limits<std::size_t>::max())
        throw FormatError(ErrorKind::Corrupt, std::string(what) + ": " + std::to_string(size)
                                                      + " байт не умещается в памяти");
    return static_cast<std::size_t>(size);
}

} // namespace zort::xls
