#include "Platform.h"

#include <langinfo.h>
#include <locale.h>

namespace zort::platform {

RegionalSettings systemRegionalSettings()
{
    // The locale the environment names for dates and times (LC_ALL, then LC_TIME, then LANG),
    // read afresh each time so that a changed environment is seen; the process's own locale is
    // left alone. A locale the system does not have is no regional settings at all.
    const locale_t locale = ::newlocale(LC_TIME_MASK, "", locale_t(nullptr));
    if (locale == locale_t(nullptr))
        return {};
    const std::string dateFormat = ::nl_langinfo_l(D_FMT, locale);
    std::string timeFormat = ::nl_langinfo_l(T_FMT, locale);
    // "%r" is the locale's own 12-hour form, spelled out in T_FMT_AMPM.
    if (timeFormat == "%r") {
        const std::string ampmFormat = ::nl_langinfo_l(T_FMT_AMPM, locale);
        if (!ampmFormat.empty())
            timeFormat = ampmFormat;
    }
    const std::string am = ::nl_langinfo_l(AM_STR, locale);
    const std::string pm = ::nl_langinfo_l(PM_STR, locale);
    ::freelocale(locale);
    return RegionalSettings::fromStrftimeFormats(dateFormat, timeFormat, am, pm);
}

} // namespace zort::platform
