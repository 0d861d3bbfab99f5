#pragma once

#include "RegionalSettings.h"

#include <string>

namespace zort {

// A date cell's serial made text: the date in the regional short date format, followed by the
// time when the serial has one (serial 1 is 1900-01-01; 60 is the spreadsheet's 1900-02-29,
// which has no date, so 61 is 1900-03-01). A serial below 1 is a time of day alone; a negative
// serial, 60 and serials past 9999-12-31 keep their number.
std::string serialDateText(double serial, const RegionalSettings &settings);

} // namespace zort
