/*
 * Tests the pieces that let the program's spreadsheet-dialect statements run on SQLite. numberText
 * and numberFromText turn numbers into texts and texts into numbers. text::compareNoCase folds
 * case in any script. LikePattern matches in a statement syntax and a filter syntax, and
 * serialDateText writes date serials by RegionalSettings. translateStatement rewrites "&" chains,
 * numeric comparisons and text equality. The Dialect fixture runs translated statements on an
 * in-memory database after registerDialect, so the rewritten SQL and the registered zort_concat,
 * zort_num and zort_nocase are checked together, on rows of mixed kinds.
 */
#include "source/LikePattern.h"
#include "source/SerialDate.h"
#include "source/SqlFunctions.h"
#include "source/SqlValue.h"
#include "source/StatementTranslation.h"
#include "source/UnicodeText.h"
#include "source/WorkbookSource.h"

#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace zort;

namespace {

// --- numbers as texts --------------------------------------------------------------------------

struct NumberCase
{
    double value;
    const char *text;
};

class NumberText : public testing::TestWithParam<NumberCase>
{
};

// The cases fix the format. It keeps at most fifteen significant digits and plain notation for
// integers up to fifteen digits and for values down to 0.0001. Outside that range it uses an
// exponent with a sign and two digits, as in "1E+15" and "1E-05". For example, 0.1 + 0.2 is
// slightly above 0.3 in binary, but at fifteen digits it prints "0.3".
TEST_P(NumberText, IsTheShortestGeneralForm)
{
    EXPECT_EQ(numberText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, NumberText,
                         testing::Values(NumberCase {606024, "606024"}, NumberCase {12.5, "12.5"},
                                         NumberCase {0.1, "0.1"}, NumberCase {0.1 + 0.2, "0.3"},
                                         NumberCase {-3, "-3"}, NumberCase {-0.0, "0"},
                                         NumberCase {1e14, "100000000000000"},
                                         NumberCase {123456789012345, "123456789012345"},
                                         NumberCase {1234567890123456, "1.23456789012346E+15"},
                                         NumberCase {1e15, "1E+15"}, NumberCase {0.0001, "0.0001"},
                                         NumberCase {0.00001, "1E-05"},
                                         NumberCase {1.0 / 3, "0.333333333333333"},
                                         NumberCase {2.0 / 3 * 1e6, "666666.666666667"}));

struct ParseCase
{
    const char *text;
    std::optional<double> number;
};

class NumberFromText : public testing::TestWithParam<ParseCase>
{
};

// Only a text that is a whole decimal number after its surrounding blanks are trimmed gives a
// value. Leading zeros are allowed, so "0606024" is 606024. An empty text, hex, "inf", "nan", a
// comma decimal, an overflow such as 1e999, or trailing characters give nullopt rather than a
// partial value.
TEST_P(NumberFromText, AcceptsOnlyWholeNumbers)
{
    EXPECT_EQ(numberFromText(GetParam().text), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
        Table, NumberFromText,
        testing::Values(ParseCase {"12", 12}, ParseCase {" -3.5 ", -3.5}, ParseCase {"1e3", 1000},
                        ParseCase {"+7", 7}, ParseCase {".5", 0.5}, ParseCase {"0606024", 606024},
                        ParseCase {"", std::nullopt}, ParseCase {"  ", std::nullopt},
                        ParseCase {"abc", std::nullopt}, ParseCase {"12abc", std::nullopt},
                        ParseCase {"1 2", std::nullopt}, ParseCase {"1,5", std::nullopt},
                        ParseCase {"inf", std::nullopt}, ParseCase {"nan", std::nullopt},
                        ParseCase {"0x10", std::nullopt}, ParseCase {"-", std::nullopt},
                        ParseCase {"1e999", std::nullopt}, ParseCase {"1.2.3", std::nullopt}));

// Fifteen significant digits where the sixteenth is a 5 that ends the number: the tie rounds
// away from zero, as the general format always has.
TEST(NumberText, RoundsATieAwayFromZero)
{
    // 1234567890123445 has sixteen digits ending in 5. Cut to fifteen, 123456789012344|5 is a tie,
    // and away from zero it becomes ...45, written as 1.23456789012345E+15.
    EXPECT_EQ(numberText(1234567890123445.0), "1.23456789012345E+15");
    EXPECT_EQ(numberText(-1234567890123445.0), "-1.23456789012345E+15");
    EXPECT_EQ(numberText(123456789012344.5), "123456789012345");
    // The tie rounds 999999999999999.5 up to 1000000000000000. The carry adds a sixteenth digit,
    // so the result switches to exponent form.
    EXPECT_EQ(numberText(999999999999999.5), "1E+15");
    EXPECT_EQ(numberText(-0.000025), "-2.5E-05");
}

// What only the edges of the number syntax tell apart, and blanks beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
        Edges, NumberFromText,
        testing::Values(ParseCase {"1.", 1}, ParseCase {"5.e3", 5000}, ParseCase {"+.5", 0.5},
                        ParseCase {"1E+05", 100000}, ParseCase {"\u00a07\u2003", 7},
                        ParseCase {"+-1", std::nullopt}, ParseCase {"--1", std::nullopt},
                        ParseCase {"1e", std::nullopt}, ParseCase {"1e+", std::nullopt},
                        ParseCase {"e5", std::nullopt}, ParseCase {".", std::nullopt},
                        ParseCase {"1-", std::nullopt}, ParseCase {"1e-400", std::nullopt},
                        ParseCase {"1e5.5", std::nullopt}));

// --- case ----------------------------------------------------------------------------------

struct CaseCase
{
    const char *left;
    const char *right;
    int order; // the sign of the comparison
};

class CompareNoCase : public testing::TestWithParam<CaseCase>
{
};

TEST_P(CompareNoCase, FoldsEveryScriptAlike)
{
    // Each pair is compared both ways, and the reverse must give the opposite sign. This catches
    // an ordering that is not antisymmetric.
    const int order = text::compareNoCase(GetParam().left, GetParam().right);
    EXPECT_EQ((order > 0) - (order < 0), GetParam().order)
            << GetParam().left << " vs " << GetParam().right;
    const int reverse = text::compareNoCase(GetParam().right, GetParam().left);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -GetParam().order);
}

// Order 0 demands full folding: "ẞ" and "ß", the titlecase "ǅ" and "ǆ", and the final sigma. "ß"
// stays apart from "ss" because one letter folds to one letter, and "İ" does not fold to "i". The
// last two cases fold beyond U+FFFF and compare by UTF-16 units. U+10400 begins with a surrogate
// below U+E000, so it sorts first.
INSTANTIATE_TEST_SUITE_P(
        Table, CompareNoCase,
        testing::Values(CaseCase {"Ёлка", "ёЛКА", 0}, CaseCase {"ҐАНОК", "ґанок", 0},
                        CaseCase {"ΣΊΣΥΦΟΣ", "σίσυφος", 0}, // the final sigma folds too
                        CaseCase {"STRAẞE", "straße", 0}, CaseCase {"ǅ", "ǆ", 0},
                        CaseCase {"ß", "ss", 1}, // one letter, not two
                        CaseCase {"İ", "i", 1}, CaseCase {"abc", "ABD", -1},
                        CaseCase {"а", "Б", -1}, CaseCase {"Я", "а", 1}, CaseCase {"", "a", -1},
                        // Texts sort as UTF-16 did: a character past U+FFFF before U+E000.
                        CaseCase {"\U00010400", "\ue000", -1},
                        CaseCase {"\U00010428", "\U00010400", 0}));

// --- LIKE ----------------------------------------------------------------------------------

struct LikeCase
{
    LikePattern::Syntax syntax;
    const char *pattern;
    const char *text;
    bool matches;
};

class Like : public testing::TestWithParam<LikeCase>
{
};

TEST_P(Like, MatchesTheWholeTextWithoutRegardToCase)
{
    // Matching covers the whole text, not a part of it, which is why "%b" fails on "abc" below.
    const LikePattern pattern(GetParam().pattern, GetParam().syntax);
    EXPECT_EQ(pattern.matches(GetParam().text), GetParam().matches)
            << GetParam().pattern << " on " << GetParam().text;
}

constexpr auto kStatement = LikePattern::Syntax::Statement;
constexpr auto kFilter = LikePattern::Syntax::Filter;

// In the statement syntax "%" and "_" are wildcards and "*" is plain. In the filter syntax "*" and
// "%" both stand for any run, while "_" and "." are plain. "a*b*c" fails on "aXbYbZ" because the
// pattern must end at a "c". "%%a%%" still matches "bab", since doubled wildcards still mean any
// run.
INSTANTIATE_TEST_SUITE_P(
        Table, Like,
        testing::Values(LikeCase {kStatement, "КО%", "код", true},
                        LikeCase {kStatement, "%о_м%", "ФОРМЫ", true},
                        LikeCase {kStatement, "a_c", "ABC", true},
                        LikeCase {kStatement, "a_c", "ac", false},
                        LikeCase {kStatement, "%b", "abc", false},
                        LikeCase {kStatement, "%%a%%", "bab", true},
                        LikeCase {kStatement, "a*", "a*", true}, // "*" is plain here
                        LikeCase {kStatement, "a*", "ab", false},
                        LikeCase {kStatement, "σ%", "ΣΊΣΥΦΟΣ", true},
                        LikeCase {kFilter, "P_*", "p_name", true},
                        LikeCase {kFilter, "P_*", "PxName", false}, // "_" is plain here
                        LikeCase {kFilter, "*форма%", "Форма №1", true},
                        LikeCase {kFilter, "P.Name", "P_Name", false},
                        LikeCase {kFilter, "", "", true}, LikeCase {kFilter, "*", "", true},
                        LikeCase {kFilter, "a*b*c", "aXbYbZc", true},
                        LikeCase {kFilter, "a*b*c", "aXbYbZ", false}));

TEST(Like, AnEscapeMakesAWildcardPlain)
{
    // The third argument names the escape character. "!%" and "!_" stand for a literal percent
    // sign or underscore, while the unescaped leading "%" still matches any run. So "%!%" needs a
    // text ending in "%".
    const LikePattern percent("%!%", kStatement, U'!');
    EXPECT_TRUE(percent.matches("50%"));
    EXPECT_FALSE(percent.matches("50"));
    const LikePattern underscore("a!_b", kStatement, U'!');
    EXPECT_TRUE(underscore.matches("A_B"));
    EXPECT_FALSE(underscore.matches("axb"));
}

// --- date serials ------------------------------------------------------------------------------

struct DateCase
{
    double serial;
    const char *text;
};

class SerialDate : public testing::TestWithParam<DateCase>
{
};

TEST_P(SerialDate, FollowsTheRegionalFormat)
{
    RegionalSettings settings; // dd.MM.yyyy, H:mm:ss with leading zero, 24 hours
    settings.shortDateFormat = "dd.MM.yyyy";
    EXPECT_EQ(serialDateText(GetParam().serial, settings), GetParam().text);
}

// Serial 1 is 01.01.1900. Serial 60 stands for 29 February 1900, a day the numbering counts but
// the calendar lacks, so it prints as the bare number, and 61 is 1 March. A fraction adds the time
// of day: .5 gives 12:00:00, and 0.75 alone prints only 18:00:00. A negative serial, or one past
// 2958465 (31.12.9999), prints as a number.
INSTANTIATE_TEST_SUITE_P(Table, SerialDate,
                         testing::Values(DateCase {1, "01.01.1900"}, DateCase {59, "28.02.1900"},
                                         DateCase {60, "60"}, // the 1900 leap day that never was
                                         DateCase {61, "01.03.1900"},
                                         DateCase {45292, "01.01.2024"},
                                         DateCase {45292.5, "01.01.2024 12:00:00"},
                                         DateCase {0.75, "18:00:00"}, DateCase {-1, "-1"},
                                         DateCase {2958465, "31.12.9999"},
                                         DateCase {2958466, "2958466"}));

TEST(SerialDate, UsesTheSettingsGiven)
{
    RegionalSettings settings;
    settings.shortDateFormat = "yyyy-MM-dd";
    EXPECT_EQ(serialDateText(45292, settings), "2024-01-01");
}

// --- translation -------------------------------------------------------------------------------

struct TranslationCase
{
    const char *statement;
    const char *sql;
};

class Translation : public testing::TestWithParam<TranslationCase>
{
};

TEST_P(Translation, RewritesTheDialect)
{
    // translateStatement returns the rewritten SQL text. The comparison is exact, so spacing and
    // parentheses matter.
    EXPECT_EQ(translateStatement(GetParam().statement), GetParam().sql);
}

// Three rewrites show here. First, a chain of "&" becomes one zort_concat call, and arithmetic
// stays inside its operand. Second, a comparison with a string literal gains COLLATE zort_nocase.
// Third, a comparison with a numeric literal wraps the other side in zort_num. When that side is a
// lone name on the greater side (Result>0, 0 < Result, Result >= -1), the original comparison is
// kept and joined with AND to the zort_num one. "Result < 1" and "3 >= c" get only zort_num.
INSTANTIATE_TEST_SUITE_P(
        Table, Translation,
        testing::Values(
                // The statements the program runs.
                TranslationCase {"Select Val from Data_Adr Where ID_Element = 'P_OKUD'",
                                 "Select Val from Data_Adr Where ID_Element = 'P_OKUD' COLLATE "
                                 "zort_nocase"},
                TranslationCase {"Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr",
                                 "Select (zort_concat(Name, Val)) as CaptionInForm, ID_Element "
                                 "from Data_Adr"},
                TranslationCase {"Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from "
                                 "T_Check where Result>0 Order by ID_Form, ID_Section, ID_Rule, "
                                 "ID_Check",
                                 "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from "
                                 "T_Check where (Result>0 AND zort_num(Result)>0) Order by "
                                 "ID_Form, ID_Section, "
                                 "ID_Rule, ID_Check"},
                // Chains, groups, calls and arithmetic, which binds more tightly than "&".
                TranslationCase {"select a & b & c from t", "select zort_concat(a, b, c) from t"},
                TranslationCase {"select (a & b) & c from t",
                                 "select zort_concat((zort_concat(a, b)), c) from t"},
                TranslationCase {"select upper(a & 'x'), b from t",
                                 "select upper(zort_concat(a, 'x')), b from t"},
                TranslationCase {"select a & b + 1 & c from t",
                                 "select zort_concat(a, b + 1, c) from t"},
                TranslationCase {"select 'a & b' & [x & y] from t",
                                 "select zort_concat('a & b', [x & y]) from t"},
                TranslationCase {"select a from t where a & b = 'xy'",
                                 "select a from t where zort_concat(a, b) = 'xy' COLLATE "
                                 "zort_nocase"},
                TranslationCase {"select case when a > 1 then a & b else c end from t",
                                 "select case when (a > 1 AND zort_num(a) > 1) then zort_concat(a, "
                                 "b) else c "
                                 "end from t"},
                // Numeric literals on either side, signed, in groups, with AND and NOT.
                TranslationCase {"select a from t where 0 < Result",
                                 "select a from t where (0 < Result AND 0 < zort_num(Result))"},
                TranslationCase {
                        "select a from t where Result >= -1 and not (b <> 2)",
                        "select a from t where (Result >= -1 AND zort_num(Result) >= -1) and not "
                        "(zort_num(b) <> 2)"},
                TranslationCase {"select a from t where x + 1 > 2.5",
                                 "select a from t where zort_num(x + 1) > 2.5"},
                TranslationCase {"select a from t where a > b", "select a from t where a > b"},
                // Only a lone name compared "greater" is also told to the table.
                TranslationCase {"select a from t where Result < 1 or [R x] >= 2 or 3 >= c",
                                 "select a from t where zort_num(Result) < 1 or ([R x] >= 2 AND "
                                 "zort_num([R x]) >= 2) or 3 >= zort_num(c)"},
                TranslationCase {"select a from t where a > 1 + b",
                                 "select a from t where a > 1 + b"},
                // Quoted texts, names and comments stay as they are.
                TranslationCase {"select 'it''s & 1>0' from t -- a & b\n",
                                 "select 'it''s & 1>0' from t -- a & b\n"},
                // Names in any script, and blanks beyond ASCII between tokens.
                TranslationCase {"select Имя & Значение from Т where Сумма>0",
                                 "select zort_concat(Имя, Значение) from Т where (Сумма>0 AND "
                                 "zort_num(Сумма)>0)"},
                TranslationCase {"select a\u00a0&\u00a0b from t",
                                 "select zort_concat(a, b) from t"}));

class TranslationError : public testing::TestWithParam<const char *>
{
};

TEST_P(TranslationError, IsReportedWithTheStatement)
{
    const std::string statement = GetParam();
    try {
        // Reaching FAIL means the statement translated. The catch requires the message to contain
        // the whole statement.
        translateStatement(statement);
        FAIL() << "no error for " << GetParam();
    } catch (const DataSourceError &error) {
        EXPECT_NE(error.message().find(statement), std::string::npos) << error.what();
    }
}

// Each statement has a dangling or doubled "&", or an unclosed quote, bracket or block comment.
INSTANTIATE_TEST_SUITE_P(Table, TranslationError,
                         testing::Values("select & b from t", "select a & from t",
                                         "select a & & b from t", "select (a &) from t",
                                         "select 'open from t", "select [open from t",
                                         "select a /* open"));

// --- the translated statements on SQLite -------------------------------------------------------

using Rows = std::vector<std::string>;

struct DatabaseDeleter
{
    // Lets unique_ptr close the in-memory database when the fixture is destroyed.
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};

class Dialect : public testing::Test
{
protected:
    void SetUp() override
    {
        sqlite3 *raw = nullptr;
        ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        m_db.reset(raw);
        // registerDialect must come before the create table, because the column definitions name
        // the zort_nocase collation, which SQLite has to know when it creates the table.
        registerDialect(raw);
        // Columns without a type keep every value as it is, as the workbook tables do.
        exec("create table t(id, a collate zort_nocase, b collate zort_nocase)");
        // The rows mix nulls, numbers, texts that hold numbers ('7', ' 2 ') and texts that do not,
        // so each test below can pick rows by kind.
        exec("insert into t values (1, 'Код', 'формы'), (2, null, 'x'), (3, 'y', null), "
             "(4, null, null), (5, 12.5, 3), (6, '7', 1), (7, 'abc', 0), (8, ' 2 ', -1)");
    }

