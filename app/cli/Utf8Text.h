#pragma once

#include <cstddef>
#include <string_view>

namespace zort::cli {

// One step through a text that is UTF-8 as a rule but may hold other bytes (a file name's own
// bytes, see platform::pathText).
struct Utf8Step
{
    char32_t codePoint = 0; // the character; for a stray byte, that byte's value
    std::size_t length = 1; // bytes taken
    bool valid = false; // false: a byte that is not part of valid UTF-8
};

// The character starting at text[at] (at < text.size()). Overlong forms, surrogates and values
// past U+10FFFF are not valid UTF-8: each of their bytes is a step of its own.
Utf8Step utf8StepAt(std::string_view text, std::size_t at);

// How many characters the text shows: each stray byte counts as one.
std::size_t characterCount(std::string_view text);

} // namespace zort::cli
