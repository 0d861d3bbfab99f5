/*
 * Compiles a LIKE pattern once into plain, one-character and any-run elements, with every code
 * point case-folded. matches folds the input the same way and walks whole code points,
 * backtracking only to the most recent any-run.
 */
#include "LikePattern.h"

#include "UnicodeText.h"

#include <cstdint>

namespace zort {

LikePattern::LikePattern(std::string_view pattern, Syntax syntax, std::optional<char32_t> escape)
{
    std::vector<char32_t> chars;
    for (std::size_t pos = 0; pos < pattern.size();)
        chars.push_back(text::foldCase(text::nextCodePoint(pattern, pos)));
    const std::optional<char32_t> folded =
            escape ? std::optional<char32_t>(text::foldCase(*escape)) : std::nullopt;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        // Only statement syntax has an escape, and the escape is folded like the pattern. With
        // escape '!', the pattern 50!% ends in a literal percent sign.
        if (syntax == Syntax::Statement && folded && c == *folded && i + 1 < chars.size()) {
            m_elements.push_back({Kind::Plain, chars[++i]});
        } else if (c == U'%' || (syntax == Syntax::Filter && c == U'*')) {
            // Adjacent any-runs collapse into one, so "%%" or "*%" acts as a single run.
            if (m_elements.empty() || m_elements.back().kind != Kind::Any)
                m_elements.push_back({Kind::Any, 0});
        } else if (syntax == Syntax::Statement && c == U'_') {
            m_elements.push_back({Kind::One, 0});
        } else {
            m_elements.push_back({Kind::Plain, c});
        }
    }
}

bool LikePattern::matches(std::string_view input) const
{
    std::vector<char32_t> chars;
    chars.reserve(input.size());
    for (std::size_t pos = 0; pos < input.size();)
        chars.push_back(text::foldCase(text::nextCodePoint(input, pos)));
    // The last "any" seen takes one more character each time the rest fails to match.
    std::size_t p = 0, t = 0, star = SIZE_MAX, starT = 0;
    const std::size_t n = m_elements.size();
    while (t < chars.size()) {
        if (p < n && m_elements[p].kind == Kind::Any) {
            star = ++p;
            starT = t;
            continue;
        }
        if (p < n
            && (m_elements[p].kind == Kind::One
                || (m_elements[p].kind == Kind::Plain && m_elements[p].c == chars[t]))) {
            ++p;
            ++t;
            continue;
        }
        if (star == SIZE_MAX)
            return false;
        // Example: pattern a%c against abbc. After a, the run is recorded at t=1. The first b
        // fails against c, so the run takes it; the second b fails, so the run takes that too.
        // Then c matches and both ends are reached.
        p = star;
        t = ++starT;
    }
    // Trailing any-runs match an empty rest, so ab% matches ab.
    while (p < n && m_elements[p].kind == Kind::Any)
        ++p;
    return p == n;
}

} // namespace zort
