/*
 * Output is gathered in this object's own 64 KiB array and written with fwrite to the C stream,
 * which is made unbuffered. The first write that fails is recorded together with its errno. At the
 * end, withOutputChecked flushes the stream and turns that recorded failure into RunFailed.
 */
#include "CheckedOutput.h"

#include "ExitStatus.h"

#include <cerrno>
#include <ostream>
#include <string>

namespace zort::cli {

CheckedOutput::CheckedOutput(std::FILE *file)
    : m_file(file)
{
    // With the C stream unbuffered, every fwrite goes straight to the system, so the call that
    // fails is the one that sees it.
    std::setvbuf(m_file, nullptr, _IONBF, 0); // this buffer is the only one
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

bool CheckedOutput::writePending()
{
    const auto size = static_cast<std::size_t>(pptr() - pbase());
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    // Once a write has failed, pending bytes are dropped and the first error number is kept.
    if (size == 0 || m_failed)
        return !m_failed;
    // Cleared so that an fwrite that fails without setting errno leaves error() at 0.
    errno = 0;
    if (std::fwrite(m_buffer.data(), 1, size, m_file) != size) {
        m_failed = true;
        m_error = errno;
    }
    return !m_failed;
}

CheckedOutput::int_type CheckedOutput::overflow(int_type c)
{
    if (!writePending())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int CheckedOutput::sync()
{
    if (!writePending())
        return -1;
    errno = 0;
    if (std::fflush(m_file) != 0) {
        m_failed = true;
        m_error = errno;
        return -1;
    }
    return 0;
}

int withOutputChecked(int status, std::ostream &out, CheckedOutput &output, std::ostream &err)
{
    out.flush();
    if (!output.failed())
        return status;
    err << "zort-check: вывод не записан полностью"
        << (output.error() != 0 ? " (I/O error " + std::to_string(output.error()) + ")"
                                : std::string())
        << ".\n";
    return RunFailed;
}

} // namespace zort::cli
