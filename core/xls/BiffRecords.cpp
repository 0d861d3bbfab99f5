/*
 * Reads the records of a BIFF stream and gathers a record's body together with the CONTINUE
 * records that follow it. Errors for a cut-short record quote the header's stream offset, and each
 * fragment keeps its own offset.
 */
#include "BiffRecords.h"

#include "ByteReader.h"
#include "FormatError.h"

#include <cstdio>

namespace zort::xls {

std::string recordPlace(std::uint16_t type, std::size_t offset)
{
    char text[96]; // the Cyrillic words take two bytes a letter
    std::snprintf(text, sizeof text, "запись 0x%04X по смещению %zu: ", unsigned {type}, offset);
    return text;
}

// A start past the end is clamped to the end, so next() then simply reports the end of the stream.
RecordReader::RecordReader(std::span<const std::byte> stream, std::size_t start)
    : m_stream(stream)
    , m_pos(start > stream.size() ? stream.size() : start)
{ }

void RecordReader::cutShort(std::size_t left) const
{
    if (left < 4)
        throw FormatError(ErrorKind::Corrupt, "поток книги обрезан: у заголовка записи по смещению "
                                                      + std::to_string(m_pos) + " есть только "
                                                      + std::to_string(left) + " байт из 4");
    // Here the four header bytes are present, so the declared size can be quoted against the left
    // - 4 body bytes there are.
    const std::uint16_t type = loadU16(m_stream.data() + m_pos);
    const std::uint16_t size = loadU16(m_stream.data() + m_pos + 2);
    throw FormatError(ErrorKind::Corrupt,
                      recordPlace(type, m_pos) + "объявлено " + std::to_string(size)
                              + " байт, но поток кончается через " + std::to_string(left - 4));
}

std::uint16_t RecordReader::peekType() const
{
    if (m_stream.size() - m_pos < 4)
        return 0;
    return loadU16(m_stream.data() + m_pos);
}

std::vector<Fragment> readContinued(RecordReader &reader, const Record &first)
{
    std::vector<Fragment> fragments {{first.data, first.dataOffset()}};
    Record next;
    // Peeking first leaves a following record that is not CONTINUE unread for the caller; a cut
    // header peeks as 0 and ends the loop.
    while (reader.peekType() == static_cast<std::uint16_t>(RecordType::Continue)
           && reader.next(next))
        fragments.push_back({next.data, next.dataOffset()});
    return fragments;
}

std::vector<std::byte> joinFragments(const std::vector<Fragment> &fragments)
{
    std::vector<std::byte> joined;
    for (const auto &f : fragments)
        joined.insert(joined.end(), f.data.begin(), f.data.end());
    return joined;
}

} // namespace zort::xls
