/*
 * Checks how each kind of cell record comes back as a Cell value. Each CellCase writes B2 of a
 * small sheet through SheetBuilder; the test names A1:B2 as table T, builds the bytes, reads T
 * through Workbook::fromBytes and readTable, and compares the one data value. A second
 * parameterised suite feeds format strings straight to isDateFormatString. A last test checks that
 * numbers and dates keep every bit, both when read from a sheet and in a Table built by hand.
 */
#include "CellValues.h"

#include "WorkbookBuilder.h"
#include "xls/CellFormats.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::SheetBuilder;
using zort::test::WorkbookBuilder;

namespace {

// One parameter of the CellValue suite: a label, a writer for B2, the Cell expected back and the
// BIFF version to build, which is Biff8 unless a case names Biff5.
struct CellCase
{
    const char *what;
    // The writer also gets the WorkbookBuilder so that a case can register its own number format
    // before writing the cell.
    std::function<void(SheetBuilder &, WorkbookBuilder &)> write; // writes cell B2
    Cell expected;
    zort::xls::BiffVersion version = BiffVersion::Biff8;
};

// gtest finds this overload for CellCase, so a failing case is shown by its label rather than as
// raw struct bytes.
void PrintTo(const CellCase &c, std::ostream *os)
{
    *os << c.what;
}

// Empty fixture; TEST_P needs a class to hang the parameter on.
class CellValue : public testing::TestWithParam<CellCase>
{
};

// Reads B2 as the one value of a table A1:B2 whose header row is "Key", "Value".
TEST_P(CellValue, IsReadFromItsRecord)
{
    const CellCase &c = GetParam();
    WorkbookBuilder b(c.version);
    auto &s = b.addSheet("S");
    // Row 0 is the header and A2 holds the key "k", so row 1 counts as a data row even when B2
    // ends up blank.
    s.setText(0, 0, "Key").setText(0, 1, "Value").setText(1, 0, "k");
    c.write(s, b);
    // Sheet 0, rows 0 to 1 and columns 0 to 1, which is A1:B2.
    b.addName("T", 0, area(0, 0, 1, 1));
    const Table t = Workbook::fromBytes(b.build()).readTable("T");
    // The header row is not counted, so every case must give exactly one data row.
    ASSERT_EQ(t.rowCount(), 1u);
    // Column 1 is "Value", the cell the case wrote.
    EXPECT_EQ(t.value(0, 1), c.expected);
}

// RK values: bit 0 divides by 100, bit 1 marks a 30-bit integer, else the top of a double.
constexpr std::uint32_t rkInt(std::int32_t v)
{
    // The integer moves up two bits and bit 1 is set, e.g. 123456 (0x1E240) becomes 0x78902. For
    // -7 the cast keeps the two's-complement bits, giving 0xFFFFFFE6, and the case expects -7
    // back. Only values that fit in 30 signed bits survive the shift.
    return (static_cast<std::uint32_t>(v) << 2) | 0x02;
}

// Test names are built from the case index because the labels hold spaces and Cyrillic, which
// gtest does not accept in names.
INSTANTIATE_TEST_SUITE_P(
        Records, CellValue,
        testing::Values(
                CellCase {"NUMBER", [](auto &s, auto &) { s.setNumber(1, 1, 2.5); }, number(2.5)},
                CellCase {"RK integer", [](auto &s, auto &) { s.setRk(1, 1, rkInt(123456)); },
                          number(123456)},
                CellCase {"RK negative integer", [](auto &s, auto &) { s.setRk(1, 1, rkInt(-7)); },
                          number(-7)},
                CellCase {"RK integer / 100",
                          [](auto &s, auto &) { s.setRk(1, 1, rkInt(1234) | 0x01); },
                          number(12.34)},
                // 1.5 is 0x3FF80000 00000000: the top 30 bits hold it exactly
                CellCase {"RK double", [](auto &s, auto &) { s.setRk(1, 1, 0x3FF80000); },
                          number(1.5)},
                CellCase {"RK double / 100",
                          [](auto &s, auto &) { s.setRk(1, 1, 0x3FF80000 | 0x01); }, number(0.015)},
                CellCase {"MULRK",
                          [](auto &s, auto &) {
                              // The run starts at column 0, so 1 lands in A2 and 9 in B2; only B2
                              // is compared.
                              s.setMulRk(1, 0, {rkInt(1), rkInt(9)});
                          },
                          number(9)},
                CellCase {"LABEL", [](auto &s, auto &) { s.setLabel(1, 1, "Итого"); },
                          text("Итого")},
                CellCase {"LABELSST", [](auto &s, auto &) { s.setText(1, 1, "Итого"); },
                          text("Итого")},
                CellCase {"BOOLERR true", [](auto &s, auto &) { s.setBoolean(1, 1, true); },
                          boolean(true)},
                CellCase {"BOOLERR error",
                          [](auto &s, auto &) { s.setError(1, 1, zort::test::kErrorDiv0); },
                          error(0x07)},
                CellCase {"BLANK", [](auto &s, auto &) { s.setBlank(1, 1); }, empty},
                CellCase {"MULBLANK", [](auto &s, auto &) { s.setMulBlank(1, 1, 3); }, empty},
                CellCase {"FORMULA number", [](auto &s, auto &) { s.setFormulaNumber(1, 1, 3.0); },
                          number(3)},
                CellCase {"FORMULA text", [](auto &s, auto &) { s.setFormulaText(1, 1, "Ошибка"); },
                          text("Ошибка")},
                CellCase {"FORMULA text after SHRFMLA",
                          [](auto &s, auto &) { s.setFormulaText(1, 1, "shared", 0x04BC); },
                          text("shared")},
                CellCase {"FORMULA text after ARRAY",
                          [](auto &s, auto &) { s.setFormulaText(1, 1, "array", 0x0221); },
                          text("array")},
                CellCase {"FORMULA boolean",
                          [](auto &s, auto &) { s.setFormulaBoolean(1, 1, false); },
                          boolean(false)},
                CellCase {"FORMULA error",
                          [](auto &s, auto &) { s.setFormulaError(1, 1, zort::test::kErrorNa); },
                          error(0x2A)},
                CellCase {"FORMULA empty text", [](auto &s, auto &) { s.setFormulaEmpty(1, 1); },
                          text("")},
                // a STRING with no text-result FORMULA before it belongs to no cell
                CellCase {"stray STRING",
                          [](auto &s, auto &) {
                              s.setFormulaNumber(1, 1, 4);
                              // A string record follows a formula whose cached result is the
                              // number 4; the case expects B2 to keep that 4.
                              s.addRecord(0x0207, zort::test::RecordBody().biff8String("x").take());
                          },
                          number(4)},
                CellCase {"date format", [](auto &s, auto &) { s.setDate(1, 1, 45306); },
                          date(45306)},
                CellCase {"custom date format",
                          [](auto &s, auto &b) {
                              // The day, month and year tokens make this custom format a date
                              // format, so the number comes back as date(45306.5) with its
                              // fraction intact.
                              s.setNumber(1, 1, 45306.5,
                                          b.addNumberFormat("[$-419]DD.MM.YYYY h:mm"));
                          },
                          date(45306.5)},
                CellCase {"custom number format",
                          [](auto &s, auto &b) {
                              // Here the only letters sit inside quotes or in the [Red] colour, so
                              // no date token is seen and the value stays a number.
                              s.setNumber(1, 1, 7, b.addNumberFormat("#,##0.00\" дн.\";[Red]-0"));
                          },
                          number(7)},
                CellCase {"later record wins",
                          [](auto &s, auto &) { s.setNumber(1, 1, 1).setLabel(1, 1, "second"); },
                          text("second")},
                CellCase {"BIFF5 LABEL in Windows-1251",
                          [](auto &s, auto &) { s.setText(1, 1, "Проверка"); }, text("Проверка"),
                          BiffVersion::Biff5},
                CellCase {"BIFF5 FORMULA text",
                          [](auto &s, auto &) { s.setFormulaText(1, 1, "Сумма"); }, text("Сумма"),
                          BiffVersion::Biff5},
                CellCase {"BIFF5 RK", [](auto &s, auto &) { s.setRk(1, 1, rkInt(42)); }, number(42),
                          BiffVersion::Biff5}),
        [](const auto &info) { return "case" + std::to_string(info.index); });

// A format string and whether isDateFormatString should call it a date format.
struct DateFormatCase
{
    const char *format;
    bool isDate;
};

// Empty fixture for the parameterised date-format checks.
class DateFormat : public testing::TestWithParam<DateFormatCase>
{
};

TEST_P(DateFormat, IsRecognised)
{
    // The format is streamed into the failure message so that a failing case names itself.
    EXPECT_EQ(isDateFormatString(GetParam().format), GetParam().isDate) << GetParam().format;
}

// Date and time letters count even after a bracketed locale or colour, and [h] counts too. Letters
// in quotes, after a backslash, in an exponent or in a later section's quoted text do not count,
// and neither do "General" or "@".
INSTANTIATE_TEST_SUITE_P(
        Formats, DateFormat,
        testing::Values(DateFormatCase {"dd.mm.yyyy", true},
                        DateFormatCase {"[$-419]D MMMM YYYY", true},
                        DateFormatCase {"h:mm:ss", true}, DateFormatCase {"[h]:mm", true},
                        DateFormatCase {"[Red]yyyy", true}, DateFormatCase {"General", false},
                        DateFormatCase {"0.00", false}, DateFormatCase {"#,##0\" руб.\"", false},
                        DateFormatCase {"0.0\"days\"", false}, DateFormatCase {"[Red]0.00", false},
                        DateFormatCase {"[$-419]0", false}, DateFormatCase {"0\\d", false},
                        DateFormatCase {"0.00E+00", false}, DateFormatCase {"@", false},
                        DateFormatCase {"0;[Red]-0;\"d\"", false}));

} // namespace

