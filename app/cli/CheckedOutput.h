#pragma once

#include <array>
#include <cstdio>
#include <iosfwd>
#include <streambuf>

namespace zort::cli {

// Standard output that remembers why it failed: the error number of the first write that did
// not go through, which a stream's failure flag alone does not keep. Written in large pieces
// straight to the C library's unbuffered stream.
class CheckedOutput : public std::streambuf
{
public:
    explicit CheckedOutput(std::FILE *file);
    CheckedOutput(const CheckedOutput &) = delete;
    CheckedOutput &operator=(const CheckedOutput &) = delete;

    bool failed() const { return m_failed; }
    // The system's error number of the first failed write; 0 when it gave none.
    int error() const { return m_error; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool writePending();

    std::FILE *m_file;
    bool m_failed = false;
    int m_error = 0;
    std::array<char, 64 * 1024> m_buffer {};
};

// What was printed must have reached its destination: a full disk, a closed output or a
// file-size limit on standard output is a failed run, not a success. Flushes out (which writes
// through output) and says on err why it failed; returns status, or RunFailed on a failure.
int withOutputChecked(int status, std::ostream &out, CheckedOutput &output, std::ostream &err);

} // namespace zort::cli
