/*
 * Walks through text that is UTF-8 as a rule, one character at a time. utf8StepAt decodes the
 * sequence at one byte and accepts only shortest forms up to U+10FFFF outside the surrogates;
 * anything else becomes a one-byte stray step. characterCount advances by each step's length, so
 * every stray byte counts as one.
 */
#include "Utf8Text.h"

namespace zort::cli {

Utf8Step utf8StepAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    Utf8Step stray {lead, 1, false};
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        least = 0x10000;
    } else {
        return stray;
    }
    // Checked before the continuation bytes are read, so a sequence cut short at the text's end is
    // a stray lead byte, never a read past the end.
    if (text.size() - at < length)
        return stray;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return stray;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // For example, C0 80 decodes to 0, below the least 0x80, so it is an overlong form: C0 becomes
    // one stray step and 80 another.
    if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return stray;
    return {codePoint, length, true};
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += utf8StepAt(text, at).length)
        ++count;
    return count;
}

} // namespace zort::cli
