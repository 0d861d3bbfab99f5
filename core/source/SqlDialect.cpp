/*
 * Converts result values to text and numbers, and rewrites statements from the spreadsheet
 * driver's dialect into SQLite's. It also supplies the SQLite functions and collation that the
 * rewritten text calls. translateStatement splits a statement into tokens and folds each "&" chain
 * into a zort_concat call. It then wraps operands compared with numeric literals in zort_num,
 * gives text literals in comparisons COLLATE zort_nocase, and joins the tokens back.
 * registerDialect has to run on a connection before a translated statement is prepared there,
 * because the rewritten text names functions and a collation that only it registers.
 * statementNames reuses the tokenizer to list the names a statement uses, with their UTF-8
 * offsets.
 */
#include "SqlDialect.h"

#include "WorkbookSource.h"

#include <QSet>

#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace zort {

QString SqlValue::toText() const
{
    // A null gives empty text. An Integer prints its value as a whole 64-bit number, so 3.0 gives
    // "3". A Real goes through numberText, so 2.5 gives "2.5".
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(static_cast<qint64>(number));
    case Kind::Real:
        return numberText(number);
    case Kind::Text:
        return text;
    }
    // Reached only for a kind outside the enumeration.
    return {};
}

std::optional<double> SqlValue::toNumber() const
{
    // Numbers pass as they are. A text counts only when numberFromText accepts all of it, so " 12
    // " gives 12 and "12a" gives nothing. A null gives nothing.
    if (isNumber())
        return number;
    if (kind == Kind::Text)
        return numberFromText(text);
    return std::nullopt;
}

QString numberText(double value)
{
    // Infinity and NaN have no general form, so they print as the spreadsheet's number error.
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    // 'g' with 15 digits drops trailing zeros and switches to an exponent below 1E-04 and from
    // 1E+15 up, as the spreadsheet's General format does.
    QString text = QString::number(value, 'g', 15);
    // Qt's 'g' writes a lowercase exponent: 1e20 gives "1e+20", which becomes "1E+20". 0.1 + 0.2
    // gives "0.3" because 15 significant digits hide the binary rounding.
    text.replace(QLatin1Char('e'), QLatin1Char('E'));
    return text;
}

QString serialDateText(double serial, const RegionalSettings &settings)
{
    // Serials from lastSerial + 1 up, negatives, infinity and NaN all fall back to the plain
    // number.
    constexpr double lastSerial = 2958465; // 9999-12-31
    if (!std::isfinite(serial) || serial < 0 || serial >= lastSerial + 1)
        return numberText(serial);
    // Rounds to whole seconds before splitting into days and time. So 1.99999999 becomes 172800
    // seconds, which is day 2 at midnight rather than day 1 at 23:59:59. Serial 0.5 gives 43200
    // seconds: day 0, 12:00.
    const auto seconds = static_cast<qint64>(std::llround(serial * 86400.0));
    const qint64 days = seconds / 86400;
    const QTime time = QTime(0, 0).addSecs(static_cast<int>(seconds % 86400));
    // Day 0 has no date, so the text is the time alone, even "midnight" for serial 0.
    if (days == 0)
        return settings.formatTime(time);
    // Serial 60, with any time of day, is the day the spreadsheet counts but the calendar lacks,
    // so it keeps its number.
    if (days == 60)
        return numberText(serial);
    // Below 60, days count from 1899-12-31: 1 gives 1900-01-01 and 59 gives 1900-02-28. From 61
    // on, counting starts a day earlier, which skips the missing day, so 61 gives 1900-03-01.
    const QDate date =
            days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    QString text = settings.formatDate(date);
    // A serial with no fraction of a day shows the date alone.
    if (time != QTime(0, 0))
        text += QLatin1Char(' ') + settings.formatTime(time);
    return text;
}

