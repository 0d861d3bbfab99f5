#include "Platform.h"
#include "WindowsErrors.h"

#include <windows.h>

namespace zort::platform {

namespace {

IoStatus fromLastError()
{
    return ioStatusFromError(GetLastError());
}

HANDLE handleOf(long long value)
{
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(value));
}

long long valueOf(HANDLE handle)
{
    return static_cast<long long>(reinterpret_cast<INT_PTR>(handle));
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION &info)
{
    return {info.dwVolumeSerialNumber,
            (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// A regular file on a disk: a folder, a pipe or a device (CON, NUL, COM1) is no report.
bool isDiskFile(HANDLE file, BY_HANDLE_FILE_INFORMATION &info)
{
    return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info)
           && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

IoStatus closing(HANDLE file, IoStatus status)
{
    CloseHandle(file);
    return status;
}

IoStatus duplicate(HANDLE file, HANDLE &copy)
{
    if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
        return fromLastError();
    return {};
}

IoStatus toEnd(HANDLE file)
{
    LARGE_INTEGER end {};
    if (!SetFilePointerEx(file, end, nullptr, FILE_END))
        return fromLastError();
    return {};
}

} // namespace

void HeldLock::release()
{
    if (m_handle < 0)
        return;
    CloseHandle(handleOf(m_handle));
    m_handle = -1;
}

ExclusiveFile::~ExclusiveFile()
{
    if (m_handle >= 0)
        CloseHandle(handleOf(m_handle));
}

IoStatus ExclusiveFile::open(const std::filesystem::path &path, OpenMode mode, HeldLock *held)
{
    if (m_handle >= 0)
        return {5};
    if (path.empty())
        return {3};
    const std::wstring &wide = path.native();

    // What the path names now, looked at without any access, which no sharing mode refuses.
    const HANDLE probe =
            CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info {};
        const bool diskFile = isDiskFile(probe, info);
        CloseHandle(probe);
        if (!diskFile)
            return {5};
        if (held && held->isHeld() && held->identity() == identityOf(info)) {
            // The run's own handle: a second one for writing would be refused by its sharing
            // mode, so the block writes through a copy of it.
            HANDLE copy = nullptr;
            if (const IoStatus status = duplicate(handleOf(held->m_handle), copy); !status.ok())
                return status;
            if (const IoStatus status = toEnd(copy); !status.ok())
                return closing(copy, status);
            m_handle = valueOf(copy);
            m_identity = identityOf(info);
            return {};
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND || mode == OpenMode::Append) {
        return fromLastError();
    }

    // Others may read while we write; no one else may write.
    const HANDLE file =
            CreateFileW(wide.c_str(), FILE_APPEND_DATA | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        mode == OpenMode::StartAfresh ? OPEN_ALWAYS : OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return fromLastError();
    BY_HANDLE_FILE_INFORMATION info {};
    if (!isDiskFile(file, info))
        return closing(file, {5});
    if (const IoStatus status = toEnd(file); !status.ok())
        return closing(file, status);
    if (held) {
        HANDLE keeper = nullptr;
        if (const IoStatus status = duplicate(file, keeper); !status.ok())
            return closing(file, status);
        held->release();
        held->m_handle = valueOf(keeper);
        held->m_identity = identityOf(info);
    }
    m_handle = valueOf(file);
    m_identity = identityOf(info);
    return {};
}

IoStatus ExclusiveFile::empty()
{
    if (m_handle < 0)
        return {103, false}; // "file not open": a caller's mistake, never an OS error
    const HANDLE file = handleOf(m_handle);
    LARGE_INTEGER start {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return fromLastError();
    return {};
}

IoStatus ExclusiveFile::write(const char *data, std::size_t size)
{
    if (m_handle < 0)
        return {103, false};
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : DWORD(size);
        DWORD written = 0;
        if (!WriteFile(handleOf(m_handle), data, chunk, &written, nullptr))
            return fromLastError();
        if (written == 0)
            return {112};
        data += written;
        size -= written;
    }
    return {};
}

IoStatus ExclusiveFile::close()
{
    if (m_handle < 0)
        return {};
    const HANDLE file = handleOf(m_handle);
    m_handle = -1;
    if (!CloseHandle(file))
        return fromLastError();
    return {};
}

// Windows has no file-size limit signal: a write that fails says so itself.
void failWritesPastFileSizeLimit() { }

} // namespace zort::platform
