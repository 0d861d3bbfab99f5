#pragma once

#include <string>
#include <string_view>

// Windows names files in UTF-16; the core's texts are UTF-8. Private to the Windows layer.
namespace zort::platform::windows {

// A sequence that is not UTF-8, or a lone surrogate, becomes U+FFFD.
std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

} // namespace zort::platform::windows