std::optional<double> numberFromText(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    bool hasDigit = false;
    for (QChar c : trimmed) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            hasDigit = true;
        else if (!(c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-')
                   || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return std::nullopt; // letters (inf, nan, hex), separators, inner blanks
    }
    // A text made only of signs, points or exponent letters, such as "-" or "e", is not a number.
    if (!hasDigit)
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int compareTextNoCase(QStringView left, QStringView right)
{
    return left.compare(right, Qt::CaseInsensitive);
}

// --- statement translation -------------------------------------------------------------------

namespace {

// Space covers blanks and both comment forms, so the rewrites step over them and the joined output
// keeps them. Text is a single-quoted literal; QuotedName is any of the other three quote forms.
enum class TokenKind { Space, Word, QuotedName, Text, Number, Symbol };

// A slice of the statement. Joining every token's text in order gives the statement back exactly.
struct Token
{
    TokenKind kind;
    QString text;
};

bool isWordChar(QChar c)
{
    // Digits count as word characters after the first one, so names such as a1 or x$y stay one
    // token.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Builds the error text for an unclosed block comment or quote; the message quotes the whole
// statement.
QString unterminated(QChar opening, const QString &statement)
{
    if (opening == QLatin1Char('/'))
        return QStringLiteral("В запросе \"%1\" не закрыт комментарий").arg(statement);
    return QStringLiteral("В запросе \"%1\" не закрыта кавычка %2").arg(statement, opening);
}

// Scans left to right, and each branch consumes one token, so every character lands in exactly one
// token. Throws DataSourceError for an unclosed block comment or quote.
std::vector<Token> tokenize(const QString &statement)
{
    std::vector<Token> tokens;
    const qsizetype n = statement.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        const QChar c = statement.at(i);
        TokenKind kind = TokenKind::Symbol;
        if (c.isSpace()) {
            while (i < n && statement.at(i).isSpace())
                ++i;
            kind = TokenKind::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && statement.at(i + 1) == QLatin1Char('-')) {
            // A line comment runs up to the newline but not through it, so the newline starts the
            // next blank token. At the end of the statement the comment simply ends.
            while (i < n && statement.at(i) != QLatin1Char('\n'))
                ++i;
            kind = TokenKind::Space;
        } else if (c == QLatin1Char('/') && i + 1 < n && statement.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = statement.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                throw DataSourceError(unterminated(QLatin1Char('/'), statement));
            i = end + 2;
            kind = TokenKind::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')
                   || c == QLatin1Char('[')) {
            // A doubled quote inside stands for the quote itself; brackets do not nest.
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            for (;;) {
                if (i >= n)
                    throw DataSourceError(unterminated(c, statement));
                if (statement.at(i) == close) {
                    // 'it''s' stays one Text token with its doubled quote. Inside brackets a "]"
                    // always closes, so [a]]b] ends after [a].
                    if (close != QLatin1Char(']') && i + 1 < n && statement.at(i + 1) == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = c == QLatin1Char('\'') ? TokenKind::Text : TokenKind::QuotedName;
        } else if (c.isDigit()
                   || (c == QLatin1Char('.') && i + 1 < n && statement.at(i + 1).isDigit())) {
            // Digits and points are taken together without counting the points, so "1.2.3" is one
            // Number token.
            while (i < n && (statement.at(i).isDigit() || statement.at(i) == QLatin1Char('.')))
                ++i;
            // An exponent is taken only when digits follow the "e" and its optional sign. "1.5e+3"
            // is one token, while in "1e" or "1ex" the letters start a separate word.
            if (i < n
                && (statement.at(i) == QLatin1Char('e') || statement.at(i) == QLatin1Char('E'))) {
                qsizetype j = i + 1;
                if (j < n
                    && (statement.at(j) == QLatin1Char('+') || statement.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && statement.at(j).isDigit()) {
                    i = j;
                    while (i < n && statement.at(i).isDigit())
                        ++i;
                }
            }
            kind = TokenKind::Number;
        } else if (isWordChar(c)) {
            while (i < n && isWordChar(statement.at(i)))
                ++i;
            kind = TokenKind::Word;
        } else {
            // Any other character is a one-character symbol unless it starts one of these pairs.
            // So "<=" is one token, while "<" followed by a blank stands on its own.
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="),
                                                QStringLiteral(">="), QStringLiteral("!="),
                                                QStringLiteral("=="), QStringLiteral("||"),
                                                QStringLiteral("<<"), QStringLiteral(">>")};
            i += (i + 1 < n && twoChar.contains(statement.mid(i, 2))) ? 2 : 1;
        }
        tokens.push_back({kind, statement.mid(start, i - start)});
    }
    return tokens;
}

bool isSymbol(const Token &token, QLatin1String symbol)
{
    return token.kind == TokenKind::Symbol && token.text == symbol;
}

bool isComparison(const Token &token)
{
    static const QSet<QString> operators = {
            QStringLiteral("="), QStringLiteral("=="), QStringLiteral("<>"), QStringLiteral("!="),
            QStringLiteral("<"), QStringLiteral(">"),  QStringLiteral("<="), QStringLiteral(">=")};
    return token.kind == TokenKind::Symbol && operators.contains(token.text);
}

// Keywords that bind less tightly than "&" and comparisons: an operand never spans them.
bool isClauseKeyword(const Token &token)
{
    static const QSet<QString> keywords = {
            QStringLiteral("SELECT"),    QStringLiteral("FROM"),     QStringLiteral("WHERE"),
            QStringLiteral("AS"),        QStringLiteral("ORDER"),    QStringLiteral("BY"),
            QStringLiteral("GROUP"),     QStringLiteral("HAVING"),   QStringLiteral("ON"),
            QStringLiteral("JOIN"),      QStringLiteral("LEFT"),     QStringLiteral("INNER"),
            QStringLiteral("OUTER"),     QStringLiteral("CROSS"),    QStringLiteral("NATURAL"),
            QStringLiteral("USING"),     QStringLiteral("DISTINCT"), QStringLiteral("ALL"),
            QStringLiteral("ASC"),       QStringLiteral("DESC"),     QStringLiteral("LIMIT"),
            QStringLiteral("OFFSET"),    QStringLiteral("UNION"),    QStringLiteral("EXCEPT"),
            QStringLiteral("INTERSECT"), QStringLiteral("AND"),      QStringLiteral("OR"),
            QStringLiteral("NOT"),       QStringLiteral("LIKE"),     QStringLiteral("GLOB"),
            QStringLiteral("IS"),        QStringLiteral("IN"),       QStringLiteral("BETWEEN"),
            QStringLiteral("ESCAPE"),    QStringLiteral("WHEN"),     QStringLiteral("THEN"),
            QStringLiteral("ELSE"),      QStringLiteral("COLLATE")};
    // Keywords match in any letter case.
    return token.kind == TokenKind::Word && keywords.contains(token.text.toUpper());
}

bool isWord(const Token &token, QLatin1String word)
{
    return token.kind == TokenKind::Word && token.text.compare(word, Qt::CaseInsensitive) == 0;
}

// Opening and closing of a group that an operand may contain whole: parentheses, CASE ... END.
bool opensGroup(const Token &token)
{
    return isSymbol(token, QLatin1String("(")) || isWord(token, QLatin1String("CASE"));
}

bool closesGroup(const Token &token)
{
    return isSymbol(token, QLatin1String(")")) || isWord(token, QLatin1String("END"));
}

// Where an operand stops at its own nesting level.
bool isOperandBoundary(const Token &token)
{
    return isComparison(token) || isClauseKeyword(token) || isSymbol(token, QLatin1String(","))
           || isSymbol(token, QLatin1String(";"));
}

// First index of the operand that ends just before `end`.
qsizetype operandStart(const std::vector<Token> &tokens, qsizetype end)
{
    // Walks left, counting groups. A closer raises the depth, so a whole (...) or CASE ... END is
    // skipped, and an unmatched opener ends the operand inside it. In "x = (a & b)", starting from
    // the "&", it stops at "(" and returns the index of a.
    int depth = 0;
    qsizetype i = end;
    while (i > 0) {
        const Token &token = tokens[i - 1];
        if (closesGroup(token)) {
            ++depth;
        } else if (opensGroup(token)) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0
                   && (isOperandBoundary(token) || isSymbol(token, QLatin1String("&")))) {
            break;
        }
        --i;
    }
    return i;
}

// One past the last index of the operand that starts at `begin`.
qsizetype operandEnd(const std::vector<Token> &tokens, qsizetype begin)
{
    // Walks right as the mirror of operandStart. An opener nests and an unmatched closer ends the
    // operand, so in "(a & b) = x", starting from b, it stops at ")".
    int depth = 0;
    qsizetype i = begin;
    const auto n = static_cast<qsizetype>(tokens.size());
    while (i < n) {
        const Token &token = tokens[i];
        if (opensGroup(token)) {
            ++depth;
        } else if (closesGroup(token)) {
            if (depth == 0)
                break;
            --depth;
        } else if (depth == 0
                   && (isOperandBoundary(token) || isSymbol(token, QLatin1String("&")))) {
            break;
        }
        ++i;
    }
    return i;
}

// The range without blanks at either end.
std::pair<qsizetype, qsizetype> trimmed(const std::vector<Token> &tokens, qsizetype begin,
                                        qsizetype end)
{
    while (begin < end && tokens[begin].kind == TokenKind::Space)
        ++begin;
    while (end > begin && tokens[end - 1].kind == TokenKind::Space)
        --end;
    return {begin, end};
}

QString joined(const std::vector<Token> &tokens, qsizetype begin, qsizetype end)
{
    QString text;
    for (qsizetype i = begin; i < end; ++i)
        text += tokens[i].text;
    return text;
}

void replaceRange(std::vector<Token> &tokens, qsizetype begin, qsizetype end, const QString &text)
{
    // The range collapses into one Word token that holds the new text. Later scans treat the
    // rewrite as a single operand and never look inside it.
    tokens.erase(tokens.begin() + begin, tokens.begin() + end);
    tokens.insert(tokens.begin() + begin, Token {TokenKind::Word, text});
}

// Turns every chain "a & b & c" into one call of zort_concat, innermost groups first.
void rewriteConcatenation(std::vector<Token> &tokens, const QString &statement)
{
    // Each pass rewrites the chain around the first "&" left. The replacement token is a Word, not
    // a "&" symbol, so the loop ends once no "&" symbol remains.
    for (;;) {
        qsizetype amp = -1;
        for (qsizetype i = 0; i < static_cast<qsizetype>(tokens.size()); ++i) {
            if (isSymbol(tokens[i], QLatin1String("&"))) {
                amp = i;
                break;
            }
        }
        if (amp < 0)
            return;
        // The chain starts at the operand left of the first "&". Operands are then collected
        // rightwards for as long as each one ends on another "&".
        const qsizetype begin = operandStart(tokens, amp);
        QStringList operands;
        qsizetype pos = begin;
        qsizetype end = begin;
        for (;;) {
            end = operandEnd(tokens, pos);
            const auto [b, e] = trimmed(tokens, pos, end);
            // An operand that is empty or only blanks throws, as in "& b" at the start, "a & & b",
            // or "a &" at the end.
            if (b == e)
                throw DataSourceError(QStringLiteral("В запросе \"%1\" у знака \"&\" нет операнда")
                                              .arg(statement));
            operands << joined(tokens, b, e);
            if (end < static_cast<qsizetype>(tokens.size())
                && isSymbol(tokens[end], QLatin1String("&")))
                pos = end + 1;
            else
                break;
        }
        // Only the chain's non-blank span is replaced, so blanks around it stay. In "x = a & b &
        // c", operandStart stops at "=", the operands are a, b and c, and the result is "x =
        // zort_concat(a, b, c)".
        const auto [b, e] = trimmed(tokens, begin, end);
        replaceRange(tokens, b, e,
                     QStringLiteral("zort_concat(%1)").arg(operands.join(QStringLiteral(", "))));
    }
}

qsizetype skipSpace(const std::vector<Token> &tokens, qsizetype i, int step)
{
    // Steps by step (1 or -1) over blank tokens. The result is -1 or tokens.size() when only
    // blanks remain in that direction, and callers test for both.
    while (i >= 0 && i < static_cast<qsizetype>(tokens.size())
           && tokens[i].kind == TokenKind::Space)
        i += step;
    return i;
}

bool isSign(const Token &token)
{
    return isSymbol(token, QLatin1String("-")) || isSymbol(token, QLatin1String("+"));
}

// The literal right of a comparison at `op`, as [begin, end), when it is a lone (signed) number
// or text; {-1, -1} otherwise.
std::pair<qsizetype, qsizetype> literalAfter(const std::vector<Token> &tokens, qsizetype op,
                                             TokenKind kind)
{
    const auto n = static_cast<qsizetype>(tokens.size());
    qsizetype i = skipSpace(tokens, op + 1, 1);
    const qsizetype begin = i;
    // A sign is allowed only before a number, so "x > -5" yields the range from "-" through "5".
    if (kind == TokenKind::Number && i < n && isSign(tokens[i]))
        i = skipSpace(tokens, i + 1, 1);
    if (i >= n || tokens[i].kind != kind)
        return {-1, -1};
    const qsizetype end = i + 1;
    const qsizetype next = skipSpace(tokens, end, 1);
    // The literal must stand alone. "x > 5 + y" is rejected because "+" follows it, while "x > 5
    // AND y" and "(x > 5)" are accepted.
    if (next < n && !isOperandBoundary(tokens[next]) && !closesGroup(tokens[next]))
        return {-1, -1};
    return {begin, end};
}

// The literal left of a comparison at `op`, likewise.
std::pair<qsizetype, qsizetype> literalBefore(const std::vector<Token> &tokens, qsizetype op,
                                              TokenKind kind)
{
    const qsizetype last = skipSpace(tokens, op - 1, -1);
    if (last < 0 || tokens[last].kind != kind)
        return {-1, -1};
    qsizetype begin = last;
    qsizetype before = skipSpace(tokens, last - 1, -1);
    if (kind == TokenKind::Number && before >= 0 && isSign(tokens[before])) {
        begin = before;
        before = skipSpace(tokens, before - 1, -1);
    }
    // Whatever comes before the literal must end an operand or open a group. So "0 < x" and "(0 <
    // x" qualify, but "a * 0 < x" does not.
    if (before >= 0 && !isOperandBoundary(tokens[before]) && !opensGroup(tokens[before]))
        return {-1, -1};
    return {begin, last + 1};
}

// Comparisons with a numeric literal compare the other side as a number; comparisons with a
// text literal ignore case.
void rewriteComparisons(std::vector<Token> &tokens)
{
    const QString collate = QStringLiteral(" COLLATE zort_nocase");
    // Numeric literals are tried before text ones, and right before left, so each comparison gets
    // at most one rewrite. A numeric literal wraps the other side in zort_num, so "'5' = 5"
    // compares 5 with 5. A text literal only gets the collation appended.
    for (qsizetype op = 0; op < static_cast<qsizetype>(tokens.size()); ++op) {
        if (!isComparison(tokens[op]))
            continue;
        if (const auto [b, e] = literalAfter(tokens, op, TokenKind::Number); b >= 0) {
            // The left operand is whatever operandStart finds before the operator, so "a + b > 0"
            // becomes "zort_num(a + b) > 0".
            const auto [lb, le] = trimmed(tokens, operandStart(tokens, op), op);
            if (lb < le) {
                const qsizetype gap = op - le; // blanks between the operand and the operator
                replaceRange(tokens, lb, le,
                             QStringLiteral("zort_num(%1)").arg(joined(tokens, lb, le)));
                // The operand shrank to one token, which moves the operator; op is set back onto
                // it. For "Result > 0": lb 0, gap 1, so op becomes 2, and the loop's ++op then
                // moves past it.
                op = lb + 1 + gap;
            }
        } else if (const auto [b2, e2] = literalBefore(tokens, op, TokenKind::Number); b2 >= 0) {
            // The literal is on the left, so the operand to the right of the operator is wrapped
            // instead; it lies after op, so op needs no adjustment.
            const auto [rb, re] = trimmed(tokens, op + 1, operandEnd(tokens, op + 1));
            if (rb < re)
                replaceRange(tokens, rb, re,
                             QStringLiteral("zort_num(%1)").arg(joined(tokens, rb, re)));
        } else if (const auto [tb, te] = literalAfter(tokens, op, TokenKind::Text); tb >= 0) {
            // The collation goes on the literal token itself, so "name = 'abc'" becomes "name =
            // 'abc' COLLATE zort_nocase".
            tokens[tb].text += collate;
        } else if (const auto [tb2, te2] = literalBefore(tokens, op, TokenKind::Text); tb2 >= 0) {
            tokens[tb2].text += collate;
        }
    }
}

} // namespace

QString translateStatement(const QString &statement)
{
    // Concatenation is rewritten first so that "a & b > 0" becomes "zort_num(zort_concat(a, b)) >
    // 0". In the other order, operandStart would stop at "&" and wrap only b.
    std::vector<Token> tokens = tokenize(statement);
    rewriteConcatenation(tokens, statement);
    rewriteComparisons(tokens);
    return joined(tokens, 0, static_cast<qsizetype>(tokens.size()));
}

// --- functions and collation -----------------------------------------------------------------

namespace {

SqlValue valueOf(sqlite3_value *value)
{
    // Integers are held as doubles in SqlValue; blobs and nulls both become null.
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return SqlValue::integer(static_cast<double>(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return SqlValue::real(sqlite3_value_double(value));
    case SQLITE_TEXT:
        return SqlValue::fromText(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                  sqlite3_value_bytes(value)));
    default:
        return SqlValue::null();
    }
}

void concatFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    QByteArray result;
    bool allNull = true;
    // Text arguments are appended as their raw UTF-8 bytes, numbers go through SqlValue::toText,
    // and nulls add nothing. So zort_concat('a', NULL, 2.5) gives "a2.5", and 1e20 adds "1E+20".
    for (int i = 0; i < argc; ++i) {
        const int type = sqlite3_value_type(argv[i]);
        if (type == SQLITE_NULL)
            continue;
        allNull = false;
        if (type == SQLITE_TEXT)
            result.append(reinterpret_cast<const char *>(sqlite3_value_text(argv[i])),
                          sqlite3_value_bytes(argv[i]));
        else
            result.append(valueOf(argv[i]).toText().toUtf8());
    }
    // The result is null only when no argument was non-null, which includes a call with no
    // arguments. SQLITE_TRANSIENT makes SQLite copy the bytes before the local buffer goes away.
    if (allNull)
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, result.constData(), static_cast<int>(result.size()),
                            SQLITE_TRANSIENT);
}

void numberFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // Numbers keep their type. A text becomes a double only when all of it is a number, so " 12 "
    // gives 12.0. Any other text, a null or a blob gives null, so a comparison such as zort_num(x)
    // > 0 is not true for that row.
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(context, sqlite3_value_int64(argv[0]));
        return;
    case SQLITE_FLOAT:
        sqlite3_result_double(context, sqlite3_value_double(argv[0]));
        return;
    case SQLITE_TEXT:
        if (const auto number = valueOf(argv[0]).toNumber()) {
            sqlite3_result_double(context, *number);
            return;
        }
        break;
    default:
        break;
    }
    sqlite3_result_null(context);
}

// "%" stands for any characters, "_" for one; an escape character makes the next one plain.
bool likeMatches(QStringView pattern, QStringView text, QChar escape)
{
    // Greedy matching with one backtrack point: starP is the pattern position after the last "%"
    // seen, and starT is the text position it was tried at. On a mismatch the "%" swallows one
    // more character. For "a%c" against "abc": "a" matches, "%" sets starP 2 and starT 1, "c"
    // fails on "b", t becomes 2, and "c" then matches.
    qsizetype p = 0, t = 0, starP = -1, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('%') && pattern[p] != escape) {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size()) {
            // An escape that is the pattern's last character has nothing to quote, so it is
            // compared as itself.
            const bool escaped = !escape.isNull() && pattern[p] == escape && p + 1 < pattern.size();
            const QChar wanted = escaped ? pattern[p + 1] : pattern[p];
            if ((!escaped && wanted == QLatin1Char('_')) || wanted == text[t]) {
                p += escaped ? 2 : 1;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        p = starP; // let the last "%" take one character more
        t = ++starT;
    }
    // Once the text is used up, only trailing "%" may remain in the pattern, so "ab%" matches "ab"
    // but "ab_" does not.
    while (p < pattern.size() && pattern[p] == QLatin1Char('%'))
        ++p;
    return p == pattern.size();
}

// LIKE without regard to case in every script, as the spreadsheet driver's is.
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // Any null argument, pattern, text or escape, makes the result null.
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    // SQLite passes the pattern first and the tested text second. Both are case-folded, so "ÄB%"
    // matches "äbc". Numbers are matched in their text form.
    const QString pattern = valueOf(argv[0]).toText().toCaseFolded();
    const QString text = valueOf(argv[1]).toText().toCaseFolded();
    QChar escape;
    if (argc == 3) {
        const QString e = valueOf(argv[2]).toText();
        // The escape must be exactly one UTF-16 unit; an empty or longer text fails the statement
        // with this message.
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        // Folded like the pattern, so it is compared against folded characters.
        escape = e.at(0).toCaseFolded();
    }
    sqlite3_result_int(context, likeMatches(pattern, text, escape) ? 1 : 0);
}

