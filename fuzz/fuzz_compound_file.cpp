// Parses a compound document and reads every stream of its root storage, once from memory and
// once piece by piece as a file is read. Only FormatError may leave the reader, and both ways
// must agree; anything else escapes and is a finding.
#include "FuzzInput.h"
#include "xls/ByteSource.h"
#include "xls/CompoundFile.h"
#include "xls/FormatError.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// The input served the way a file on disk is: a copy of each range asked for.
class PiecewiseSource : public zort::xls::ByteSource
{
public:
    explicit PiecewiseSource(std::span<const std::byte> bytes)
        : m_bytes(bytes)
    { }
    std::uint64_t size() const override { return m_bytes.size(); }
    void read(std::uint64_t offset, std::span<std::byte> out) const override
    {
        if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset)
            finding("a read past the end of the file");
        std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    }

private:
    std::span<const std::byte> m_bytes;
};

// Every stream's bytes, or the error's message in place of a stream that fails.
std::optional<std::vector<std::string>> readAll(const zort::xls::CompoundFile &file,
                                                std::size_t size)
{
    std::vector<std::string> streams;
    for (const auto &name : file.streamNames()) {
        try {
            const auto stream = file.readStream(name);
            if (!stream)
                finding("a listed stream cannot be found by its name");
            // Memory stays bounded: no stream is larger than the file holding it.
            if (stream->size() > size)
                finding("a stream is larger than the file");
            streams.emplace_back(reinterpret_cast<const char *>(stream->data()), stream->size());
        } catch (const zort::xls::FormatError &e) {
            streams.push_back(std::string("error: ") + e.what());
        }
    }
    return streams;
}

std::optional<std::vector<std::string>> fromMemory(std::span<const std::byte> input)
{
    try {
        return readAll(zort::xls::CompoundFile::parse(input), input.size());
    } catch (const zort::xls::FormatError &) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> fromSource(std::span<const std::byte> input)
{
    const PiecewiseSource source(input);
    try {
        return readAll(zort::xls::CompoundFile::parse(source), input.size());
    } catch (const zort::xls::FormatError &) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kMaxInputSize)
        return 0;
    const auto input = asBytes(data, size);
    if (fromMemory(input) != fromSource(input))
        finding("a file read piece by piece differs from the same bytes in memory");
    return 0;
}
