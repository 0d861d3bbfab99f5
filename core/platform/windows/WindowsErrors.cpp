#include "WindowsErrors.h"

#include <windows.h>

namespace zort::platform {

IoStatus ioStatusFromError(unsigned long error)
{
    // Windows' own numbers are the report's for the most part; a name the system cannot take
    // counts as an invalid name, a locked range as a locked file, either disk-full code as 112.
    switch (error) {
    case ERROR_SUCCESS:
        return {};
    case ERROR_FILE_NOT_FOUND:
        return {2};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return {3};
    case ERROR_TOO_MANY_OPEN_FILES:
        return {4};
    case ERROR_ACCESS_DENIED:
        return {5};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return {32};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return {112};
    default:
        return {static_cast<int>(error), false};
    }
}

} // namespace zort::platform
