/*
 * Turns a date cell's serial into regional text. The serial is rounded to whole seconds and split
 * into a day count and a time of day. The day count is shifted onto 1970-01-01 and converted to a
 * proleptic Gregorian date. Serial 60, negative serials and serials past 9999-12-31 fall back to
 * their number.
 */
#include "SerialDate.h"

#include "SqlValue.h"

#include <cmath>
#include <cstdint>

namespace zort {

namespace {

// The civil date `days` after 1970-01-01 (the proleptic Gregorian calendar).
CivilDate civilFromDays(std::int64_t days)
{
    days += 719468; // from 0000-03-01
    // 146097 days make one 400-year era; subtracting 146096 first makes the division round down
    // for negative day counts.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
            (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    // Months are counted from March, so 10 and 11 are January and February, which belong to the
    // following year.
    date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

// Days from 1970-01-01 back to 1899-12-30, serial 0 of the dates after the leap day.
constexpr std::int64_t kSerialZero = -25569;

} // namespace

std::string serialDateText(double serial, const RegionalSettings &settings)
{
    constexpr double lastSerial = 2958465; // 9999-12-31
    if (!std::isfinite(serial) || serial < 0 || serial >= lastSerial + 1)
        return numberText(serial);
    // Rounding before splitting keeps 1.9999999 as day 2 at midnight rather than day 1 at
    // 23:59:59.
    const auto seconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
    const std::int64_t days = seconds / 86400;
    const auto secondOfDay = static_cast<int>(seconds % 86400);
    const CivilTime time {secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    if (days == 0)
        return settings.formatTime(time);
    if (days == 60)
        return numberText(serial);
    // Before the leap day that never was, serials count from 1899-12-31.
    const CivilDate date = civilFromDays(kSerialZero + days + (days < 60 ? 1 : 0));
    std::string text = settings.formatDate(date);
    if (secondOfDay != 0)
        text += ' ' + settings.formatTime(time);
    return text;
}

} // namespace zort
