#pragma once

#include "LocalDateTime.h"

#include <string>
#include <string_view>

namespace zort {

// The date and time conventions the report is written in, held as a value so that tests can
// fix them and the program can re-read them when the system's settings change. Texts are UTF-8.
struct RegionalSettings
{
    // Day "d"/"dd", month "M"/"MM"/"MMM"/"MMMM", year "yy"/"yyyy"; text in single quotes is
    // written as it stands ('' for a quote); any other character is written as it stands.
    std::string shortDateFormat = "dd.MM.yyyy";
    std::string timeSeparator = ":";
    bool hourLeadingZero = true;
    bool clock24 = true;
    std::string amText = "AM";
    std::string pmText = "PM";
    bool ampmFirst = false; // the morning/afternoon text goes before the time

    friend bool operator==(const RegionalSettings &, const RegionalSettings &) = default;

    std::string formatDate(const CivilDate &date) const;
    // Hours, minutes and seconds: see the report's layout.
    std::string formatTime(const CivilTime &time) const;

    // From the formats themselves, in the notation above with "h"/"hh" (12-hour), "H"/"HH"
    // (24-hour), "m"/"mm", "s"/"ss" and "t"/"tt" or "a"/"AP" for the morning/afternoon text in
    // the time format (quotes respected): the separator, the hours' leading zero, the clock and
    // where the morning/afternoon text goes are read from the time format.
    static RegionalSettings fromFormats(std::string_view shortDateFormat,
                                        std::string_view timeFormat, std::string_view amText,
                                        std::string_view pmText);
    // The same from the C library's formats (strftime notation, as nl_langinfo gives them for
    // D_FMT and T_FMT). A locale with no regional settings at all (the "C" locale) gives the
    // defaults above.
    static RegionalSettings fromStrftimeFormats(std::string_view dateFormat,
                                                std::string_view timeFormat,
                                                std::string_view amText, std::string_view pmText);
};

} // namespace zort
