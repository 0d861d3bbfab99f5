/*
 * Formats dates and times by these settings and builds the settings from format strings.
 * formatDate walks shortDateFormat on each call. A time format is read only once, by fromFormats,
 * which tokenizes it and keeps just the hour padding, the separator, the clock, and the marker's
 * position and case; formatTime rebuilds the time from those fields. fromStrftimeFormats first
 * rewrites strftime formats into the same notation through NotationWriter, quoting literal text so
 * that the readers treat it as text. Month and day names come from the English tables below,
 * whatever the locale.
 */
#include "RegionalSettings.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace zort {

namespace {

// Indexed by month - 1; formatDate reads it only after isValid has checked the month is in 1..12.
constexpr std::array<const char *, 12> monthNames = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
// Monday first, matching the 0..6 result of weekday.
constexpr std::array<const char *, 7> dayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};

// The minus sign goes before the zeros, so -5 at width 3 gives "-005". Widening to long long keeps
// the negation of the smallest int in range. Numbers longer than the width are written in full.
void appendPadded(std::string &out, int value, int width)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -static_cast<long long>(value) : value);
    if (negative)
        out += '-';
    for (int i = int(digits.size()); i < width; ++i)
        out += '0';
    out += digits;
}

std::string twoDigits(int value)
{
    std::string text;
    appendPadded(text, value, 2);
    return text;
}

// Gregorian rule: 1900 is not a leap year, while 2000 and 2024 are.
bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Expects a month in 1..12; isValid checks the month before it calls this.
int daysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[std::size_t(month - 1)];
}

// The year is not limited, and the last valid day depends on it, so 29 February passes only in
// leap years.
bool isValid(const CivilDate &date)
{
    return date.month >= 1 && date.month <= 12 && date.day >= 1
           && date.day <= daysInMonth(date.year, date.month);
}

// 0 for Monday .. 6 for Sunday (days counted from 1970-01-01, a Thursday).
int weekday(const CivilDate &date)
{
    // Years are counted from March so that the leap day falls last: January and February belong to
    // the previous year.
    const long long y = date.month <= 2 ? date.year - 1 : date.year;
    // Floor division into 400-year eras of 146097 days each, which also holds for negative years.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    const long long monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    // Maps March..February to 0..11, and (153*m+2)/5 gives the days before that month; for
    // example, m=10 (January) gives 306.
    const long long dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // Tracing 1970-01-01 through the lines above gives 719468 before this subtraction, so that
    // date is day 0.
    const long long days = era * 146097 + dayOfEra - 719468;
    // Adding 7 brings the negative remainders of dates before 1970 back into range, and adding 3
    // makes day 0 index 3, Thursday.
    return int(((days % 7) + 7 + 3) % 7);
}

// Reads quoted text starting at the quote at `i`: 'text' is literal, '' is one quote, and a quote
// left open runs to the end. Returns the text; `i` moves past it.
std::string readQuoted(std::string_view format, std::size_t &i)
{
    std::string text;
    std::size_t j = i + 1;
    // A quote right after the opening one is an escaped quote standing alone, not an empty quoted
    // text.
    if (j < format.size() && format[j] == '\'') {
        i = j + 1;
        return "'";
    }
    for (; j < format.size(); ++j) {
        if (format[j] == '\'') {
            if (j + 1 < format.size() && format[j + 1] == '\'') {
                text += '\'';
                ++j;
                continue;
            }
            break;
        }
        text += format[j];
    }
    // Steps past the closing quote. For an unclosed quote, i ends one past the end of the format,
    // which callers' i < size loops tolerate.
    i = j + 1;
    return text;
}

std::size_t runLength(std::string_view format, std::size_t i)
{
    std::size_t j = i;
    while (j < format.size() && format[j] == format[i])
        ++j;
    return j - i;
}

// One piece of a time format: a run of one pattern letter, or literal text.
struct TimeToken
{
    char letter = 0; // 0 for literal text
    std::size_t length = 0;
    std::string literal; // the text itself; for a letter, its run as written
};

bool isTimePatternLetter(char c)
{
    return c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 'z' || c == 'a' || c == 'A'
           || c == 'p' || c == 'P' || c == 't';
}

