/*
 * Reads Windows' local time and splits it into a date and a time of day, to the second.
 */
#include "Platform.h"

#include <windows.h>

namespace zort::platform {

LocalDateTime localNow()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    return {{now.wYear, now.wMonth, now.wDay}, {now.wHour, now.wMinute, now.wSecond}};
}

} // namespace zort::platform