    void exec(const char *sql)
    {
        ASSERT_EQ(sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(m_db.get());
    }

    // The rows of a statement in the driver's dialect, fields joined by "|", null as "NULL".
    Rows rows(const char *statement)
    {
        const std::string sql = translateStatement(statement);
        sqlite3_stmt *raw = nullptr;
        // A failed prepare is recorded as a test failure but leaves raw null. The loop then never
        // steps, and the result comes back empty.
        EXPECT_EQ(sqlite3_prepare_v2(m_db.get(), sql.c_str(), -1, &raw, nullptr), SQLITE_OK)
                << sqlite3_errmsg(m_db.get()) << " in " << sql;
        // sqlite3_finalize runs on every return path. With raw null it has nothing to finalize.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(raw, sqlite3_finalize);
        Rows result;
        while (raw && sqlite3_step(raw) == SQLITE_ROW) {
            std::string fields;
            for (int i = 0; i < sqlite3_column_count(raw); ++i) {
                if (i > 0)
                    fields += '|';
                fields += sqlite3_column_type(raw, i) == SQLITE_NULL
                                  ? "NULL"
                                  : reinterpret_cast<const char *>(sqlite3_column_text(raw, i));
            }
            result.push_back(fields);
        }
        return result;
    }

    std::unique_ptr<sqlite3, DatabaseDeleter> m_db;
};

TEST_F(Dialect, JoinsTextsWithNullAsEmptyUnlessBothAreNull)
{
    // Row 2 joins null and 'x' to 'x', while row 4, with both null, stays NULL. Numbers join by
    // their text, so 12.5 and 3 give "12.53".
    EXPECT_EQ(rows("select a & b from t where id <= 6 order by id"),
              (Rows {"Кодформы", "x", "y", "NULL", "12.53", "71"}));
    // Both columns are null here, yet the chain holds a literal, so the result is "-" and not
    // NULL.
    EXPECT_EQ(rows("select a & '-' & b from t where id = 4"), Rows {"-"});
}

TEST_F(Dialect, ComparesTextsHoldingNumbersAsNumbers)
{
    // 12.5 and ' 2 ' and '7' hold numbers; 'abc' and the Cyrillic texts never pass.
    EXPECT_EQ(rows("select id from t where a > 0 order by id"), (Rows {"5", "6", "8"}));
    // The rewrite to zort_num(a) = 7 lets the text '7' of row 6 match a number.
    EXPECT_EQ(rows("select id from t where a = 7"), Rows {"6"});
    EXPECT_EQ(rows("select id from t where b>0 order by id"), (Rows {"5", "6"}));
    // Only -1 is below 0. Row 7's 0 fails the strict comparison, and null b drops out.
    EXPECT_EQ(rows("select id from t where 0 > b"), Rows {"8"});
}

TEST_F(Dialect, ComparesTextsWithoutRegardToCase)
{
    // The string literal brings zort_nocase, so 'КОД' equals 'Код'. With a literal on the left, as
    // in 'ABC' = a, it works the same.
    EXPECT_EQ(rows("select id from t where a = 'КОД'"), Rows {"1"});
    EXPECT_EQ(rows("select id from t where a & b = 'КОДФОРМЫ'"), Rows {"1"});
    EXPECT_EQ(rows("select id from t where 'ABC' = a"), Rows {"7"});
    // Equality is on whole texts: 'ab' does not equal 'abc'.
    EXPECT_EQ(rows("select id from t where a = 'ab'"), Rows {});
}

TEST_F(Dialect, LikeIgnoresCaseInEveryScript)
{
    EXPECT_EQ(rows("select id from t where a like 'КО%'"), Rows {"1"});
    EXPECT_EQ(rows("select id from t where b like '%О_М%'"), Rows {"1"});
    EXPECT_EQ(rows("select id from t where a like 'A_C'"), Rows {"7"});
    EXPECT_EQ(rows("select id from t where a like '%b'"), Rows {});
    // '%' matches every non-null a, so rows 2 and 4, whose a is null, are left out.
    EXPECT_EQ(rows("select id from t where a like '%' order by id"),
              (Rows {"1", "3", "5", "6", "7", "8"}));
    // Adds a row whose texts hold the wildcard characters themselves, for the escape cases.
    exec("insert into t values (9, '50%', 'a_b')");
    EXPECT_EQ(rows("select id from t where a like '%!%' escape '!'"), Rows {"9"});
    EXPECT_EQ(rows("select id from t where b like 'a!_b' escape '!'"), Rows {"9"});
    // With "_" escaped, 'a!_' must match exactly "a_", so "a_b" fails.
    EXPECT_EQ(rows("select id from t where b like 'a!_' escape '!'"), Rows {});
}

} // namespace
