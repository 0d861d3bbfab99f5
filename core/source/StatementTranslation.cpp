/*
 * Splits a statement into tokens, rewrites the token list in place and joins the token texts back,
 * so every part that is not rewritten keeps its exact spelling, comments included.
 * translateStatement first folds each "&" chain into one zort_concat call, then walks the
 * comparisons: it wraps the non-literal side of a numeric comparison in zort_num and appends a
 * collation to a text literal. The limits of an operand come from scanning tokens at one nesting
 * level of parentheses and CASE ... END, up to a comparison, a clause keyword, a comma, a
 * semicolon or "&". statementNames uses the same tokenizer to report names together with their
 * byte offsets.
 */
#include "StatementTranslation.h"

#include "UnicodeText.h"
#include "WorkbookSource.h"

#include <algorithm>
#include <array>
#include <sqlite3.h>

namespace zort {

namespace {

// Space covers runs of blanks and both comment forms, so the rewriting passes treat comments as
// blanks. Only single quotes give Text; double quotes, backquotes and brackets give QuotedName.
enum class TokenKind { Space, Word, QuotedName, Text, Number, Symbol };

// text keeps the exact source bytes, quotes included, so joining all tokens in order gives back
// the statement.
struct Token
{
    TokenKind kind;
    std::string text;
};

using Tokens = std::vector<Token>;
using Index = std::ptrdiff_t;

// The length of the blank that starts at `i` (ASCII or any of Unicode's spaces), 0 for none.
std::size_t spaceAt(std::string_view s, std::size_t i)
{
    // nextCodePoint moves next past the code point read at i, so next - i is that code point's
    // length in bytes.
    std::size_t next = i;
    return text::isSpace(text::nextCodePoint(s, next)) ? next - i : 0;
}

bool isWordByte(std::string_view s, std::size_t i)
{
    // A byte that starts a blank ends the word, even where isNameByte accepts it.
    return (text::isNameByte(s[i]) || s[i] == '$') && spaceAt(s, i) == 0;
}

// opening is '/' for a block comment and the quote character otherwise; the message quotes the
// whole statement.
std::string unterminated(char opening, std::string_view statement)
{
    if (opening == '/')
        return "В запросе \"" + std::string(statement) + "\" не закрыт комментарий";
    return "В запросе \"" + std::string(statement) + "\" не закрыта кавычка " + opening;
}

Tokens tokenize(std::string_view s)
{
    Tokens tokens;
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t start = i;
        const char c = s[i];
        TokenKind kind = TokenKind::Symbol;
        // Neighbouring blanks of any width merge into one Space token.
        if (spaceAt(s, i) > 0) {
            while (i < n) {
                const std::size_t length = spaceAt(s, i);
                if (length == 0)
                    break;
                i += length;
            }
            kind = TokenKind::Space;
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            kind = TokenKind::Space;
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const std::size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos)
                throw DataSourceError(unterminated('/', s));
            i = end + 2;
            kind = TokenKind::Space;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A doubled quote inside stands for the quote itself; brackets do not nest.
            const char close = c == '[' ? ']' : c;
            ++i;
            for (;;) {
                if (i >= n)
                    throw DataSourceError(unterminated(c, s));
                if (s[i] == close) {
                    // In 'it''s' the doubled quote is skipped and the text goes on. For a bracket
                    // the first ']' always closes, so "]]" has no escaping meaning.
                    if (close != ']' && i + 1 < n && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == '\'' ? TokenKind::Text : TokenKind::QuotedName;
        } else if (text::isAsciiDigit(c)
                   || (c == '.' && i + 1 < n && text::isAsciiDigit(s[i + 1]))) {
            // Digits and dots are taken together, so "1.2.3" becomes a single Number token.
            while (i < n && (text::isAsciiDigit(s[i]) || s[i] == '.'))
                ++i;
            // The exponent is taken only when digits follow it: "1e+5" is one token, but in "2e"
            // the "e" starts a Word token.
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-'))
                    ++j;
                if (j < n && text::isAsciiDigit(s[j])) {
                    i = j;
                    while (i < n && text::isAsciiDigit(s[i]))
                        ++i;
                }
            }
            kind = TokenKind::Number;
        } else if (isWordByte(s, i)) {
            while (i < n && isWordByte(s, i))
                ++i;
            kind = TokenKind::Word;
        } else {
            // Any other byte is a symbol of its own, or one of these pairs taken whole: "<=5"
            // gives "<=" and "5", while "&" and "(" are always single.
            static constexpr std::array<std::string_view, 8> twoChar = {
                    "<>", "<=", ">=", "!=", "==", "||", "<<", ">>"};
            const bool pair =
                    i + 1 < n
                    && std::find(twoChar.begin(), twoChar.end(), s.substr(i, 2)) != twoChar.end();
            i += pair ? 2 : 1;
        }
        tokens.push_back({kind, std::string(s.substr(start, i - start))});
    }
    return tokens;
}

bool isSymbol(const Token &token, std::string_view symbol)
{
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

bool isComparison(const Token &token)
{
    static constexpr std::array<std::string_view, 8> operators = {
            "=", "==", "<>", "!=", "<", ">", "<=", ">="};
    return token.kind == TokenKind::Symbol
           && std::find(operators.begin(), operators.end(), token.text) != operators.end();
}

bool isWord(const Token &token, std::string_view word)
{
    return token.kind == TokenKind::Word && text::equalsAsciiNoCase(token.text, word);
}

// Keywords that bind less tightly than "&" and comparisons: an operand never spans them.
bool isClauseKeyword(const Token &token)
{
    static constexpr std::array<std::string_view, 38> keywords = {
            "SELECT",    "FROM",   "WHERE", "AS",    "ORDER", "BY",     "GROUP",   "HAVING",
            "ON",        "JOIN",   "LEFT",  "INNER", "OUTER", "CROSS",  "NATURAL", "USING",
            "DISTINCT",  "ALL",    "ASC",   "DESC",  "LIMIT", "OFFSET", "UNION",   "EXCEPT",
            "INTERSECT", "AND",    "OR",    "NOT",   "LIKE",  "GLOB",   "IS",      "IN",
            "BETWEEN",   "ESCAPE", "WHEN",  "THEN",  "ELSE",  "COLLATE"};
    if (token.kind != TokenKind::Word)
        return false;
    return std::any_of(keywords.begin(), keywords.end(), [&token](std::string_view keyword) {
        return text::equalsAsciiNoCase(token.text, keyword);
    });
}

// Opening and closing of a group that an operand may contain whole: parentheses, CASE ... END.
bool opensGroup(const Token &token)
{
    return isSymbol(token, "(") || isWord(token, "CASE");
}

bool closesGroup(const Token &token)
{
    return isSymbol(token, ")") || isWord(token, "END");
}

// Where an operand stops at its own nesting level.
bool isOperandBoundary(const Token &token)
{
    return isComparison(token) || isClauseKeyword(token) || isSymbol(token, ",")
           || isSymbol(token, ";");
}

Index size(const Tokens &tokens)
{
    return static_cast<Index>(tokens.size());
}

// First index of the operand that ends just before `end`.
Index operandStart(const Tokens &tokens, Index end)
{
    // Scanning backward, a closing token raises the depth. An opening one met at depth 0 stops the
    // scan, because the operand lies inside that group: for "(a & b)" the operand before "&"
    // starts at "a".
    int depth = 0;
    Index i = end;
    while (i > 0) {
        const Token &token = tokens[static_cast<std::size_t>(i - 1)];
        if (closesGroup(token)) {
            ++depth;
        } else if (opensGroup(token)) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && (isOperandBoundary(token) || isSymbol(token, "&"))) {
            break;
        }
        --i;
    }
    return i;
}

// One past the last index of the operand that starts at `begin`.
Index operandEnd(const Tokens &tokens, Index begin)
{
    // The mirror of operandStart: in "(a & b)" the operand after "&" is "b", ending before ")".
    int depth = 0;
    Index i = begin;
    while (i < size(tokens)) {
        const Token &token = tokens[static_cast<std::size_t>(i)];
        if (opensGroup(token)) {
            ++depth;
        } else if (closesGroup(token)) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0 && (isOperandBoundary(token) || isSymbol(token, "&"))) {
            break;
        }
        ++i;
    }
    return i;
}

const Token &at(const Tokens &tokens, Index i)
{
    return tokens[static_cast<std::size_t>(i)];
}

// The range without blanks at either end.
std::pair<Index, Index> trimmedRange(const Tokens &tokens, Index begin, Index end)
{
    while (begin < end && at(tokens, begin).kind == TokenKind::Space)
        ++begin;
    while (end > begin && at(tokens, end - 1).kind == TokenKind::Space)
        --end;
    return {begin, end};
}

std::string joined(const Tokens &tokens, Index begin, Index end)
{
    std::string text;
    for (Index i = begin; i < end; ++i)
        text += at(tokens, i).text;
    return text;
}

void replaceRange(Tokens &tokens, Index begin, Index end, std::string text)
{
    // The new text becomes a single Word token, so later scans see it as one operand and never
    // look inside it.
    tokens.erase(tokens.begin() + begin, tokens.begin() + end);
    tokens.insert(tokens.begin() + begin, Token {TokenKind::Word, std::move(text)});
}

// Turns every chain "a & b & c" into one call of zort_concat, innermost groups first.
void rewriteConcatenation(Tokens &tokens, std::string_view statement)
{
    // Each pass replaces one chain together with all of its "&" symbols, so the loop ends once
    // none are left. The first "&" in token order is taken, and for "(a & b) & c" that is the
    // inner one.
    for (;;) {
        const auto amp = std::find_if(tokens.begin(), tokens.end(),
                                      [](const Token &token) { return isSymbol(token, "&"); });
        if (amp == tokens.end())
            return;
        const Index begin = operandStart(tokens, amp - tokens.begin());
        std::string call = "zort_concat(";
        Index pos = begin;
        Index end = begin;
        for (bool first = true;; first = false) {
            end = operandEnd(tokens, pos);
            const auto [b, e] = trimmedRange(tokens, pos, end);
            // An empty operand throws, as in "a &", "& b", "a & & b" or "a & , b".
            if (b == e)
                throw DataSourceError("В запросе \"" + std::string(statement)
                                      + "\" у знака \"&\" нет операнда");
            if (!first)
                call += ", ";
            call += joined(tokens, b, e);
            // Only another "&" at the same level carries the chain on past the operand.
            if (end < size(tokens) && isSymbol(at(tokens, end), "&"))
                pos = end + 1;
            else
                break;
        }
        // Blanks around the chain stay as their own tokens: "x = a & b" becomes "x =
        // zort_concat(a, b)".
        const auto [b, e] = trimmedRange(tokens, begin, end);
        replaceRange(tokens, b, e, call + ')');
    }
}

// The result can be -1 or size(tokens) when only blanks lie that way.
Index skipSpace(const Tokens &tokens, Index i, int step)
{
    while (i >= 0 && i < size(tokens) && at(tokens, i).kind == TokenKind::Space)
        i += step;
    return i;
}

bool isSign(const Token &token)
{
    return isSymbol(token, "-") || isSymbol(token, "+");
}

// The literal right of a comparison at `op`, as [begin, end), when it is a lone (signed) number
// or text; {-1, -1} otherwise.
std::pair<Index, Index> literalAfter(const Tokens &tokens, Index op, TokenKind kind)
{
    const Index n = size(tokens);
    // One sign may come before a number, with blanks after it, so the literal in "> - 5" starts at
    // "-".
    Index i = skipSpace(tokens, op + 1, 1);
    const Index begin = i;
    if (kind == TokenKind::Number && i < n && isSign(at(tokens, i)))
        i = skipSpace(tokens, i + 1, 1);
    if (i >= n || at(tokens, i).kind != kind)
        return {-1, -1};
    const Index end = i + 1;
    const Index next = skipSpace(tokens, end, 1);
    // What follows must end the operand: in "> 5 + x" the "+" is no boundary, so 5 is not a lone
    // literal.
    if (next < n && !isOperandBoundary(at(tokens, next)) && !closesGroup(at(tokens, next)))
        return {-1, -1};
    return {begin, end};
}

// The literal left of a comparison at `op`, likewise.
std::pair<Index, Index> literalBefore(const Tokens &tokens, Index op, TokenKind kind)
{
    // The token before the literal must be a boundary or an opening: in "x + 5 > a" the "+" before
    // 5 gives {-1, -1}.
    const Index last = skipSpace(tokens, op - 1, -1);
    if (last < 0 || at(tokens, last).kind != kind)
        return {-1, -1};
    Index begin = last;
    Index before = skipSpace(tokens, last - 1, -1);
    if (kind == TokenKind::Number && before >= 0 && isSign(at(tokens, before))) {
        begin = before;
        before = skipSpace(tokens, before - 1, -1);
    }
    if (before >= 0 && !isOperandBoundary(at(tokens, before)) && !opensGroup(at(tokens, before)))
        return {-1, -1};
    return {begin, last + 1};
}

// A lone column name: a word that is none of SQLite's keywords, or a quoted name.
bool isLoneName(const Tokens &tokens, Index begin, Index end)
{
    // Only a single token counts, so "t.Result", which is three tokens, is not a lone name.
    if (end - begin != 1)
        return false;
    const Token &token = at(tokens, begin);
    if (token.kind == TokenKind::QuotedName)
        return true;
    // sqlite3_keyword_check returns nonzero for an SQLite keyword, so words such as NULL are not
    // names.
    return token.kind == TokenKind::Word && !text::isAsciiDigit(token.text[0])
           && sqlite3_keyword_check(token.text.data(), static_cast<int>(token.text.size())) == 0;
}

// Comparisons with a numeric literal compare the other side as a number; comparisons with a
// text literal ignore case.
//
// "Result>0" on a lone name becomes "(Result>0 AND zort_num(Result)>0)": the same truth in
// every case, since SQLite holds every text greater than any number (a text then passes the
// first half and the second decides), but the first half is a constraint a workbook table is
// told of, so that its scan passes over the rows whose numbers fail it before they are sorted
// or read. Only "greater" comparisons can be helped so.
void rewriteComparisons(Tokens &tokens)
{
    // The collation is appended to the literal token's own text: "Name='abc'" becomes "Name='abc'
    // COLLATE zort_nocase".
    constexpr std::string_view collate = " COLLATE zort_nocase";
    for (Index op = 0; op < size(tokens); ++op) {
        if (!isComparison(at(tokens, op)))
            continue;
        const std::string &symbol = at(tokens, op).text;
        if (const auto [b, e] = literalAfter(tokens, op, TokenKind::Number); b >= 0) {
            const auto [lb, le] = trimmedRange(tokens, operandStart(tokens, op), op);
            if (lb < le && (symbol == ">" || symbol == ">=") && isLoneName(tokens, lb, le)) {
                const std::string name = joined(tokens, lb, le);
                const std::string rest = joined(tokens, le, e); // operator and literal
                // For "Result > 0", rest is " > 0" with its blanks, and the whole span becomes the
                // one word "(Result > 0 AND zort_num(Result) > 0)". Setting op to lb lets ++op
                // step past that word.
                replaceRange(tokens, lb, e,
                             '(' + name + rest + " AND zort_num(" + name + ')' + rest + ')');
                op = lb;
            } else if (lb < le) {
                const Index gap = op - le; // blanks between the operand and the operator
                replaceRange(tokens, lb, le, "zort_num(" + joined(tokens, lb, le) + ')');
                // After the operand shrinks to one token, the operator sits at lb + 1 + gap. For
                // "x+1 >0", lb=0, le=3, op=4 and gap=1, so op becomes 2, the ">". The loop's ++op
                // then moves past it.
                op = lb + 1 + gap;
            }
        } else if (const auto [b2, e2] = literalBefore(tokens, op, TokenKind::Number); b2 >= 0) {
            // The literal is on the left: "0 < Result" becomes "(0 < Result AND 0 <
            // zort_num(Result))", with before holding "0 < ".
            const auto [rb, re] = trimmedRange(tokens, op + 1, operandEnd(tokens, op + 1));
            if (rb < re && (symbol == "<" || symbol == "<=") && isLoneName(tokens, rb, re)) {
                const std::string name = joined(tokens, rb, re);
                const std::string before = joined(tokens, b2, rb); // literal and operator
                replaceRange(tokens, b2, re,
                             '(' + before + name + " AND " + before + "zort_num(" + name + "))");
                op = b2;
            } else if (rb < re) {
                // The operator keeps its index, so ++op moves on to the wrapped operand.
                replaceRange(tokens, rb, re, "zort_num(" + joined(tokens, rb, re) + ')');
            }
        } else if (const auto [tb, te] = literalAfter(tokens, op, TokenKind::Text); tb >= 0) {
            // A text literal is looked for only when neither side is a numeric literal.
            tokens[static_cast<std::size_t>(tb)].text += collate;
        } else if (const auto [tb2, te2] = literalBefore(tokens, op, TokenKind::Text); tb2 >= 0) {
            tokens[static_cast<std::size_t>(tb2)].text += collate;
        }
    }
}

} // namespace

