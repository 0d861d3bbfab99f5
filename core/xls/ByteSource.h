#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace zort::xls {

// Where a container's bytes come from: a file read piece by piece, so that only the parts a
// workbook uses are ever in memory (a sparse or padded file costs what its used parts cost).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `out` with the bytes from `offset`, a range inside size(). Throws FormatError when
    // the bytes cannot be read (an I/O error, a file cut short meanwhile).
    virtual void read(std::uint64_t offset, std::span<std::byte> out) const = 0;
    // All size() bytes at once when they lie in memory already (a file the platform has
    // mapped): the workbook is then read where it lies, without copying it. Empty otherwise.
    virtual std::span<const std::byte> inMemory() const { return {}; }
};

// Bytes owned without being zeroed first: each is written by a read right after it is
// allocated, so nothing is touched twice.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::size_t size)
        : m_data(size ? new std::byte[size] : nullptr)
        , m_size(size)
    { }

    std::byte *data() { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::span<std::byte> span() { return {m_data.get(), m_size}; }
    std::span<const std::byte> view() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<std::byte[]> m_data;
    std::size_t m_size = 0;
};

} // namespace zort::xls
