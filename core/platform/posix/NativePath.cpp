#include "Platform.h"
#include "xls/CodePage.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace zort::platform {

namespace {

using xls::appendUtf8;

constexpr char16_t escapeBase = 0xDC00;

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

} // namespace

QString pathFromNative(std::string_view bytes)
{
    QString out;
    out.reserve(qsizetype(bytes.size()));
    while (!bytes.empty()) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        if (first < 0x80) {
            out += QChar(char16_t(first));
            bytes.remove_prefix(1);
            continue;
        }
        char32_t character = 0;
        const std::size_t length = utf8Sequence(bytes, character);
        if (length == 0) {
            out += QChar(char16_t(escapeBase + first));
            bytes.remove_prefix(1);
        } else if (character >= 0x10000) {
            out += QChar(QChar::highSurrogate(character));
            out += QChar(QChar::lowSurrogate(character));
            bytes.remove_prefix(length);
        } else {
            out += QChar(char16_t(character));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

std::optional<unsigned char> escapedNameByte(char16_t unit)
{
    // Only bytes from 0x80 up are ever escaped: an ASCII byte is always UTF-8.
    if (unit >= escapeBase + 0x80 && unit <= escapeBase + 0xFF)
        return static_cast<unsigned char>(unit - escapeBase);
    return std::nullopt;
}

std::string nativePath(const QString &path)
{
    std::string out;
    out.reserve(std::size_t(path.size()) * 2);
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (const auto byte = escapedNameByte(unit)) {
            out += char(*byte);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < path.size()
                   && QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(out, 0xFFFD); // no name read from the system holds one
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

QString currentFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return pathFromNative(buffer.data());
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace zort::platform
