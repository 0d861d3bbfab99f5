/*
 * Turns a report error number into the message shown to the user: four numbers have fixed wording
 * when mapped is set, and any other number gets a generic text.
 */
#include "ReportIoError.h"

namespace zort {

std::string ReportIoError::messageFor(int code, bool mapped)
{
    if (mapped) {
        switch (code) {
        case 2:
            return "File not found";
        case 3:
            return "Invalid filename";
        case 4:
            return "Too many open files";
        case 5:
            return "File access denied";
        default:
            break;
        }
    }
    // Reached when mapped is false or the number is not listed; for example, code 32 gives "I/O
    // error 32".
    return "I/O error " + std::to_string(code);
}

} // namespace zort
