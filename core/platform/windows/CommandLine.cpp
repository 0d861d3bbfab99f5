#include "Platform.h"
#include "WideText.h"

// windows.h first: the shell's headers build on it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

namespace zort::platform {

namespace {

// "?" for a character the code page lacks, not a look-alike: the user sees that it is missing.
// The UTF-7 and UTF-8 code pages and a few others take no flags.
DWORD noBestFit(UINT codePage)
{
    return codePage == CP_UTF7 || codePage == 50220 || codePage == 50221 || codePage == 50222
                           || codePage == 50225 || codePage == 50227 || codePage == 50229
                           || (codePage >= 57002 && codePage <= 57011)
                   ? 0
                   : WC_NO_BEST_FIT_CHARS;
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char *argv[])
{
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) // out of memory: the narrow arguments are better than none
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(windows::utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string terminalText(std::string_view utf8)
{
    // The console's own code page; with no console (output taken by another program, as
    // a script's pipe), the OEM code page a console would have had.
    UINT codePage = GetConsoleOutputCP();
    if (codePage == 0)
        codePage = GetOEMCP();
    if (codePage == CP_UTF8)
        return std::string(utf8);
    const std::wstring wide = windows::wideFromUtf8(utf8);
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int needed = WideCharToMultiByte(codePage, noBestFit(codePage), wide.data(), size,
                                           nullptr, 0, nullptr, nullptr);
    if (needed <= 0)
        return std::string(utf8);
    std::string text(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(codePage, noBestFit(codePage), wide.data(), size, text.data(), needed,
                        nullptr, nullptr);
    return text;
}

} // namespace zort::platform
