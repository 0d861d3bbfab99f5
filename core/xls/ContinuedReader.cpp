#include "ContinuedReader.h"

#include "ByteReader.h"
#include "CodePage.h"
#include "FormatError.h"

#include <array>

namespace zort::xls {

namespace {

constexpr std::uint8_t kHighByte = 0x01; // characters are UTF-16
constexpr std::uint8_t kExtSt = 0x04; // phonetic data follows the characters
constexpr std::uint8_t kRichSt = 0x08; // formatting runs follow the characters

} // namespace

ContinuedReader::ContinuedReader(std::span<const Fragment> fragments, std::uint16_t recordType)
    : m_fragments(fragments)
    , m_type(recordType)
{
    for (const auto &f : fragments)
        m_left += f.data.size();
    settle();
}

ContinuedReader::ContinuedReader(std::span<const Fragment> fragments, std::uint16_t recordType,
                                 const Mark &start)
    : m_fragments(fragments)
    , m_type(recordType)
    , m_fragment(start.fragment)
    , m_pos(start.pos)
    , m_left(start.left)
{ }

std::size_t ContinuedReader::inFragment() const
{
    return m_fragment < m_fragments.size() ? m_fragments[m_fragment].data.size() - m_pos : 0;
}

void ContinuedReader::settle()
{
    while (m_fragment < m_fragments.size() && m_pos == m_fragments[m_fragment].data.size()) {
        ++m_fragment;
        m_pos = 0;
    }
}

std::size_t ContinuedReader::offset() const
{
    if (m_fragment < m_fragments.size())
        return m_fragments[m_fragment].offset + m_pos;
    if (m_fragments.empty())
        return 0;
    return m_fragments.back().offset + m_fragments.back().data.size();
}

void ContinuedReader::fail(const std::string &message) const
{
    const std::size_t start = m_fragments.empty() ? 4 : m_fragments.front().offset;
    throw FormatError(ErrorKind::Corrupt, recordPlace(m_type, start - 4) + message);
}

void ContinuedReader::need(std::size_t n, std::string_view what) const
{
    if (m_left < n)
        fail(std::string(what) + " по смещению " + std::to_string(offset()) + " требует "
             + std::to_string(n) + " байт, а осталось " + std::to_string(m_left));
}

std::uint8_t ContinuedReader::u8(std::string_view what)
{
    need(1, what);
    const auto v = std::to_integer<std::uint8_t>(m_fragments[m_fragment].data[m_pos]);
    ++m_pos;
    --m_left;
    settle();
    return v;
}

std::uint16_t ContinuedReader::u16(std::string_view what)
{
    need(2, what);
    if (inFragment() >= 2) {
        const auto v = loadU16(m_fragments[m_fragment].data.data() + m_pos);
        m_pos += 2;
        m_left -= 2;
        settle();
        return v;
    }
    const std::uint16_t low = u8(what);
    return static_cast<std::uint16_t>(low | (u8(what) << 8));
}

std::uint32_t ContinuedReader::u32(std::string_view what)
{
    const std::uint32_t low = u16(what);
    return low | (std::uint32_t {u16(what)} << 16);
}

void ContinuedReader::skip(std::size_t n, std::string_view what)
{
    need(n, what);
    m_left -= n;
    while (n > 0) {
        const std::size_t step = std::min(n, inFragment());
        m_pos += static_cast<std::uint32_t>(step);
        n -= step;
        settle();
    }
}

namespace {

// Character below U+0800 -> its UTF-8 bytes, the first lowest, and above them how many there
// are: one below U+0080, else two. One lookup per character of the Latin and Cyrillic letters
// that make up nearly every text.
constexpr std::array<std::uint32_t, 0x800> kShortUtf8 = [] {
    std::array<std::uint32_t, 0x800> bytes {};
    for (std::uint32_t c = 0; c < 0x800; ++c)
        bytes[c] = c < 0x80 ? c | 1 << 16 : (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2 << 16;
    return bytes;
}();

// Writes a character of kShortUtf8 (always two bytes, the second written over later for a
// one-byte character) and returns how many bytes it has.
std::size_t putShort(char *w, std::uint32_t bytes)
{
    w[0] = static_cast<char>(bytes);
    w[1] = static_cast<char>(bytes >> 8);
    return bytes >> 16;
}

void storeLittle64(char *w, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        w[i] = static_cast<char>(value >> (8 * i));
}

// Writes a character below U+10000 (a surrogate never comes here) and returns the end.
char *putUpTo3(char *w, char32_t cp)
{
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

// Whether none of the n bytes at p has its high bit set. Eight at a time, the last eight (or
// four) read whole even where they overlap bytes already read.
bool allAscii(const std::byte *p, std::size_t n)
{
    std::uint64_t bits = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            bits |= loadU64(p + i);
        bits |= loadU64(p + n - 8);
    } else if (n >= 4) {
        bits = loadU32(p) | loadU32(p + n - 4);
    } else {
        for (std::size_t i = 0; i < n; ++i)
            bits |= std::to_integer<std::uint64_t>(p[i]);
    }
    return (bits & 0x8080808080808080) == 0;
}

// The n 8-bit characters (code points 0-255) at p as UTF-8 at w, up to 2 bytes each; returns
// the end of what was written. Eight at a time wherever eight are left, ASCII copied as it is.
char *narrowToUtf8(const std::byte *p, std::size_t n, char *w)
{
    const std::byte *end = p + n;
    for (auto blocks = n / 8; blocks != 0; --blocks) {
        const std::uint64_t block = loadU64(p);
        p += 8;
        if ((block & 0x8080808080808080) == 0) {
            storeLittle64(w, block);
            w += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i)
            w += putShort(w, kShortUtf8[block >> (8 * i) & 0xFF]);
    }
    for (; p != end; ++p)
        w += putShort(w, kShortUtf8[std::to_integer<unsigned char>(*p)]);
    return w;
}

// The n UTF-16 units at p as UTF-8 at w, up to 3 bytes a unit (a pair takes 4), plus 3 for a
// high surrogate carried in; returns the end of what was written. A surrogate pair may be
// split across calls: `highSurrogate` carries its first half in and out. Characters below
// U+0800 go four at a time wherever four are left.
char *wideToUtf8(const std::byte *p, std::size_t n, char *w, char16_t &highSurrogate)
{
    // A copy, which the writes through w cannot change, so it stays in a register.
    char16_t high = highSurrogate;
    const std::byte *end = p + 2 * n;
    while (p != end) {
        if (!high) {
            for (auto blocks = (end - p) / 8; blocks != 0; --blocks) {
                const std::uint64_t block = loadU64(p);
                // No lane below U+0080 (its lane would wrap round) or from U+0800 on.
                if (((block | (block - 0x0080008000800080)) & 0xF800F800F800F800) == 0) {
                    // Four two-byte characters, a Cyrillic word: lead and continuation bytes
                    // made in every lane at once.
                    storeLittle64(w, 0x80C080C080C080C0 | (block >> 6 & 0x001F001F001F001F)
                                             | (block << 8 & 0x3F003F003F003F00));
                    w += 8;
                } else if ((block & 0xF800F800F800F800) == 0) {
                    // One- and two-byte characters mixed (a word and a space).
                    w += putShort(w, kShortUtf8[loadU16(p)]);
                    w += putShort(w, kShortUtf8[loadU16(p + 2)]);
                    w += putShort(w, kShortUtf8[loadU16(p + 4)]);
                    w += putShort(w, kShortUtf8[loadU16(p + 6)]);
                } else {
                    break; // one of the four needs more than two bytes
                }
                p += 8;
            }
            if (p == end)
                break;
        }
        const char16_t u = loadU16(p);
        p += 2;
        if (u < 0x800 && !high) {
            w += putShort(w, kShortUtf8[u]);
            continue;
        }
        if (high) {
            const char32_t first = high;
            high = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((first - 0xD800) << 10) + (u - 0xDC00);
                // 4 bytes where 3 + 3 were reserved for the pair
                *w++ = static_cast<char>(0xF0 | (cp >> 18));
                *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                *w++ = static_cast<char>(0x80 | (cp & 0x3F));
                continue;
            }
            w = putUpTo3(w, 0xFFFD);
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            high = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            w = putUpTo3(w, 0xFFFD); // a lone low surrogate
        else
            w = putUpTo3(w, u);
    }
    highSurrogate = high;
    return w;
}

// Appends n characters at p as UTF-8, writing into space sized once up front (the most the
// characters can take) rather than growing the text byte by byte, then cut to what was
// written. The conversions may write a few bytes past the end of a character, never past that
// space. A surrogate pair may be split across calls: `highSurrogate` is the first half left
// by the call before (or 0), and the one this call leaves is returned.
char16_t appendChars(std::string &out, const std::byte *p, std::size_t n, bool wide,
                     char16_t highSurrogate)
{
    const std::size_t start = out.size();
    out.resize(start + n * (wide ? 3 : 2) + (highSurrogate ? 3 : 0));
    char *const text = out.data();
    char *const end =
            wide ? wideToUtf8(p, n, text + start, highSurrogate) : narrowToUtf8(p, n, text + start);
    out.resize(static_cast<std::size_t>(end - text));
    return highSurrogate;
}

} // namespace

void ContinuedReader::readChars(std::size_t count, bool wide, std::string *out)
{
    // Nearly every text lies wholly inside the fragment it starts in, after its own flags.
    const std::size_t bytes = wide ? 2 * count : count;
    if (count == 0 || bytes > inFragment() || (m_pos == 0 && m_fragment > 0)) {
        readCharsInPieces(count, wide, out);
        return;
    }
    const std::byte *p = m_fragments[m_fragment].data.data() + m_pos;
    m_pos += static_cast<std::uint32_t>(bytes);
    m_left -= bytes;
    settle();
    if (!out)
        return;
    if (!wide && allAscii(p, count))
        out->append(reinterpret_cast<const char *>(p), count); // names and codes, as they are
    else if (appendChars(*out, p, count, wide, 0))
        appendUtf8(*out, 0xFFFD); // a high surrogate at the end
}

void ContinuedReader::readCharsInPieces(std::size_t count, bool wide, std::string *out)
{
    char16_t highSurrogate = 0;
    // Characters that start at a fragment boundary (their header filled the previous one) also
    // start with a fresh flag.
    bool first = !(m_pos == 0 && m_fragment > 0);
    while (count > 0) {
        if (!first) {
            // The characters go on in the next fragment, which starts with its own width flag.
            wide = (u8("флаги продолжения строки") & kHighByte) != 0;
            // Some writers leave a CONTINUE holding only its flag; the next one has its own.
            if (m_pos == 0)
                continue;
        }
        first = false;
        const std::size_t unit = wide ? 2 : 1;
        std::size_t available = inFragment() / unit;
        if (available == 0) {
            need(unit, "символы строки");
            // A UTF-16 character must not straddle fragments; a writer that did so is broken.
            fail("символ строки по смещению " + std::to_string(offset())
                 + " разорван записью CONTINUE");
        }
        const std::size_t n = std::min(count, available);
        const std::byte *p = m_fragments[m_fragment].data.data() + m_pos;
        if (out)
            highSurrogate = appendChars(*out, p, n, wide, highSurrogate);
        m_pos += static_cast<std::uint32_t>(n * unit);
        m_left -= n * unit;
        count -= n;
        if (count > 0 && inFragment() > 0 && inFragment() < unit)
            fail("символ строки по смещению " + std::to_string(offset())
                 + " разорван записью CONTINUE");
        settle();
    }
    if (highSurrogate && out)
        appendUtf8(*out, 0xFFFD);
}

void ContinuedReader::readFlags(std::string_view what, bool &wide, std::uint16_t &runs,
                                std::uint32_t &ext)
{
    const std::uint8_t flags = u8(what);
    wide = (flags & kHighByte) != 0;
    runs = (flags & kRichSt) ? u16("число участков оформления") : 0;
    ext = (flags & kExtSt) ? u32("размер фонетических данных") : 0;
}

std::string ContinuedReader::unicodeString(std::size_t count)
{
    bool wide = false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    readFlags("флаги строки", wide, runs, ext);
    std::string text; // readChars sizes it
    readChars(count, wide, &text);
    skip(std::size_t {runs} * 4, "участки оформления");
    skip(ext, "фонетические данные");
    return text;
}

void ContinuedReader::skipUnicodeString(std::size_t count)
{
    bool wide = false;
    std::uint16_t runs = 0;
    std::uint32_t ext = 0;
    readFlags("флаги строки", wide, runs, ext);
    readChars(count, wide, nullptr);
    skip(std::size_t {runs} * 4, "участки оформления");
    skip(ext, "фонетические данные");
}

void ContinuedReader::seek(const Mark &mark)
{
    m_fragment = mark.fragment;
    m_pos = mark.pos;
    m_left = mark.left;
}

} // namespace zort::xls
