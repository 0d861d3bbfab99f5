#include "Platform.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zort::platform {

namespace {

// Larger files are no workbook; the reader refuses them with its own message.
constexpr std::uint64_t maxMappedSize = std::uint64_t(1) << 30;

// The mappings a bus error may fall in. The signal handler reads them, so they are plain atomics
// in a fixed table: nothing in the handler allocates or locks. A mapping is live while begin is
// set; end is written before begin and cleared after it.
struct Registered
{
    std::atomic<std::uintptr_t> begin {0};
    std::atomic<std::uintptr_t> end {0};
    std::atomic<bool> changed {false};
};

constexpr std::size_t maxMappings = 64;
Registered registered[maxMappings];
std::mutex registering; // claiming and freeing slots; never taken in the handler
std::uintptr_t pageSize = 0;
struct sigaction previousAction;

// A page of a registered mapping whose file was cut short: a page of zeros takes its place and
// the mapping is marked changed, and the read that faulted goes on. Any other bus error is the
// previous handler's: it is put back and the faulting instruction runs again under it.
void onBusError(int, siginfo_t *info, void *)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Registered &mapping : registered) {
        const std::uintptr_t begin = mapping.begin.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= mapping.end.load(std::memory_order_acquire))
            continue;
        void *page = reinterpret_cast<void *>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0)
            != MAP_FAILED) {
            mapping.changed.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    ::sigaction(SIGBUS, &previousAction, nullptr);
}

bool installHandler()
{
    static const bool installed = [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action
        {
        };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previousAction) == 0;
    }();
    return installed;
}

Registered *claim(const void *data, std::size_t size)
{
    const std::lock_guard lock(registering);
    for (Registered &mapping : registered) {
        if (mapping.begin.load(std::memory_order_relaxed) != 0)
            continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(data);
        mapping.changed.store(false, std::memory_order_relaxed);
        mapping.end.store(begin + size, std::memory_order_release);
        mapping.begin.store(begin, std::memory_order_release);
        return &mapping;
    }
    return nullptr;
}

void release(Registered *mapping)
{
    const std::lock_guard lock(registering);
    mapping->begin.store(0, std::memory_order_release);
    mapping->end.store(0, std::memory_order_release);
}

class PosixMappedFile : public MappedFile
{
public:
    PosixMappedFile(const std::byte *data, std::size_t size, Registered *slot)
        : m_data(data)
        , m_size(size)
        , m_slot(slot)
    { }
    PosixMappedFile(const PosixMappedFile &) = delete;
    PosixMappedFile &operator=(const PosixMappedFile &) = delete;
    ~PosixMappedFile() override
    {
        release(m_slot);
        ::munmap(const_cast<std::byte *>(m_data), m_size);
    }

    std::uint64_t size() const override { return m_size; }
    void read(std::uint64_t offset, std::span<std::byte> out) const override
    {
        if (!out.empty())
            std::memcpy(out.data(), m_data + offset, out.size());
    }
    std::span<const std::byte> inMemory() const override { return {m_data, m_size}; }
    bool changed() const override { return m_slot->changed.load(std::memory_order_acquire); }

private:
    const std::byte *m_data;
    std::size_t m_size;
    Registered *m_slot;
};

// A small file's bytes, read once: a small workbook costs one open and one read.
class FileCopy : public MappedFile
{
public:
    FileCopy(std::unique_ptr<std::byte[]> data, std::size_t size)
        : m_data(std::move(data))
        , m_size(size)
    { }

    std::uint64_t size() const override { return m_size; }
    void read(std::uint64_t offset, std::span<std::byte> out) const override
    {
        if (!out.empty())
            std::memcpy(out.data(), m_data.get() + offset, out.size());
    }
    std::span<const std::byte> inMemory() const override { return {m_data.get(), m_size}; }
    bool changed() const override { return false; }

private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_size;
};

std::shared_ptr<const MappedFile> mapOpenFile(int fd, std::size_t size)
{
    void *data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    Registered *slot = claim(data, size);
    if (!slot) {
        ::munmap(data, size);
        return nullptr;
    }
    try {
        return std::make_shared<PosixMappedFile>(static_cast<const std::byte *>(data), size, slot);
    } catch (...) {
        release(slot);
        ::munmap(data, size);
        throw;
    }
}

std::shared_ptr<const MappedFile> copyOpenFile(int fd, std::size_t size)
{
    auto data = std::make_unique_for_overwrite<std::byte[]>(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr; // an error, or the file shrank: read again the usual way
        done += static_cast<std::size_t>(n);
    }
    return std::make_shared<FileCopy>(std::move(data), size);
}

// Opens a regular, non-empty file of workbook size; -1 otherwise. Not blocking: a pipe put where
// the file was must not hang the open.
int openRegularFile(const std::filesystem::path &path, std::size_t &size)
{
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0
        || std::uint64_t(info.st_size) > maxMappedSize) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::size_t>(info.st_size);
    return fd;
}

// Closes the descriptor however the reading ends.
struct Closing
{
    int fd;
    ~Closing() { ::close(fd); }
};

} // namespace

std::shared_ptr<const MappedFile> mapFile(const std::filesystem::path &path)
{
    if (!installHandler())
        return nullptr;
    std::size_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0)
        return nullptr;
    const Closing closing {fd}; // the mapping keeps the file
    return mapOpenFile(fd, size);
}

std::shared_ptr<const MappedFile> loadFile(const std::filesystem::path &path, std::uint64_t mapFrom)
{
    std::size_t size = 0;
    const int fd = openRegularFile(path, size);
    if (fd < 0)
        return nullptr;
    const Closing closing {fd};
    if (size < mapFrom)
        return copyOpenFile(fd, size);
    if (!installHandler())
        return nullptr;
    return mapOpenFile(fd, size);
}

} // namespace zort::platform