// A table keeps whole numbers in the cell and every other number apart: either way each number
// comes back bit for bit (the sign of zero, NaN and the edges of 32 bits included), read from a
// sheet or put in a table by hand, and cells around it keep their own values.
TEST(CellValue, NumbersComeBackBitForBit)
{
    // These values cover both zeros, the edges of 32-bit integers and one step past them, 2^32-1,
    // fractions, extremes, both infinities and NaN. That exercises both the whole-number and the
    // other storage the leading comment describes.
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             2147483647.0,
                             -2147483648.0,
                             2147483648.0,
                             -2147483649.0,
                             4294967295.0,
                             0.5,
                             -12.34,
                             1e300,
                             -1e-300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // Comparing the bytes tells -0.0 from 0.0 and lets NaN match itself, neither of which == would
    // do.
    const auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };

    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "Number").setText(0, 1, "Date").setText(0, 2, "Flag");
    std::vector<std::vector<Cell>> rows;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const auto row = static_cast<std::uint16_t>(i + 1);
        // Row i+1 holds the same value as a number and as a date, plus a boolean that is true on
        // odd i. The rows vector mirrors this for the table built by hand.
        s.setNumber(row, 0, values[i]).setDate(row, 1, values[i]).setBoolean(row, 2, i % 2 == 1);
        rows.push_back({number(values[i]), date(values[i]), boolean(i % 2 == 1)});
    }
    // With 16 values this is area(0, 0, 16, 2): the header row plus 16 data rows over three
    // columns.
    b.addName("T", 0, area(0, 0, static_cast<std::uint32_t>(std::size(values)), 2));
    const Table read = Workbook::fromBytes(b.build()).readTable("T");
    // The same header and cells go into a Table directly, with no sheet bytes, so the in-memory
    // storage path is checked as well.
    const Table made({"Number", "Date", "Flag"}, rows);

    for (const Table *t : {&read, &made}) {
        ASSERT_EQ(t->rowCount(), std::size(values));
        for (std::size_t i = 0; i < std::size(values); ++i) {
            SCOPED_TRACE(values[i]);
            // cell() exposes the type and the stored double; value() is checked as well so both
            // accessors agree on the bits.
            const TableCell n = t->cell(i, 0);
            const TableCell d = t->cell(i, 1);
            EXPECT_EQ(n.type, CellType::Number);
            EXPECT_TRUE(sameBits(n.number, values[i])) << n.number;
            EXPECT_EQ(d.type, CellType::Date);
            EXPECT_TRUE(sameBits(d.number, values[i])) << d.number;
            EXPECT_TRUE(sameBits(t->value(i, 0).number, values[i]));
            // The neighbouring boolean column shows that the number storage does not disturb
            // adjacent cells.
            EXPECT_EQ(t->value(i, 2), boolean(i % 2 == 1));
        }
    }
}