bool isAscii(const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    }
    return true;
}

int noCaseCollation(void *, int leftSize, const void *left, int rightSize, const void *right)
{
    return compareUtf8NoCase(static_cast<const char *>(left), leftSize,
                             static_cast<const char *>(right), rightSize);
}

} // namespace

int compareUtf8NoCase(const char *l, int leftSize, const char *r, int rightSize)
{
    // When both sides are pure ASCII they are compared byte by byte after tolower, so "ABC"
    // against "abd" gives 'c' - 'd'. When one is a prefix of the other, the length difference
    // orders the shorter first. Anything else is decoded and compared through compareTextNoCase.
    if (isAscii(l, leftSize) && isAscii(r, rightSize)) {
        const int common = std::min(leftSize, rightSize);
        for (int i = 0; i < common; ++i) {
            const int a = std::tolower(static_cast<unsigned char>(l[i]));
            const int b = std::tolower(static_cast<unsigned char>(r[i]));
            if (a != b)
                return a - b;
        }
        return leftSize - rightSize;
    }
    return compareTextNoCase(QString::fromUtf8(l, leftSize), QString::fromUtf8(r, rightSize));
}

std::vector<StatementName> statementNames(const QString &statement)
{
    std::vector<Token> tokens;
    // A statement the tokenizer refuses yields no names instead of an error.
    try {
        tokens = tokenize(statement);
    } catch (const DataSourceError &) {
        return {};
    }
    std::vector<StatementName> names;
    qsizetype offset = 0;
    const Token *previous = nullptr; // the last token that is not a blank
    for (const Token &token : tokens) {
        const QByteArray utf8 = token.text.toUtf8();
        QString name;
        bool isName = false;
        // A word counts as a name only when sqlite3_keyword_check says it is not a keyword.
        // Numbers, single-quoted texts and symbols never count.
        if (token.kind == TokenKind::Word && !token.text.at(0).isDigit()) {
            isName = sqlite3_keyword_check(utf8.constData(), int(utf8.size())) == 0;
            name = token.text;
        } else if (token.kind == TokenKind::QuotedName) {
            // Strips the outer quote characters and undoubles the closing quote, so "a""b" gives
            // a"b. Inside brackets nothing is undoubled.
            const QChar close =
                    token.text.at(0) == QLatin1Char('[') ? QLatin1Char(']') : token.text.at(0);
            name = token.text.mid(1, token.text.size() - 2);
            if (close != QLatin1Char(']'))
                name.replace(QString(2, close), QString(close));
            isName = true;
        }
        if (isName) {
            // tablePlace looks only at the last non-blank token, so comments in between are
            // skipped. In "a.b" it marks b, because "." comes before it.
            const bool tablePlace = previous
                                    && (isWord(*previous, QLatin1String("FROM"))
                                        || isWord(*previous, QLatin1String("JOIN"))
                                        || isSymbol(*previous, QLatin1String(","))
                                        || isSymbol(*previous, QLatin1String(".")));
            names.push_back({name, offset, tablePlace});
        }
        if (token.kind != TokenKind::Space)
            previous = &token;
        // Every token's UTF-8 size is added, blanks and comments included, so each offset is where
        // its token starts in the statement's UTF-8 bytes. In "SELECT é FROM t", é starts at 7 and
        // t at 15.
        offset += utf8.size();
    }
    return names;
}

void registerDialect(sqlite3 *db)
{
    // SQLITE_DETERMINISTIC declares that the same arguments always give the same result. Every
    // function is registered for UTF-8 text.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_function_v2(db, "zort_concat", -1, flags, nullptr, concatFunction,
                                        nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "zort_num", 1, flags, nullptr, numberFunction, nullptr,
                                        nullptr, nullptr);
    // LIKE is registered for two arguments and for three, the form SQLite calls for LIKE ...
    // ESCAPE. Overriding the built-in name replaces the case rule for every LIKE run on this
    // connection.
    for (int args : {2, 3}) {
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "like", args, flags, nullptr, likeFunction, nullptr,
                                            nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_create_collation_v2(db, "zort_nocase", SQLITE_UTF8, nullptr, noCaseCollation,
                                         nullptr);
    // Each step runs only while the earlier ones succeeded, so the first failure skips the rest
    // and its sqlite3_errmsg text goes into the error.
    if (rc != SQLITE_OK)
        throw DataSourceError(QStringLiteral("Не удалось подготовить обработчик запросов: %1")
                                      .arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

} // namespace zort
