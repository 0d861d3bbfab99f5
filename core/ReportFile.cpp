#include "ReportFile.h"

#include "ReportIoError.h"
#include "xls/CodePage.h"

#include <algorithm>
#include <array>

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

// Character (below U+10000) -> Windows-1251 byte, 0 where the code page lacks the character.
// Built once from the reader's code page table, so both directions agree; a lookup per
// character keeps a block of tens of thousands of lines cheap.
const std::array<unsigned char, 0x10000> &windows1251Bytes()
{
    static const std::array<unsigned char, 0x10000> table = [] {
        std::array<unsigned char, 0x10000> bytes {};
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
        return bytes;
    }();
    return table;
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
    const auto &bytes = windows1251Bytes();
    // Never longer than the text: every character gives one byte.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char *to = out.data() + start;
    const auto *at = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = at + text.size();
    while (at != end) {
        const unsigned char first = *at;
        if (first < 0x80) {
            // ASCII stays as it is; runs are short (a space between words), so byte by byte.
            *to++ = static_cast<char>(first);
            ++at;
            continue;
        }
        // Two-byte characters (Cyrillic among them) need no general decoding: a lead byte from
        // C2 on is never overlong, and one continuation byte completes the character.
        if (first >= 0xC2 && first < 0xE0 && end - at >= 2 && (at[1] & 0xC0) == 0x80) {
            const unsigned char byte = bytes[char32_t(first & 0x1F) << 6 | (at[1] & 0x3F)];
            *to++ = byte != 0 ? static_cast<char>(byte) : '?';
            at += 2;
            continue;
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