std::vector<TimeToken> tokenize(std::string_view format)
{
    std::vector<TimeToken> tokens;
    // Consecutive literal pieces, quoted or not, merge into one token, so the text between two
    // pattern letters is a single token that fromFormats can take as the separator.
    auto literal = [&tokens](std::string_view text) {
        if (tokens.empty() || tokens.back().letter != 0)
            tokens.push_back({});
        tokens.back().literal += text;
    };
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            literal(readQuoted(format, i));
        } else if (isTimePatternLetter(c)) {
            // "AP"/"ap" is one token: the morning/afternoon text.
            if ((c == 'a' || c == 'A') && i + 1 < format.size()
                && (format[i + 1] == 'p' || format[i + 1] == 'P')) {
                tokens.push_back({c, 2, std::string(format.substr(i, 2))});
                i += 2;
                continue;
            }
            // Other letters take their whole run: "hh" is one token of length 2, and "aa" is one
            // token that fromFormats reads as neither "a" nor "ap".
            const std::size_t length = runLength(format, i);
            tokens.push_back({c, length, std::string(format.substr(i, length))});
            i += length;
        } else {
            // Characters that are not pattern letters, including other ASCII letters, are literal
            // text.
            literal(format.substr(i, 1));
            ++i;
        }
    }
    return tokens;
}

// Case changes for the morning/afternoon texts; these are Latin in every locale that has them
// in lower and upper case, so ASCII is enough.
std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Builds a format in this file's notation, quoting literal text that could read as a pattern.
class NotationWriter
{
public:
    // Pending literal text is flushed first so that it keeps its place before the pattern.
    void pattern(std::string_view text)
    {
        flush();
        out_ += text;
    }
    // Literal text is buffered so that neighbouring pieces are quoted together: " h" becomes "'
    // h'" in one piece.
    void literal(std::string_view text) { pending_ += text; }
    std::string finish()
    {
        flush();
        return std::move(out_);
    }

private:
    void flush()
    {
        if (pending_.empty())
            return;
        // Only ASCII letters and quotes need quoting, since only they could read as patterns or
        // quote marks; "-" and "/" stay bare. For example, "it's" becomes "'it''s'".
        bool needsQuotes = false;
        for (char c : pending_)
            needsQuotes = needsQuotes || isAsciiLetter(c) || c == '\'';
        if (!needsQuotes) {
            out_ += pending_;
        } else {
            out_ += '\'';
            for (char c : pending_) {
                if (c == '\'')
                    out_ += '\'';
                out_ += c;
            }
            out_ += '\'';
        }
        pending_.clear();
    }

    std::string out_;
    std::string pending_;
};

// Default keeps each conversion's own padding; None and Zero come from the "-"/"_" and "0" flags.
enum class Padding { Default, None, Zero };

