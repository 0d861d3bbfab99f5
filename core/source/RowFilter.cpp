/*
 * Parses a row filter once into a tree of Node objects and then tests rows against that tree.
 * FilterParser reads the text by byte offset with recursive descent: OR binds loosest, then AND,
 * then NOT and parentheses. Each comparison resolves its field to a column index while parsing, so
 * matching only reads row[column] and combines the results. A LIKE node keeps a LikePattern, built
 * once from its quoted text.
 */
#include "RowFilter.h"

#include "LikePattern.h"
#include "UnicodeText.h"
#include "WorkbookSource.h"

#include <optional>

namespace zort {

// Like has no ordering: holds() answers false for it, and Node::matches handles it before
// compareValues is reached.
enum class FilterOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Like };

struct RowFilter::Node
{
    // A Compare node is a leaf. And and Or own both children; Not owns only left, and its right
    // stays null.
    enum class Kind { And, Or, Not, Compare } kind = Kind::Compare;
    std::unique_ptr<Node> left, right; // And, Or; Not uses left
    std::size_t column = 0; // Compare
    FilterOp op = FilterOp::Equal;
    SqlValue literal; // its text is literalText
    std::string literalText;
    // Set only when op is Like, so matches can use it there without a check.
    std::optional<LikePattern> pattern; // Like

    bool matches(const SqlValue *row) const;
};

namespace {

// The result of one comparison: <0, 0, >0, or nothing when the two cannot be compared.
std::optional<int> compareValues(const SqlValue &field, const SqlValue &literal)
{
    // NULL on either side leaves the comparison undecided. The = NULL and <> NULL forms are
    // settled in Node::matches before this is called.
    if (field.isNull() || literal.isNull())
        return std::nullopt;
    // A numeric literal asks the field for a number through toNumber; when the literal is text,
    // the field is compared as text.
    if (literal.isNumber()) {
        const auto number = field.toNumber();
        if (!number)
            return std::nullopt; // a text that holds no number never matches a number
        return *number < literal.number ? -1 : (*number > literal.number ? 1 : 0);
    }
    // A text field is compared as it stands. Any other kind goes through toText first, so a number
    // compared with a quoted literal is compared by its text.
    if (field.kind == SqlValue::Kind::Text)
        return text::compareNoCase(field.text, literal.text);
    return text::compareNoCase(field.toText(), literal.text);
}

bool holds(FilterOp op, int order)
{
    switch (op) {
    case FilterOp::Equal:
        return order == 0;
    case FilterOp::NotEqual:
        return order != 0;
    case FilterOp::Less:
        return order < 0;
    case FilterOp::Greater:
        return order > 0;
    case FilterOp::LessEqual:
        return order <= 0;
    case FilterOp::GreaterEqual:
        return order >= 0;
    case FilterOp::Like:
        break;
    }
    return false;
}

// Holds references to the filter text and the column names, so it lives only for the one parse()
// call in RowFilter's constructor.
class FilterParser
{
public:
    FilterParser(const std::string &text, const std::vector<std::string> &columns)
        : m_text(text)
        , m_columns(columns)
    { }

    // Blank text gives a null root, which keeps every row. Text left after a complete expression,
    // such as B in "A = 1 B", is an error.
    std::unique_ptr<RowFilter::Node> parse()
    {
        skipBlanks();
        if (atEnd())
            return nullptr;
        auto node = parseOr();
        skipBlanks();
        if (!atEnd())
            fail("лишний текст \"" + rest() + "\"");
        return node;
    }

private:
    using Node = RowFilter::Node;

