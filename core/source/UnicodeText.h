#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 texts as the data source compares them: without regard to case in every script (the
// simple case folding of Unicode), and with Unicode's blanks trimmed where a value is read.
namespace zort::text {

// The code point at `pos`, which moves past it; a byte that does not start valid UTF-8 reads
// as U+FFFD and moves on by one.
char32_t nextCodePoint(std::string_view text, std::size_t &pos);

// The simple case folding of one code point: "А" and "а" fold alike, "ß" stays itself.
char32_t foldCase(char32_t c);

// The text with every code point folded; invalid UTF-8 becomes U+FFFD.
std::string folded(std::string_view text);

// Compares two texts after folding, code unit by code unit as UTF-16 orders them: <0, 0 or >0.
int compareNoCase(std::string_view left, std::string_view right);
bool equalsNoCase(std::string_view left, std::string_view right);

// Unicode's white space (tabs, line ends, the no-break space and the other spaces).
bool isSpace(char32_t c);
// The text without white space at either end.
std::string_view trimmed(std::string_view text);

// ASCII letters, digits and "_", and every character beyond ASCII: what a name is made of.
inline bool isNameByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_'
           || u >= 0x80;
}

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// ASCII letters compared without regard to case, every other byte as it is.
bool equalsAsciiNoCase(std::string_view left, std::string_view right);

} // namespace zort::text
