// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckedOutput.h"
#include "CheckerMain.h"
#include "Platform.h"

#include <iostream>
#include <streambuf>
#include <string>

namespace {

// A printed report line in the terminal's own encoding (the Windows console's code page).
std::string terminalLine(std::string_view line)
{
    return zort::platform::terminalText(zort::cli::utf8TerminalLine(line));
}

// Standard error in the terminal's own encoding, a line at a time: messages are made in UTF-8.
class TerminalErrors : public std::streambuf
{
public:
    explicit TerminalErrors(std::streambuf *target)
        : m_target(target)
    { }
    ~TerminalErrors() override { sync(); }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return sync() == 0 ? traits_type::not_eof(c) : traits_type::eof();
        m_line += traits_type::to_char_type(c);
        if (traits_type::to_char_type(c) == '\n' && sync() != 0)
            return traits_type::eof();
        return c;
    }

    int sync() override
    {
        if (m_line.empty())
            return m_target->pubsync();
        const std::string text = zort::platform::terminalText(m_line);
        m_line.clear();
        const auto size = static_cast<std::streamsize>(text.size());
        return m_target->sputn(text.data(), size) == size && m_target->pubsync() == 0 ? 0 : -1;
    }

private:
    std::streambuf *m_target;
    std::string m_line;
};

} // namespace

int main(int argc, char *argv[])
{
    zort::platform::failWritesPastFileSizeLimit();
    zort::cli::CheckedOutput output(stdout);
    std::ostream out(&output);
    TerminalErrors errors(std::cerr.rdbuf());
    std::ostream err(&errors);
    const int status = zort::cli::runZortCheck(zort::platform::commandLineArguments(argc, argv),
                                               out, err, ZORT_VERSION, terminalLine);
    return zort::cli::withOutputChecked(status, out, output, err);
}