    // Every parse error leaves through here as a DataSourceError quoting the whole filter.
    [[noreturn]] void fail(const std::string &why) const
    {
        throw DataSourceError("Неверный фильтр \"" + m_text + "\": " + why);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    std::string rest() const { return m_text.substr(m_pos); }
    // The length of the blank at the current place, 0 for none.
    std::size_t blankHere() const
    {
        if (atEnd())
            return 0;
        std::size_t next = m_pos;
        // The blank is measured as a whole UTF-8 code point, so a multi-byte space is stepped over
        // at once instead of byte by byte.
        return text::isSpace(text::nextCodePoint(m_text, next)) ? next - m_pos : 0;
    }
    void skipBlanks()
    {
        while (const std::size_t length = blankHere())
            m_pos += length;
    }

    // A keyword (AND, OR, NOT, LIKE, NULL) as a whole word, consumed when present.
    bool keyword(std::string_view word)
    {
        skipBlanks();
        const std::size_t end = m_pos + word.size();
        if (end > m_text.size()
            || !text::equalsAsciiNoCase(std::string_view(m_text).substr(m_pos, word.size()), word))
            return false;
        // If text::isNameByte accepts the following byte, the word runs on (as in a field named
        // ORDER), so the keyword is not taken.
        if (end < m_text.size() && text::isNameByte(m_text[end]))
            return false;
        m_pos = end;
        return true;
    }

    std::unique_ptr<Node> combine(Node::Kind kind, std::unique_ptr<Node> left,
                                  std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> parseOr()
    {
        // Example: "A = 1 OR B = 2 AND C = 3" gives Or(A = 1, And(B = 2, C = 3)), because each
        // operand of OR is a whole AND chain. Chains of one operator nest to the left.
        auto node = parseAnd();
        while (keyword("OR"))
            node = combine(Node::Kind::Or, std::move(node), parseAnd());
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto node = parseFactor();
        while (keyword("AND"))
            node = combine(Node::Kind::And, std::move(node), parseFactor());
        return node;
    }

    std::unique_ptr<Node> parseFactor()
    {
        // NOT and parentheses count toward the same limit, so deep nesting of either stops at
        // level 101 with an error instead of deep recursion. The counter is restored on a normal
        // return.
        if (++m_depth > 100)
            fail("слишком много вложенных скобок");
        std::unique_ptr<Node> node;
        skipBlanks();
        if (keyword("NOT")) {
            node = combine(Node::Kind::Not, parseFactor(), nullptr);
        } else if (peek() == '(') {
            ++m_pos;
            node = parseOr();
            skipBlanks();
            // peek() gives '\0' past the end, so a missing ')' fails here too.
            if (peek() != ')' || atEnd())
                fail("не хватает \")\"");
            ++m_pos;
        } else {
            node = parseComparison();
        }
        --m_depth;
        return node;
    }

    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>();
        node->column = parseField();
        node->op = parseOperator();
        parseValue(*node);
        // The pattern is built from literalText, so LIKE needs a quoted text; a number or NULL
        // after it is an error.
        if (node->op == FilterOp::Like) {
            if (node->literal.kind != SqlValue::Kind::Text)
                fail("после LIKE нужен текст в кавычках");
            node->pattern.emplace(node->literalText, LikePattern::Syntax::Filter);
        } else if (node->literal.isNull() && node->op != FilterOp::Equal
                   && node->op != FilterOp::NotEqual) {
            // Node::matches reads = NULL as "is null" and <> NULL as "is not null", and defines no
            // other operator against NULL.
            fail("NULL можно сравнивать только через = или <>");
        }
        return node;
    }

    std::size_t parseField()
    {
        skipBlanks();
        std::string name;
        // A bracketed name runs to the first ']' and may hold blanks or any other bytes except
        // ']'.
        if (peek() == '[' && !atEnd()) {
            const std::size_t close = m_text.find(']', m_pos + 1);
            if (close == std::string::npos)
                fail("не хватает \"]\"");
            name = m_text.substr(m_pos + 1, close - m_pos - 1);
            m_pos = close + 1;
        } else {
            const std::size_t start = m_pos;
            // An unbracketed name is the longest run of name bytes and '$'; a blank or any other
            // byte ends it.
            while (!atEnd() && (text::isNameByte(peek()) || peek() == '$') && blankHere() == 0)
                ++m_pos;
            name = m_text.substr(start, m_pos - start);
            if (name.empty())
                fail(atEnd() ? std::string("не указано имя поля")
                             : "не указано имя поля перед \"" + rest() + "\"");
        }
        // The first column equal to the name without regard to case wins, and from here on only
        // its index is kept.
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            if (text::equalsNoCase(m_columns[i], name))
                return i;
        }
        fail("в результате запроса нет поля \"" + name + "\"");
    }

