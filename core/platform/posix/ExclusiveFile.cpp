#include "PathRules.h"
#include "Platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zort::platform {

namespace {

// errno onto the report's error numbers, following what Windows reports in the same situation.
IoStatus fromErrno(int error, const std::filesystem::path &path)
{
    switch (error) {
    case ENOENT: {
        // A missing file in an existing folder is "not found"; a missing folder is a bad path.
        const std::string folder = folderPart(pathText(path), PathStyle::Posix);
        return {folder.empty() || isFolder(pathFromText(folder)) ? 2 : 3};
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return {3};
    case EMFILE:
    case ENFILE:
        return {4};
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: // Windows refuses to open a folder as a file with "access denied" as well
    case ENXIO: // a pipe no one reads, a device that is not there: not a file to write into
    case ENODEV:
        return {5};
    case EWOULDBLOCK:
    case ETXTBSY:
        return {32};
    case ENOSPC:
    case EDQUOT:
        return {112};
    default:
        // EFBIG (27) among them: the file-size limit, reported with the system's own number.
        return {error, false};
    }
}

// Both kinds of write lock, so that writers using either are kept out: flock (other zort runs,
// most tools) and a whole-file record lock (programs using fcntl or lockf). The record lock is
// an open file description lock: closing another descriptor of the file in this process, as
// every later block of a run does, does not drop it as it would a classic fcntl lock.
IoStatus lockForWriting(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? IoStatus {32} : fromErrno(errno, {});
    struct flock range
    {
    };
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0;
    range.l_len = 0; // to the end, however far the file grows
    int result = ::fcntl(fd, F_OFD_SETLK, &range);
    if (result != 0 && errno == EINVAL) // a kernel before open file description locks
        result = ::fcntl(fd, F_SETLK, &range);
    if (result != 0)
        return errno == EAGAIN || errno == EACCES ? IoStatus {32} : fromErrno(errno, {});
    return {};
}

IoStatus closing(int fd, IoStatus status)
{
    ::close(fd);
    return status;
}

} // namespace

void HeldLock::release()
{
    if (m_handle < 0)
        return;
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
}

ExclusiveFile::~ExclusiveFile()
{
    if (m_handle >= 0)
        ::close(static_cast<int>(m_handle));
}

IoStatus ExclusiveFile::open(const std::filesystem::path &path, OpenMode mode, HeldLock *held)
{
    if (m_handle >= 0)
        return {5};
    if (path.empty())
        return {3};
    failWritesPastFileSizeLimit();
    const std::string &name = path.native();
    // Opening a device can act on it and a pipe can wait for a reader: anything but a regular
    // file is refused before it is opened, and once more by what the open gave (O_NONBLOCK
    // keeps a pipe put there in between from blocking the open).
    struct stat info
    {
    };
    if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return {5};
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode == OpenMode::StartAfresh)
        flags |= O_CREAT;
    const int fd = ::open(name.c_str(), flags, 0666);
    if (fd < 0)
        return fromErrno(errno, path);
    if (::fstat(fd, &info) != 0)
        return closing(fd, fromErrno(errno, path));
    if (!S_ISREG(info.st_mode))
        return closing(fd, {5});
    // O_NONBLOCK changes nothing for a regular file, which is all that is let through here, so
    // it is not worth a call to take it away again.
    const FileIdentity identity {static_cast<unsigned long long>(info.st_dev),
                                 static_cast<unsigned long long>(info.st_ino)};

    // Lock before anything is written or emptied, so that a file another writer holds is left
    // as it is.
    if (!held || !held->isHeld() || held->identity() != identity) {
        if (const IoStatus status = lockForWriting(fd); !status.ok())
            return closing(fd, status);
        if (held) {
            // A second descriptor of the same open file keeps both locks after this one closes.
            const int keeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (keeper < 0)
                return closing(fd, fromErrno(errno, path));
            held->release();
            held->m_handle = keeper;
            held->m_identity = identity;
        }
    }
    m_handle = fd;
    m_identity = identity;
    return {};
}

IoStatus ExclusiveFile::empty()
{
    if (m_handle < 0)
        return {103, false}; // "file not open": a caller's mistake, never an OS error
    if (::ftruncate(static_cast<int>(m_handle), 0) != 0)
        return fromErrno(errno, {});
    return {};
}

IoStatus ExclusiveFile::write(const char *data, std::size_t size)
{
    if (m_handle < 0)
        return {103, false};
    while (size > 0) {
        const ssize_t written = ::write(static_cast<int>(m_handle), data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fromErrno(errno, {});
        }
        if (written == 0)
            return {112};
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return {};
}

IoStatus ExclusiveFile::close()
{
    if (m_handle < 0)
        return {};
    const int fd = static_cast<int>(m_handle);
    m_handle = -1;
    // Linux releases the descriptor even when close reports EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        return fromErrno(errno, {});
    return {};
}

// A write past the process's file-size limit would end the process by SIGXFSZ, before the user
// is told anything; ignored, the write fails with EFBIG and the report says so. Asked at every
// open, so that a handler the program set for itself is left alone.
void failWritesPastFileSizeLimit()
{
    struct sigaction current
    {
    };
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
        return;
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace zort::platform
