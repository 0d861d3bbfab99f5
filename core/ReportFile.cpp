#include "ReportFile.h"

#include "ReportIoError.h"
#include "xls/CodePage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace zort {

namespace {

// The length of the well-formed UTF-8 sequence at the start of bytes and its character, or 0
// when the first byte starts none (overlong forms and encoded surrogates are not UTF-8).
std::size_t utf8Sequence(std::string_view bytes, char32_t &character)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        character = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        character = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        character = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        character = (character << 6) | (next & 0x3F);
    }
    if (character < least || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000))
        return 0;
    return length;
}

// Large enough that a block of tens of thousands of lines takes a handful of writes, small
// enough to stay in the memory the previous block used.
constexpr std::size_t flushThreshold = 64 * 1024;

// Both tables below lie in static storage, which starts as zeros, and are filled in place: only
// the pages their characters lie in are ever written (or read, for valid UTF-8), not all 64 KB.

// Character (below U+10000) -> Windows-1251 byte, 0 where the code page lacks the character.
// Built once from the reader's code page table, so both directions agree.
const std::array<unsigned char, 0x10000> &windows1251Bytes()
{
    static std::array<unsigned char, 0x10000> bytes;
    static const bool built = [] {
        for (unsigned b = 1; b < 0x80; ++b)
            bytes[b] = static_cast<unsigned char>(b);
        for (unsigned b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            const std::string decoded = xls::decodeCodePage(1251, std::string_view(&byte, 1));
            // Bytes the code page leaves unassigned decode to a replacement, never back.
            char32_t character = 0;
            if (decoded.size() > 1 && utf8Sequence(decoded, character) == decoded.size()
                && character < 0x10000 && xls::encodeWindows1251(decoded) == std::string(1, byte))
                bytes[character] = static_cast<unsigned char>(b);
        }
        return true;
    }();
    (void)built;
    return bytes;
}

// Two bytes of text, the first lowest -> the Windows-1251 byte of the two-byte UTF-8 character
// they are ("?" where the code page lacks it), 0 where they are not one (not a lead byte C2..DF
// followed by a continuation byte). Cyrillic text is all such pairs: one lookup per letter.
const std::array<unsigned char, 0x10000> &twoByteCharacters()
{
    static std::array<unsigned char, 0x10000> pairs;
    static const bool built = [] {
        const auto &bytes = windows1251Bytes();
        for (unsigned lead = 0xC2; lead < 0xE0; ++lead) {
            for (unsigned next = 0x80; next < 0xC0; ++next) {
                const unsigned char byte = bytes[(lead & 0x1F) << 6 | (next & 0x3F)];
                pairs[next << 8 | lead] = byte != 0 ? byte : '?';
            }
        }
        return true;
    }();
    (void)built;
    return pairs;
}

unsigned pairAt(const unsigned char *p)
{
    return p[0] | unsigned {p[1]} << 8;
}

// Eight bytes of text as one number, the first byte lowest, whatever the machine's byte order.
std::uint64_t loadLittle64(const unsigned char *p)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

void storeLittle64(char *p, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>(value >> (8 * i));
}

void check(const platform::IoStatus &status)
{
    if (!status.ok())
        throw ReportIoError(status.code, ReportIoError::messageFor(status.code, status.mapped));
}

} // namespace

ReportFile::ReportFile(const std::filesystem::path &path, platform::OpenMode mode,
                       platform::HeldLock *held,
                       const std::vector<platform::FileIdentity> &workbooks)
{
    check(m_file.open(path, mode, held));
    if (std::find(workbooks.begin(), workbooks.end(), m_file.identity()) != workbooks.end()) {
        (void)m_file.close();
        throw ReportIoError(5, "Файл отчёта «" + platform::pathText(path)
                                       + "» — одна из проверяемых книг. "
                                         "Отчёт в него не записан, книга не изменена.");
    }
    if (mode == platform::OpenMode::StartAfresh)
        check(m_file.empty());
}

ReportFile::~ReportFile()
{
    if (!m_file.isOpen())
        return;
    // Only reached when the block failed: keep what was given, then let the file go.
    if (!m_pending.empty())
        (void)m_file.write(m_pending.data(), m_pending.size());
    (void)m_file.close();
}

std::string ReportFile::encode(std::string_view text)
{
    std::string out;
    appendEncoded(out, text);
    return out;
}

void ReportFile::appendEncoded(std::string &out, std::string_view text)
{
    if (text.empty())
        return; // nothing to write, and no last byte for `last` below
    const auto &bytes = windows1251Bytes();
    const auto &pairs = twoByteCharacters();
    // Never longer than the text: every character gives one byte. So wherever 8 bytes of the
    // text are left, 8 bytes of the output may be written too.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char *to = out.data() + start;
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = at + text.size();
    const auto *last = end - 1; // the last place a two-byte character may start
    while (at != end) {
        const unsigned char first = *at;
        if (first < 0x80) {
            if (end - at >= 8) {
                // A run of ASCII, up to 8 bytes at once: all 8 are copied, those after the run
                // are written over by what follows.
                const std::uint64_t block = loadLittle64(at);
                const std::uint64_t high = block & 0x8080808080808080;
                const int ascii = std::countr_zero(high) / 8; // 8 when all are ASCII
                storeLittle64(to, block);
                to += ascii;
                at += ascii;
                continue;
            }
            *to++ = static_cast<char>(first);
            ++at;
            continue;
        }
        if (at != last) {
            unsigned char byte = pairs[pairAt(at)];
            if (byte != 0) {
                // A run of two-byte characters (a Cyrillic word).
                for (;;) {
                    *to++ = static_cast<char>(byte);
                    at += 2;
                    if (at >= last)
                        break;
                    byte = pairs[pairAt(at)];
                    if (byte == 0)
                        break;
                }
                continue;
            }
        }
        char32_t character = 0;
        const std::size_t length = utf8Sequence(
                std::string_view(reinterpret_cast<const char *>(at), std::size_t(end - at)),
                character);
        if (length == 0) {
            // Not UTF-8: a name's own byte (Windows-1251 names stay those bytes).
            *to++ = static_cast<char>(first);
            ++at;
            continue;
        }
        const unsigned char byte = character < 0x10000 ? bytes[character] : 0;
        *to++ = byte != 0 ? static_cast<char>(byte) : '?';
        at += length;
    }
    out.resize(std::size_t(to - out.data()));
}

void ReportFile::writeLine(std::string_view line)
{
    if (m_pending.capacity() < flushThreshold)
        m_pending.reserve(flushThreshold + flushThreshold / 8);
    appendEncoded(m_pending, line);
    m_pending += "\r\n";
    if (m_pending.size() >= flushThreshold)
        flush();
}

void ReportFile::close()
{
    flush();
    check(m_file.close());
}

void ReportFile::flush()
{
    if (m_pending.empty())
        return;
    const platform::IoStatus status = m_file.write(m_pending.data(), m_pending.size());
    m_pending.clear();
    check(status);
}

} // namespace zort