    FilterOp parseOperator()
    {
        skipBlanks();
        if (keyword("LIKE"))
            return FilterOp::Like;
        const char a = peek(), b = peek(1);
        auto take = [this](std::size_t n, FilterOp op) {
            m_pos += n;
            return op;
        };
        // Two-character operators are tried before their one-character prefixes, so "<=" is not
        // read as "<" followed by a value starting with '='.
        if (a == '<' && b == '>')
            return take(2, FilterOp::NotEqual);
        if (a == '<' && b == '=')
            return take(2, FilterOp::LessEqual);
        if (a == '>' && b == '=')
            return take(2, FilterOp::GreaterEqual);
        if (a == '<')
            return take(1, FilterOp::Less);
        if (a == '>')
            return take(1, FilterOp::Greater);
        if (a == '=')
            return take(1, FilterOp::Equal);
        fail(atEnd() ? std::string("не указан знак сравнения")
                     : "не указан знак сравнения перед \"" + rest() + "\"");
    }

    void parseValue(Node &node)
    {
        skipBlanks();
        // Inside quotes every byte is kept as written, blanks and brackets included. Two quotes in
        // a row give one, so 'it''s' yields it's.
        if (peek() == '\'' && !atEnd()) {
            std::string text;
            ++m_pos;
            for (;;) {
                if (atEnd())
                    fail("у текста нет закрывающей кавычки");
                if (peek() == '\'') {
                    if (peek(1) == '\'' && m_pos + 1 < m_text.size()) {
                        text += '\'';
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                text += peek();
                ++m_pos;
            }
            node.literalText = std::move(text);
            node.literal = SqlValue::fromText(node.literalText);
            return;
        }
        if (keyword("NULL")) {
            node.literal = SqlValue::null();
            return;
        }
        const std::size_t start = m_pos;
        // A ')' ends the word even without a blank, so in "(A = 1)" the bracket is left for
        // parseFactor.
        while (!atEnd() && blankHere() == 0 && peek() != ')')
            ++m_pos;
        const std::string word = m_text.substr(start, m_pos - start);
        // An unquoted value must be accepted by numberFromText and is stored as a real; a bare
        // word such as abc is an error, not a text.
        if (const auto number = numberFromText(word)) {
            node.literal = SqlValue::real(*number);
            return;
        }
        fail(word.empty() ? std::string("не указано значение")
                          : "\"" + word + "\" не текст в кавычках и не число");
    }

    const std::string &m_text;
    const std::vector<std::string> &m_columns;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

bool RowFilter::Node::matches(const SqlValue *row) const
{
    switch (kind) {
    case Kind::And:
        // And and Or stop at the first side that decides the result, so the right subtree is then
        // not evaluated.
        return left->matches(row) && right->matches(row);
    case Kind::Or:
        return left->matches(row) || right->matches(row);
    case Kind::Not:
        // Not inverts the false that an undecided comparison gives: with X null, NOT (X > 1) keeps
        // the row.
        return !left->matches(row);
    case Kind::Compare:
        break;
    }
    // The index was fixed at parse time, so the row must hold a value for every column the filter
    // was built with.
    const SqlValue &field = row[column];
    // Against NULL, = keeps the rows whose field is null and <> keeps the rest.
    if (literal.isNull())
        return field.isNull() == (op == FilterOp::Equal);
    // A field that is not text is matched by its toText form, so LIKE on a number compares its
    // characters.
    if (op == FilterOp::Like) {
        if (field.isNull())
            return false;
        return field.kind == SqlValue::Kind::Text ? pattern->matches(field.text)
                                                  : pattern->matches(field.toText());
    }
    // An undecided comparison (a NULL field, or no number against a numeric literal) is false for
    // every operator, <> included.
    const auto order = compareValues(field, literal);
    return order && holds(op, *order);
}

// The whole filter is parsed and its fields resolved here, so a bad filter throws before any row
// is tested.
RowFilter::RowFilter(const std::string &text, const std::vector<std::string> &columns)
    : m_root(FilterParser(text, columns).parse())
{ }

// These are defined here because destroying or moving the unique_ptr needs Node complete, and Node
// is completed only in this file.
RowFilter::~RowFilter() = default;
RowFilter::RowFilter(RowFilter &&) noexcept = default;
RowFilter &RowFilter::operator=(RowFilter &&) noexcept = default;

bool RowFilter::matches(const SqlValue *row) const
{
    // A null root comes from a blank filter and keeps every row.
    return !m_root || m_root->matches(row);
}

} // namespace zort
