/*
 * Arguments and terminal text pass through as the given bytes, with no conversion.
 */
#include "Platform.h"

namespace zort::platform {

std::vector<std::string> commandLineArguments(int argc, char *argv[])
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string terminalText(std::string_view utf8)
{
    return std::string(utf8);
}

} // namespace zort::platform
