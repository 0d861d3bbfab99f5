#pragma once

#include <stdexcept>
#include <string>

namespace zort {

// A failed open, write or close of the report file. The code is the report's error number
// (2, 3, 4, 5, 32, 112, or the OS's own number); the message is what the user is shown.
class ReportIoError : public std::runtime_error
{
public:
    ReportIoError(int code, const std::string &message)
        : std::runtime_error(message)
        , m_code(code)
    { }

    int code() const { return m_code; }
    std::string message() const { return what(); }

    // The message for an error number: "File not found", "Invalid filename", "Too many open
    // files", "File access denied", otherwise "I/O error <code>".
    static std::string messageFor(int code, bool mapped = true);

private:
    int m_code;
};

} // namespace zort