// Turns a strftime format into this file's notation. Conversions with no counterpart (week
// numbers, time zones, day of the year...) are left out.
std::string fromStrftime(std::string_view format)
{
    NotationWriter writer;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            writer.literal(format.substr(i, 1));
            continue;
        }
        const std::size_t start = i;
        ++i;
        // GNU flags: "-" and "_" drop the leading zero, "0" asks for it; then a field width and
        // the E/O modifiers, none of which change what is shown here.
        Padding padding = Padding::Default;
        // A later flag overrides an earlier one, so "%-0d" is padded.
        while (i < format.size()
               && (format[i] == '-' || format[i] == '_' || format[i] == '0' || format[i] == '^'
                   || format[i] == '#')) {
            if (format[i] == '-' || format[i] == '_')
                padding = Padding::None;
            else if (format[i] == '0')
                padding = Padding::Zero;
            ++i;
        }
        // The width must start with 1..9, because a leading 0 has already been taken as a flag.
        while (i < format.size() && format[i] >= '1' && format[i] <= '9')
            ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            ++i;
        if (i < format.size() && (format[i] == 'E' || format[i] == 'O'))
            ++i;
        // A "%" with no conversion letter after it is kept as literal text, flags included.
        if (i >= format.size()) {
            writer.literal(format.substr(start));
            break;
        }
        // Chooses the zero-padded or bare pattern: "%-d" gives "d", "%e" gives "d" and "%0e" gives
        // "dd".
        auto number = [&](const char *padded, const char *unpadded, bool paddedByDefault) {
            const bool pad =
                    padding == Padding::Default ? paddedByDefault : padding == Padding::Zero;
            writer.pattern(pad ? padded : unpadded);
        };
        switch (format[i]) {
        case 'd':
            number("dd", "d", true);
            break;
        case 'e':
            number("dd", "d", false);
            break;
        case 'm':
            number("MM", "M", true);
            break;
        case 'Y':
            writer.pattern("yyyy");
            break;
        case 'y':
            writer.pattern("yy");
            break;
        case 'b':
        case 'h':
            writer.pattern("MMM");
            break;
        case 'B':
            writer.pattern("MMMM");
            break;
        case 'a':
            writer.pattern("ddd");
            break;
        case 'A':
            writer.pattern("dddd");
            break;
        case 'D':
            writer.pattern("MM");
            writer.literal("/");
            writer.pattern("dd");
            writer.literal("/");
            writer.pattern("yy");
            break;
        case 'F':
            writer.pattern("yyyy");
            writer.literal("-");
            writer.pattern("MM");
            writer.literal("-");
            writer.pattern("dd");
            break;
        case 'x':
            // Inserts the default short date format of a fresh RegionalSettings, not the format
            // being built.
            writer.pattern(RegionalSettings().shortDateFormat);
            break;
        case 'H':
            number("HH", "H", true);
            break;
        case 'k':
            number("HH", "H", false);
            break;
        case 'I':
            number("hh", "h", true);
            break;
        case 'l':
            number("hh", "h", false);
            break;
        case 'M':
            writer.pattern("mm");
            break;
        case 'S':
            writer.pattern("ss");
            break;
        case 'p':
            writer.pattern("t");
            break; // the locale's own spelling
        case 'P':
            writer.pattern("ap");
            break; // lower case
        case 'T':
        case 'X':
            writer.pattern("HH");
            writer.literal(":");
            writer.pattern("mm");
            writer.literal(":");
            writer.pattern("ss");
            break;
        case 'R':
            writer.pattern("HH");
            writer.literal(":");
            writer.pattern("mm");
            break;
        case 'r':
            writer.pattern("hh");
            writer.literal(":");
            writer.pattern("mm");
            writer.literal(":");
            writer.pattern("ss");
            writer.literal(" ");
            writer.pattern("t");
            break;
        case 'n':
            writer.literal("\n");
            break;
        case 't':
            writer.literal("\t");
            break;
        case '%':
            writer.literal("%");
            break;
        // Other conversions write nothing, while the literal text around them is kept.
        default:
            break;
        }
    }
    return writer.finish();
}

} // namespace

std::string RegionalSettings::formatDate(const CivilDate &date) const
{
    // An invalid date gives an empty string rather than partial text.
    if (!isValid(date))
        return {};
    std::string out;
    const std::string_view format = shortDateFormat;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'') {
            // readQuoted moves i past the quoted text, so the loop continues without stepping.
            out += readQuoted(format, i);
            continue;
        }
        if (c != 'd' && c != 'M' && c != 'y') {
            out += c;
            ++i;
            continue;
        }
        // Runs longer than four are split: "ddddd" gives the full day name, then "d".
        std::size_t length = std::min<std::size_t>(runLength(format, i), 4);
        if (c == 'y') {
            // "yyyy" and "yy" are the year; a lone "y" is text, and "yyy" is "yy" then "y".
            if (length == 4) {
                appendPadded(out, date.year, 4);
            } else if (length >= 2) {
                length = 2;
                // The two-digit year drops the sign: both -1999 and 1999 give "99".
                appendPadded(out, (date.year < 0 ? -date.year : date.year) % 100, 2);
            } else {
                out += 'y';
            }
        } else {
            const int value = c == 'd' ? date.day : date.month;
            if (length == 1)
                out += std::to_string(value);
            else if (length == 2)
                appendPadded(out, value, 2);
            else {
                // Three letters take the first three characters of the English name; for example,
                // "MMM" for month 9 gives "Sep".
                const std::string name = c == 'd' ? dayNames[std::size_t(weekday(date))]
                                                  : monthNames[std::size_t(date.month - 1)];
                out += length == 3 ? name.substr(0, 3) : name;
            }
        }
        // Advances by what was used: for "yyy" that is 2, which leaves the last "y" to be written
        // as text.
        i += length;
    }
    return out;
}