// Concatenation comes first, so a chain is one operand when comparisons are read: "a & b > 0"
// becomes "zort_num(zort_concat(a, b))>0".
std::string translateStatement(std::string_view statement)
{
    Tokens tokens = tokenize(statement);
    rewriteConcatenation(tokens, statement);
    rewriteComparisons(tokens);
    return joined(tokens, 0, size(tokens));
}

// An unterminated quote or comment gives an empty list rather than an exception.
std::vector<StatementName> statementNames(std::string_view statement)
{
    Tokens tokens;
    try {
        tokens = tokenize(statement);
    } catch (const DataSourceError &) {
        return {};
    }
    std::vector<StatementName> names;
    // Tokens cover every byte, so the running sum of their lengths is each token's byte offset.
    std::size_t offset = 0;
    const Token *previous = nullptr; // the last token that is not a blank
    for (const Token &token : tokens) {
        std::string name;
        bool isName = false;
        // Keywords are not names; nor is a word that starts with a digit.
        if (token.kind == TokenKind::Word && !text::isAsciiDigit(token.text[0])) {
            isName = sqlite3_keyword_check(token.text.data(), static_cast<int>(token.text.size()))
                     == 0;
            name = token.text;
        } else if (token.kind == TokenKind::QuotedName) {
            // Only one quote of each doubled pair is kept, so "a""b" gives a"b. Brackets have no
            // escape, so their inner text is copied as it stands.
            const char close = token.text[0] == '[' ? ']' : token.text[0];
            const std::string_view inner =
                    std::string_view(token.text).substr(1, token.text.size() - 2);
            for (std::size_t i = 0; i < inner.size(); ++i) {
                name += inner[i];
                if (close != ']' && inner[i] == close && i + 1 < inner.size()
                    && inner[i + 1] == close)
                    ++i;
            }
            isName = true;
        }
        if (isName) {
            // A comma also marks the next name, as in a select list, so tablePlace means only that
            // the name may be a table.
            const bool tablePlace = previous
                                    && (isWord(*previous, "FROM") || isWord(*previous, "JOIN")
                                        || isSymbol(*previous, ",") || isSymbol(*previous, "."));
            names.push_back({std::move(name), offset, tablePlace});
        }
        if (token.kind != TokenKind::Space)
            previous = &token;
        offset += token.text.size();
    }
    return names;
}

} // namespace zort
