#pragma once

#include <string>
#include <string_view>

namespace zort::win32 {

// Windows speaks UTF-16; the window's behaviour speaks UTF-8.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

} // namespace zort::win32