std::string RegionalSettings::formatTime(const CivilTime &time) const
{
    // Out-of-range fields give an empty string; a 60th second is rejected.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0
        || time.second > 59)
        return {};
    int hours = time.hour;
    if (!clock24) {
        // On the 12-hour clock 0 becomes 12 and 13 becomes 1, so 13:05:09 gives "1:05:09" before
        // its marker.
        hours %= 12;
        if (hours == 0)
            hours = 12;
    }
    const std::string text = (hourLeadingZero ? twoDigits(hours) : std::to_string(hours))
                             + timeSeparator + twoDigits(time.minute) + timeSeparator
                             + twoDigits(time.second);
    if (clock24)
        return text;
    // Morning means hours 0..11 of the 24-hour value, not of the converted hours.
    const std::string &marker = time.hour < 12 ? amText : pmText;
    // With an empty marker text, the 12-hour time is written without one.
    if (marker.empty())
        return text;
    // Gives "PM 1:05:09" when ampmFirst is set and "1:05:09 PM" otherwise, with one space either
    // way.
    return ampmFirst ? marker + ' ' + text : text + ' ' + marker;
}

RegionalSettings RegionalSettings::fromFormats(std::string_view shortDateFormat,
                                               std::string_view timeFormat, std::string_view amText,
                                               std::string_view pmText)
{
    RegionalSettings settings;
    settings.shortDateFormat = std::string(shortDateFormat);
    settings.amText = std::string(amText);
    settings.pmText = std::string(pmText);

    // Only the first hour token and the first marker token count.
    const std::vector<TimeToken> tokens = tokenize(timeFormat);
    std::ptrdiff_t hourAt = -1;
    std::ptrdiff_t markerAt = -1;
    for (std::ptrdiff_t i = 0; i < std::ptrdiff_t(tokens.size()); ++i) {
        const char letter = tokens[std::size_t(i)].letter;
        if (hourAt < 0 && (letter == 'h' || letter == 'H'))
            hourAt = i;
        if (markerAt < 0 && (letter == 'a' || letter == 'A' || letter == 't'))
            markerAt = i;
    }
    // For example, "h:mm:ss tt" gives the tokens h, ":", mm, ":", ss, " ", tt: no leading zero,
    // ":" as the separator, and a 12-hour clock with the marker after the time.
    if (hourAt >= 0) {
        const std::size_t at = std::size_t(hourAt);
        // A single "h" drops the leading zero, while "hh" or a longer run keeps it.
        settings.hourLeadingZero = tokens[at].length >= 2;
        // The separator is whatever stands between the hours and the minutes.
        if (at + 2 < tokens.size() && tokens[at + 1].letter == 0 && tokens[at + 2].letter == 'm')
            settings.timeSeparator = tokens[at + 1].literal;
    }
    // "H" is the 24-hour clock even beside a morning/afternoon text.
    settings.clock24 = markerAt < 0 || hourAt < 0 || tokens[std::size_t(hourAt)].letter == 'H';
    if (markerAt >= 0) {
        // Without an hour token the marker is never placed first.
        settings.ampmFirst = hourAt >= 0 && markerAt < hourAt;
        // "ap" and "a" ask for lower case, "AP" and "A" for upper case, anything else ("t",
        // "tt", "aP") for the locale's own spelling.
        const std::string &marker = tokens[std::size_t(markerAt)].literal;
        // The case change applies to the texts passed in; for any other marker, the unchanged
        // copies stored above remain.
        if (marker == "ap" || marker == "a") {
            settings.amText = asciiLower(amText);
            settings.pmText = asciiLower(pmText);
        } else if (marker == "AP" || marker == "A") {
            settings.amText = asciiUpper(amText);
            settings.pmText = asciiUpper(pmText);
        }
    }
    return settings;
}

RegionalSettings RegionalSettings::fromStrftimeFormats(std::string_view dateFormat,
                                                       std::string_view timeFormat,
                                                       std::string_view amText,
                                                       std::string_view pmText)
{
    // The "C" locale (and the C library's "C.UTF-8") is what a system without regional settings
    // reports: keep the conventions of the forms' own users rather than its "03/05/24".
    if (dateFormat.empty() || timeFormat.empty()
        || (dateFormat == "%m/%d/%y" && (timeFormat == "%H:%M:%S" || timeFormat == "%T")))
        return {};
    // Otherwise both formats are rewritten into the notation and read like any other pair; amText
    // and pmText pass through to fromFormats, which may change their case.
    return fromFormats(fromStrftime(dateFormat), fromStrftime(timeFormat), amText, pmText);
}

} // namespace zort
