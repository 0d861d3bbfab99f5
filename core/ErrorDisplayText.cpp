#include "ErrorDisplayText.h"

namespace zort {

std::string errorDisplayText(const std::string &message)
{
    // Every byte of a character outside ASCII is above ".", so the last byte decides alike.
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.')
        return message;
    return message + '.';
}

} // namespace zort
