/*
 * Checks RowFilter, which reads a filter text against a result's column names in its constructor
 * and then tests rows with matches(). The first table pairs each filter with the numbers of the
 * rows of rows() it keeps. It covers comparisons of texts without regard to case, numeric
 * comparison of texts that hold numbers, nulls, LIKE with "*" and "%", and the precedence of AND,
 * OR and NOT. The error table and the two plain tests check that a bad filter raises
 * DataSourceError from the constructor, with the filter text or the unknown field's name in its
 * message.
 */
#include "source/RowFilter.h"

#include "source/WorkbookSource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace zort;

namespace {

// A result as the caption statement gives it, with a numeric column beside it.
const std::vector<std::string> kColumns = {"CaptionInForm", "ID_Element", "Amount"};

// Every case reads these six rows. Row 3 repeats row 2's key in lower case, so a case-insensitive
// match takes both. Row 4 is all null, so it drops out of every comparison except "= NULL", while
// an empty or blank filter keeps it.
const std::vector<std::vector<SqlValue>> &rows()
{
    static const std::vector<std::vector<SqlValue>> data = {
            {SqlValue::fromText("Код 0606024"), SqlValue::fromText("P_OKUD"), SqlValue::real(1)},
            {SqlValue::fromText("Форма №1"), SqlValue::fromText("P_FormName"), SqlValue::real(2.5)},
            {SqlValue::fromText("Организация"), SqlValue::fromText("P_Name"),
             SqlValue::fromText("10")},
            {SqlValue::fromText("O'Brien"), SqlValue::fromText("p_name"),
             SqlValue::fromText("n/a")},
            {SqlValue::null(), SqlValue::null(), SqlValue::null()},
            {SqlValue::fromText("Форма №2"), SqlValue::fromText("P_FormName"),
             SqlValue::integer(-4)},
    };
    return data;
}

struct FilterCase
{
    const char *filter;
    std::vector<int> matching; // row numbers, 0-based
};

class RowFilterMatch : public testing::TestWithParam<FilterCase>
{
};

TEST_P(RowFilterMatch, KeepsTheMatchingRows)
{
    // Column names resolve against kColumns here, before any row is tested. The error tests show
    // that an unknown or malformed filter throws from this constructor, not from matches().
    const RowFilter filter(GetParam().filter, kColumns);
    std::vector<int> matching;
    for (std::size_t i = 0; i < rows().size(); ++i) {
        if (filter.matches(rows()[i]))
            matching.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(matching, GetParam().matching) << GetParam().filter;
}

// Worked example, "Amount > 2" keeps {1, 2}. Row 1 is 2.5, and row 2's text "10" reads as 10. Row
// 3's "n/a" is not a number and drops out, and row 5 is -4. Precedence example: in the OR/AND case
// the AND pairs first. Row 0 matches on its key alone, row 2 has key P_Name and 10 > 5, and row 3
// fails because "n/a" is no number.
INSTANTIATE_TEST_SUITE_P(
        Table, RowFilterMatch,
        testing::Values(
                // The filters the program sets, with their leading blank.
                FilterCase {" ID_Element = 'P_FormName'", {1, 5}},
                FilterCase {" ID_Element = 'P_Name'", {2, 3}}, // texts ignore case
                FilterCase {"", {0, 1, 2, 3, 4, 5}}, FilterCase {"   ", {0, 1, 2, 3, 4, 5}},
                FilterCase {"ID_Element='P_OKUD'", {0}}, FilterCase {"id_element = 'p_okud'", {0}},
                FilterCase {"[ID_Element] = 'P_OKUD'", {0}},
                FilterCase {"CaptionInForm = 'ФОРМА №1'", {1}}, // Cyrillic case as well
                FilterCase {"CaptionInForm = 'O''Brien'", {3}},
                FilterCase {"ID_Element <> 'P_FormName'", {0, 2, 3}}, // null matches nothing
                FilterCase {"ID_Element = NULL", {4}},
                FilterCase {"ID_Element <> NULL", {0, 1, 2, 3, 5}},
                // Numbers compare as numbers; a text holding a number counts as that number.
                FilterCase {"Amount > 2", {1, 2}}, FilterCase {"Amount >= 1", {0, 1, 2}},
                FilterCase {"Amount < 0", {5}}, FilterCase {"Amount <= 1", {0, 5}},
                FilterCase {"Amount = 10", {2}}, FilterCase {"Amount = 2.5", {1}},
                FilterCase {"Amount = '2.5'", {1}},
                // Texts order without regard to case.
                FilterCase {"ID_Element < 'P_N'", {1, 5}},
                FilterCase {"ID_Element > 'p_n'", {0, 2, 3}},
                // LIKE with "*" or "%" for any characters.
                FilterCase {"ID_Element LIKE 'P_*'", {0, 1, 2, 3, 5}},
                FilterCase {"CaptionInForm like '%форма%'", {1, 5}},
                FilterCase {"CaptionInForm LIKE 'Код 0606024'", {0}},
                FilterCase {"ID_Element LIKE 'P.Name'", {}}, // no pattern characters but * and %
                // AND binds more tightly than OR; parentheses and NOT group.
                FilterCase {"ID_Element = 'P_OKUD' OR ID_Element = 'P_Name' AND Amount > 5",
                            {0, 2}},
                FilterCase {"(ID_Element = 'P_OKUD' OR ID_Element = 'P_Name') AND Amount > 0",
                            {0, 2}},
                FilterCase {"NOT ID_Element = 'P_FormName'", {0, 2, 3, 4}},
                FilterCase {"ID_Element = 'P_FormName' and Amount > 0", {1}}));

class RowFilterError : public testing::TestWithParam<const char *>
{
};

TEST_P(RowFilterError, IsReportedWithTheFilter)
{
    const std::string text = GetParam();
    try {
        RowFilter filter(text, kColumns);
        // Reaching FAIL means the constructor accepted the text. The catch requires the message to
        // quote the whole filter, so a user can tell which filter broke.
        FAIL() << "no error for " << GetParam();
    } catch (const DataSourceError &error) {
        EXPECT_NE(error.message().find(text), std::string::npos) << error.what();
    }
}

// Each text breaks one rule: an unknown field, a missing operator, an unclosed quote, a missing
// right side, a bare word as a value, a missing left side, a dangling AND, an unclosed
// parenthesis, trailing tokens, ">" against NULL, LIKE with a number, and an unclosed bracket.
INSTANTIATE_TEST_SUITE_P(Table, RowFilterError,
                         testing::Values("Missing = 'x'", "ID_Element 'P_OKUD'",
                                         "ID_Element = 'P_OKUD", "ID_Element =",
                                         "ID_Element = P_OKUD", "= 'x'", "ID_Element = 'a' AND",
                                         "(ID_Element = 'a'", "ID_Element = 'a' junk",
                                         "Amount > NULL", "Amount LIKE 5", "[ID_Element = 'a'"));

TEST(RowFilter, NamesTheUnknownField)
{
    try {
        // Only "Val" is a column here, so the program's own filter must fail, and its message must
        // name the field in double quotes.
        RowFilter filter(" ID_Element = 'P_FormName'", {"Val"});
        FAIL();
    } catch (const DataSourceError &error) {
        EXPECT_NE(error.message().find("\"ID_Element\""), std::string::npos) << error.what();
    }
}

TEST(RowFilter, DeepNestingIsAnErrorNotACrash)
{
    // Builds 5000 nested parentheses around one comparison. The constructor must reject this depth
    // with DataSourceError rather than run out of stack.
    const std::string deep = std::string(5000, '(') + "Amount = 1" + std::string(5000, ')');
    EXPECT_THROW(RowFilter(deep, kColumns), DataSourceError);
}

} // namespace
