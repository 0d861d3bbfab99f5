#include "SharedStrings.h"

#include "ByteReader.h"
#include "FormatError.h"

#include <algorithm>

namespace zort::xls {

namespace {

constexpr std::uint16_t kSstType = static_cast<std::uint16_t>(RecordType::Sst);
constexpr std::size_t kAhead = 4096;
constexpr std::size_t kLine = 64; // a cache line

} // namespace

SharedStrings::SharedStrings(std::vector<Fragment> fragments)
    : m_fragments(std::move(fragments))
{
    m_bytesFrom.assign(m_fragments.size() + 1, 0);
    for (std::size_t i = m_fragments.size(); i-- > 0;)
        m_bytesFrom[i] = m_bytesFrom[i + 1] + m_fragments[i].data.size();
    ContinuedReader in(m_fragments, kSstType);
    in.skip(4, "счётчики строк");
    // The declared counts are only a hint: strings are read until the data ends. The number of
    // distinct strings sizes the table up front only as far as the data could hold them (three
    // bytes each at least), so that a large table is not copied as it grows.
    const std::uint32_t declared = in.u32("число различных строк");
    m_entries.reserve(std::min<std::size_t>(declared, in.remaining() / 3 + 1));
    // Each string's length says where the next starts, so the walk waits on memory string by
    // string; every line of the bytes a little ahead is asked for, across the CONTINUE
    // records (which lie in order in the stream) and the pages, where the hardware's own
    // read-ahead stops.
    const std::byte *asked = m_fragments.empty() ? nullptr : m_fragments.front().data.data();
    const std::byte *const last =
            m_fragments.empty() ? nullptr
                                : m_fragments.back().data.data() + m_fragments.back().data.size();
    while (in.remaining() >= 3) {
        // Most strings lie wholly inside one fragment: their fields are read straight away.
        const std::span<const std::byte> here = in.inThisFragment();
        if (!here.empty() && last - here.data() > std::ptrdiff_t {kAhead}) {
            asked = std::max(asked, here.data()); // past a long string: from where we are
            for (const std::byte *ahead = here.data() + kAhead; asked < ahead; asked += kLine)
                __builtin_prefetch(asked);
        }
        if (here.size() >= 3) {
            const std::uint16_t count = loadU16(here.data());
            const auto flags = std::to_integer<std::uint8_t>(here[2]);
            const bool wide = (flags & 0x01) != 0;
            std::size_t header = 3;
            std::uint64_t extra = 0; // rich-text runs and phonetic data after the characters
            if (flags & 0x08) {
                extra += here.size() >= header + 2
                                 ? std::uint64_t {loadU16(here.data() + header)} * 4
                                 : here.size();
                header += 2;
            }
            if (flags & 0x04) {
                extra += here.size() >= header + 4 ? std::uint64_t {loadU32(here.data() + header)}
                                                   : here.size();
                header += 4;
            }
            const std::uint64_t total = header + std::uint64_t {count} * (wide ? 2 : 1) + extra;
            if (header < here.size() && total <= here.size()) {
                const ContinuedReader::Mark here = in.mark();
                m_entries.push_back({here.fragment, here.pos + static_cast<std::uint32_t>(header),
                                     count, wide});
                in.advanceWithin(static_cast<std::size_t>(total));
                continue;
            }
        }
        const std::uint16_t count = in.u16("длина строки");
        const std::uint8_t flags = in.u8("флаги строки");
        const std::uint16_t runs = (flags & 0x08) ? in.u16("число участков оформления") : 0;
        const std::uint32_t ext = (flags & 0x04) ? in.u32("размер фонетических данных") : 0;
        const ContinuedReader::Mark chars = in.mark();
        const Entry entry {chars.fragment, chars.pos, count, (flags & 0x01) != 0};
        in.readChars(count, entry.wide, nullptr);
        in.skip(std::size_t {runs} * 4, "участки оформления");
        in.skip(ext, "фонетические данные");
        m_entries.push_back(entry);
    }
}

void SharedStrings::outOfRange(std::uint32_t index, std::uint16_t recordType,
                               std::size_t recordOffset) const
{
    throw FormatError(ErrorKind::Corrupt, recordPlace(recordType, recordOffset) + "общей строки "
                                                  + std::to_string(index)
                                                  + " нет (в таблице строк их "
                                                  + std::to_string(m_entries.size()) + ")");
}

std::string SharedStrings::text(std::uint32_t index, std::uint16_t recordType,
                                std::size_t recordOffset) const
{
    requireIndex(index, recordType, recordOffset);
    return decode(index);
}

std::string SharedStrings::text(std::uint32_t index) const
{
    if (index >= m_entries.size())
        throw FormatError(ErrorKind::Corrupt, "общей строки " + std::to_string(index)
                                                      + " нет (в таблице строк их "
                                                      + std::to_string(m_entries.size()) + ")");
    return decode(index);
}

std::string SharedStrings::decode(std::uint32_t index) const
{
    const Entry &entry = m_entries[index];
    const ContinuedReader::Mark chars {entry.fragment, entry.pos,
                                       m_bytesFrom[entry.fragment] - entry.pos};
    ContinuedReader in(m_fragments, kSstType, chars);
    std::string text; // readChars sizes it
    in.readChars(entry.count, entry.wide, &text);
    return text;
}

} // namespace zort::xls
