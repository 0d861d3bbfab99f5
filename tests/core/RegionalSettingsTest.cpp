/*
 * Checks how RegionalSettings writes times and dates, and how it is built from format strings.
 * formatTime builds its text from a few fields: the clock, the hour zero, the separator, and the
 * marker's position and texts. The time tests therefore set those fields directly, while
 * formatDate follows the shortDateFormat pattern. fromFormats reads a pattern-style time format
 * into those same fields, and fromStrftimeFormats does the same for C library strftime formats.
 * Because of this, a locale's formats pass through the fields and come out in the report's own
 * form rather than as strftime would print them.
 */
#include "RegionalSettings.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace zort;

namespace {

// Builds settings in which only the time fields differ from the defaults; the date format keeps
// its default.
RegionalSettings settings(bool clock24, bool leadingZero, std::string separator = ":",
                          bool ampmFirst = false, std::string am = "AM", std::string pm = "PM")
{
    RegionalSettings s;
    s.clock24 = clock24;
    s.hourLeadingZero = leadingZero;
    s.timeSeparator = std::move(separator);
    s.ampmFirst = ampmFirst;
    s.amText = std::move(am);
    s.pmText = std::move(pm);
    return s;
}

struct TimeCase
{
    RegionalSettings settings;
    CivilTime time;
    const char *expected;
};

// gtest finds PrintTo by argument-dependent lookup and uses it to show a failing parameter. Here
// the expected text names the case, so RegionalSettings needs no printer of its own.
void PrintTo(const TimeCase &c, std::ostream *os)
{
    *os << c.expected;
}

class TimeFormat : public testing::TestWithParam<TimeCase>
{
};

TEST_P(TimeFormat, FollowsTheSettings)
{
    EXPECT_EQ(GetParam().settings.formatTime(GetParam().time), GetParam().expected);
}

// On the 24-hour clock the hour runs 0 to 23 and is padded to two digits only when hourLeadingZero
// is set. The separator stands between all three parts, as "14.03.00" shows.
INSTANTIATE_TEST_SUITE_P(
        Clock24, TimeFormat,
        testing::Values(TimeCase {settings(true, true), CivilTime {9, 5, 7}, "09:05:07"},
                        TimeCase {settings(true, false), CivilTime {9, 5, 7}, "9:05:07"},
                        TimeCase {settings(true, false), CivilTime {0, 0, 0}, "0:00:00"},
                        TimeCase {settings(true, false), CivilTime {23, 59, 59}, "23:59:59"},
                        TimeCase {settings(true, true, "."), CivilTime {14, 3, 0}, "14.03.00"},
                        // The 24-hour clock writes no morning/afternoon text at all.
                        TimeCase {settings(true, false, ":", true), CivilTime {13, 4, 5},
                                  "13:04:05"}));

// The 12-hour clock turns hour 0 into 12 AM, 12 into 12 PM and 13 into 1 PM. The marker is joined
// by one space, before the time when ampmFirst is set, and an empty marker text leaves no space,
// as "3:30:00" shows.
INSTANTIATE_TEST_SUITE_P(
        Clock12, TimeFormat,
        testing::Values(TimeCase {settings(false, false), CivilTime {0, 0, 0}, "12:00:00 AM"},
                        TimeCase {settings(false, false), CivilTime {11, 59, 59}, "11:59:59 AM"},
                        TimeCase {settings(false, false), CivilTime {12, 0, 0}, "12:00:00 PM"},
                        TimeCase {settings(false, false), CivilTime {13, 4, 5}, "1:04:05 PM"},
                        TimeCase {settings(false, true), CivilTime {9, 5, 7}, "09:05:07 AM"},
                        TimeCase {settings(false, true), CivilTime {21, 5, 7}, "09:05:07 PM"},
                        TimeCase {settings(false, false, ":", true), CivilTime {13, 4, 5},
                                  "PM 1:04:05"},
                        TimeCase {settings(false, true, ".", true, "午前", "午後"),
                                  CivilTime {8, 0, 9}, "午前 08.00.09"},
                        TimeCase {settings(false, false, ":", false, "", ""), CivilTime {15, 30, 0},
                                  "3:30:00"}));

TEST(DateFormat, UsesTheShortDateFormat)
{
    struct Case
    {
        const char *format;
        CivilDate date;
        const char *expected;
    };
    // Patterns are runs of one letter. d and dd give the day, ddd and dddd the weekday name, and M
    // to MMMM the month in the same way. yy gives the last two digits of the year, and yyyy the
    // year padded to four, so 987 becomes "0987".
    const Case cases[] = {
            {"dd.MM.yyyy", {2024, 3, 5}, "05.03.2024"},
            {"M/d/yy", {2024, 3, 5}, "3/5/24"},
            {"yyyy-MM-dd", {1999, 12, 31}, "1999-12-31"},
            {"d.M.yy", {2007, 11, 22}, "22.11.07"},
            {"yy", {2000, 1, 1}, "00"},
            {"yyyy", {987, 6, 1}, "0987"},
            // Names, in the toolkit's own English, as the report has always written them.
            {"ddd, d MMM yyyy", {2024, 3, 5}, "Tue, 5 Mar 2024"},
            {"dddd d MMMM", {2024, 2, 29}, "Thursday 29 February"},
            {"dddd", {2000, 1, 2}, "Sunday"},
            {"ddd", {1900, 3, 1}, "Thu"},
            // Quoted text, a doubled quote, and one left open.
            {"d 'de' MMMM", {2024, 9, 1}, "1 de September"},
            {"dd''MM", {2024, 3, 5}, "05'03"},
            {"'Дата' yyyy 'it''s'", {2024, 3, 5}, "Дата 2024 it's"},
            {"yyyy 'd", {2024, 3, 5}, "2024 d"},
            // A lone "y" is text, "yyy" is "yy" and "y", runs past four start again.
            {"y yyy", {2024, 3, 5}, "y 24y"},
            {"ddddd", {2024, 3, 5}, "Tuesday5"},
            // Text outside ASCII passes as it is.
            {"yyyy年MM月dd日", {2024, 3, 5}, "2024年03月05日"},
    };
    // A run longer than a pattern is read as the longest pattern followed by the rest: "ddddd" is
    // "dddd" and then "d", giving "Tuesday5".
    for (const Case &c : cases) {
        // Only the date format is changed, so each case shows that format alone.
        RegionalSettings s;
        s.shortDateFormat = c.format;
        EXPECT_EQ(s.formatDate(c.date), c.expected) << c.format;
    }
    // A date that does not exist gives no text.
    EXPECT_EQ(RegionalSettings().formatDate({2023, 2, 29}), "");
    // 2023 is not a leap year, so the case above is no date; month 13 is out of range.
    EXPECT_EQ(RegionalSettings().formatDate({2024, 13, 1}), "");
}

// One time pattern and the fields fromFormats must read from it, with "am" and "pm" passed as the
// marker texts.
struct FormatCase
{
    const char *timeFormat;
    const char *separator;
    bool leadingZero;
    bool clock24;
    bool ampmFirst;
    const char *am; // as the settings keep it, from "am"/"pm" given
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.timeFormat;
}

class TimeFormatAnalysis : public testing::TestWithParam<FormatCase>
{
};

TEST_P(TimeFormatAnalysis, ReadsSeparatorZeroClockAndMarker)
{
    const FormatCase &c = GetParam();
    // The date format only passes through, so the time pattern is the one thing that varies
    // between cases.
    const RegionalSettings s =
            RegionalSettings::fromFormats("dd.MM.yyyy", c.timeFormat, "am", "pm");
    const std::string format = c.timeFormat;
    EXPECT_EQ(s.timeSeparator, c.separator) << format;
    EXPECT_EQ(s.hourLeadingZero, c.leadingZero) << format;
    EXPECT_EQ(s.clock24, c.clock24) << format;
    EXPECT_EQ(s.ampmFirst, c.ampmFirst) << format;
    EXPECT_EQ(s.amText, c.am) << format;
    EXPECT_EQ(s.shortDateFormat, "dd.MM.yyyy");
}

// The separator is the text between the hour and minute patterns, and quoted text counts, as " h "
// shows. A doubled HH or hh sets the leading zero, and a marker before the hour sets ampmFirst.
// The marker's case decides amText: "AP" turns the given "am" into "AM", while "ap", "aP", "a",
// "t" and "tt" keep it as given.
INSTANTIATE_TEST_SUITE_P(
        Formats, TimeFormatAnalysis,
        testing::Values(FormatCase {"HH:mm:ss", ":", true, true, false, "am"},
                        FormatCase {"H:mm:ss", ":", false, true, false, "am"},
                        FormatCase {"h:mm:ss AP", ":", false, false, false, "AM"},
                        FormatCase {"hh:mm:ss ap", ":", true, false, false, "am"},
                        FormatCase {"h:mm:ss a", ":", false, false, false, "am"},
                        FormatCase {"AP h:mm:ss", ":", false, false, true, "AM"},
                        FormatCase {"aPhh.mm.ss", ".", true, false, true, "am"},
                        FormatCase {"H.mm.ss", ".", false, true, false, "am"},
                        FormatCase {"HH' h 'mm' min 'ss", " h ", true, true, false, "am"},
                        // "H" is the 24-hour clock even when a marker is shown beside it.
                        FormatCase {"H:mm:ss AP", ":", false, true, false, "AM"},
                        // A quoted "h" or "AP" is text, not a pattern.
                        FormatCase {"'AP' HH:mm:ss", ":", true, true, false, "am"},
                        FormatCase {"h:mm:ss AP t", ":", false, false, false, "AM"},
                        // "t" and "tt": the morning/afternoon text as the locale spells it.
                        FormatCase {"h:mm:ss tt", ":", false, false, false, "am"},
                        FormatCase {"tt hh:mm:ss", ":", true, false, true, "am"}));

// The C library's formats (nl_langinfo's D_FMT, T_FMT or, where T_FMT is "%r", T_FMT_AMPM,
// AM_STR and PM_STR) as real locales give them, and what the report then writes.
struct StrftimeCase
{
    // The locale field only names the case for PrintTo; the settings come from the four formats
    // and texts alone.
    const char *locale;
    const char *dateFormat;
    const char *timeFormat;
    const char *am;
    const char *pm;
    const char *date; // 5 March 2024
    const char *afternoon; // 14:03:09
    const char *morning; // 00:03:09
};

void PrintTo(const StrftimeCase &c, std::ostream *os)
{
    *os << c.locale;
}

class StrftimeFormats : public testing::TestWithParam<StrftimeCase>
{
};

TEST_P(StrftimeFormats, WriteWhatTheLocaleShows)
{
    const StrftimeCase &c = GetParam();
    const RegionalSettings s =
            RegionalSettings::fromStrftimeFormats(c.dateFormat, c.timeFormat, c.am, c.pm);
    EXPECT_EQ(s.formatDate({2024, 3, 5}), c.date);
    EXPECT_EQ(s.formatTime({14, 3, 9}), c.afternoon);
    // Hour 0 shows how each clock writes midnight: 12 on the 12-hour clock, and 00 or 0 on the
    // 24-hour clock.
    EXPECT_EQ(s.formatTime({0, 3, 9}), c.morning);
}

INSTANTIATE_TEST_SUITE_P(
        Locales, StrftimeFormats,
        testing::Values(
                StrftimeCase {"ru_RU", "%d.%m.%Y", "%T", "", "", "05.03.2024", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"de_DE", "%d.%m.%Y", "%T", "", "", "05.03.2024", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"en_US", "%m/%d/%Y", "%I:%M:%S %p", "AM", "PM", "03/05/2024",
                              "02:03:09 PM", "12:03:09 AM"},
                // "%r" given as it stands: the POSIX 12-hour form.
                StrftimeCase {"en_US %r", "%m/%d/%Y", "%r", "AM", "PM", "03/05/2024", "02:03:09 PM",
                              "12:03:09 AM"},
                StrftimeCase {"en_GB", "%d/%m/%y", "%T", "am", "pm", "05/03/24", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"fr_CA", "%Y-%m-%d", "%H:%M:%S", "", "", "2024-03-05", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"uk_UA", "%d.%m.%y", "%T", "", "", "05.03.24", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"ko_KR", "%Y년 %m월 %d일", "%p %I:%M:%S", "오전", "오후",
                              "2024년 03월 05일", "오후 02:03:09", "오전 12:03:09"},
                // One separator stands between hours, minutes and seconds alike.
                StrftimeCase {"ja_JP", "%Y年%m月%d日", "%H時%M分%S秒", "午前", "午後",
                              "2024年03月05日", "14時03時09", "00時03時09"},
                // No regional settings at all: the forms' own conventions, not "03/05/24".
                StrftimeCase {"C", "%m/%d/%y", "%H:%M:%S", "AM", "PM", "05.03.2024", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"C.UTF-8", "%m/%d/%y", "%T", "AM", "PM", "05.03.2024", "14:03:09",
                              "00:03:09"},
                StrftimeCase {"nothing read", "", "", "", "", "05.03.2024", "14:03:09", "00:03:09"},
                // The C library's own extensions: no padding, space padding, lower case.
                StrftimeCase {"GNU flags", "%-d.%-m.%Y", "%-I:%M:%S %P", "AM", "PM", "5.3.2024",
                              "2:03:09 pm", "12:03:09 am"},
                StrftimeCase {"space padded", "%e %b %Y", "%l:%M:%S %p", "AM", "PM", "5 Mar 2024",
                              "2:03:09 PM", "12:03:09 AM"},
                StrftimeCase {"k", "%F", "%k:%M:%S", "", "", "2024-03-05", "14:03:09", "0:03:09"},
                StrftimeCase {"modifiers", "%Ed.%Om.%EY", "%OH:%OM:%OS", "", "", "05.03.2024",
                              "14:03:09", "00:03:09"},
                StrftimeCase {"D", "%D", "%R", "", "", "03/05/24", "14:03:09", "00:03:09"},
                // Letters and quotes of the text between conversions stay text.
                StrftimeCase {"text", "%d 'day' %B %% %Y", "%Hh%M", "", "", "05 'day' March % 2024",
                              "14h03h09", "00h03h09"}));

TEST(StrftimeFormats, GiveTheSettingsThemselves)
{
    // The US formats read into the same fields a pattern would set: "MM/dd/yyyy", a 12-hour clock
    // with its zero, and the marker after the time.
    const RegionalSettings us =
            RegionalSettings::fromStrftimeFormats("%m/%d/%Y", "%I:%M:%S %p", "AM", "PM");
    EXPECT_EQ(us.shortDateFormat, "MM/dd/yyyy");
    EXPECT_FALSE(us.clock24);
    EXPECT_TRUE(us.hourLeadingZero);
    EXPECT_FALSE(us.ampmFirst);
    EXPECT_EQ(us.amText, "AM");

    const RegionalSettings ru = RegionalSettings::fromStrftimeFormats("%d.%m.%Y", "%T", "", "");
    EXPECT_EQ(ru.shortDateFormat, "dd.MM.yyyy");
    // "%T" with empty marker texts reads exactly as "HH:mm:ss" does.
    EXPECT_EQ(ru, RegionalSettings::fromFormats("dd.MM.yyyy", "HH:mm:ss", "", ""));

    // The C locale's own formats count as no regional settings and give the defaults, which write
    // dates as "05.03.2024".
    EXPECT_EQ(RegionalSettings::fromStrftimeFormats("%m/%d/%y", "%H:%M:%S", "AM", "PM"),
              RegionalSettings());
}

} // namespace
