#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zort {

// Rewrites a statement of the spreadsheet driver's dialect into SQLite's (texts are UTF-8):
//  - "a & b & c" joins texts: zort_concat(a, b, c), where a null operand counts as empty text
//    and the result is null only when every operand is null;
//  - a comparison of an expression with a numeric literal compares numbers:
//    "x+1>0" becomes "zort_num(x+1)>0", so a text holding a number counts as that number
//    and any other text fails the comparison; a lone name compared "greater" keeps the plain
//    comparison beside it, "(Result>0 AND zort_num(Result)>0)", which a workbook table can use
//    to pass over rows;
//  - a comparison with a text literal ignores case: the literal gets COLLATE zort_nocase.
// Texts in single quotes, quoted names and comments are left as they are. Throws
// DataSourceError for an "&" without an operand or an unterminated quote.
std::string translateStatement(std::string_view statement);

// A name a statement uses: a word that is not one of SQLite's keywords, or a quoted name
// ("a""b", [a b], `a b`) without its quotes.
struct StatementName
{
    std::string name;
    std::size_t utf8Offset = 0; // where its token starts in the statement
    bool tablePlace = false; // follows FROM, JOIN, "," or ".": it may name a table
};

// The names of a statement in their order; nothing for a statement that cannot be split into
// tokens (an unterminated quote).
std::vector<StatementName> statementNames(std::string_view statement);

} // namespace zort
