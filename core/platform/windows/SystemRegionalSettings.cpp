#include "Platform.h"
#include "WideText.h"

#include <windows.h>

namespace zort::platform {

namespace {

std::string localeText(LCTYPE what)
{
    wchar_t buffer[LOCALE_NAME_MAX_LENGTH * 4];
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buffer,
                                       int(sizeof buffer / sizeof buffer[0]));
    if (length <= 1) // the count includes the terminating zero
        return {};
    return windows::utf8FromWide(std::wstring_view(buffer, std::size_t(length - 1)));
}

} // namespace

RegionalSettings systemRegionalSettings()
{
    // The user's own choices in the regional settings, overrides included: the same formats
    // the date and time are shown in elsewhere on the desktop.
    const std::string date = localeText(LOCALE_SSHORTDATE);
    const std::string time = localeText(LOCALE_STIMEFORMAT);
    if (date.empty() || time.empty())
        return {};
    return RegionalSettings::fromFormats(date, time, localeText(LOCALE_S1159),
                                         localeText(LOCALE_S2359));
}

} // namespace zort::platform
