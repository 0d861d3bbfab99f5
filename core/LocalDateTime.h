#pragma once

namespace zort {

// A calendar date and a time of day as the local clock shows them.
struct CivilDate
{
    int year = 2000;
    int month = 1; // 1..12
    int day = 1; // 1..31

    friend bool operator==(const CivilDate &, const CivilDate &) = default;
};

struct CivilTime
{
    int hour = 0; // 0..23
    int minute = 0;
    int second = 0;

    friend bool operator==(const CivilTime &, const CivilTime &) = default;
};

struct LocalDateTime
{
    CivilDate date;
    CivilTime time;

    friend bool operator==(const LocalDateTime &, const LocalDateTime &) = default;
};

} // namespace zort
