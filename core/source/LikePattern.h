#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zort {

// The one LIKE matcher of the data source, for statements and for row filters alike. Both
// compare without regard to case in every script; they differ in their wildcards.
class LikePattern
{
public:
    enum class Syntax {
        Statement, // "%" any characters, "_" one; an escape character makes the next one plain
        Filter, // "*" and "%" any characters; everything else is plain
    };

    LikePattern(std::string_view pattern, Syntax syntax,
                std::optional<char32_t> escape = std::nullopt);

    // Whether the whole text matches the whole pattern.
    bool matches(std::string_view text) const;

private:
    enum class Kind : unsigned char { Plain, One, Any };
    struct Element
    {
        Kind kind;
        char32_t c; // Plain: the folded character
    };
    std::vector<Element> m_elements;
};

} // namespace zort
