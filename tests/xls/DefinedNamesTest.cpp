/*
 * Checks how the names defined in a workbook are read, using BIFF8 and BIFF5 workbooks built in
 * memory and parsed with Workbook::fromBytes. The tests cover lookup by name without regard to
 * case when a local and a global name share a spelling, the dropping of built-in names, and which
 * NAME formulas give an area. A formula without an area keeps a Russian reason in `error`, and
 * readTable then throws a NotATable FormatError with that same text. Areas spelled in A1 form are
 * checked last.
 */
#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::RecordBody;
using zort::test::WorkbookBuilder;

namespace {

// Two sheets, each with a one-column table whose only value names the sheet.
WorkbookBuilder twoSheets(BiffVersion version = BiffVersion::Biff8)
{
    // Each sheet has header "Где" in A1 and a value naming the sheet in A2, so a name over area(0,
    // 0, 1, 0) reads as one column with one row.
    WorkbookBuilder b(version);
    b.addSheet("Первый").setText(0, 0, "Где").setText(1, 0, "на первом");
    b.addSheet("Второй").setText(0, 0, "Где").setText(1, 0, "на втором");
    return b;
}

TEST(DefinedNames, ASheetLocalNameBesideAGlobalOneOfTheSameName)
{
    // The same rules must hold in both record versions.
    for (const auto version : {BiffVersion::Biff8, BiffVersion::Biff5}) {
        WorkbookBuilder b = twoSheets(version);
        b.addName("T_Check", 0, area(0, 0, 1, 0), 0); // local to the first sheet
        b.addName("T_Check", 1, area(0, 0, 1, 0)); // workbook-level, over the second
        const Workbook book = Workbook::fromBytes(b.build());
        ASSERT_EQ(book.names().size(), 2u);
        EXPECT_TRUE(book.names()[0].local());
        EXPECT_EQ(book.names()[0].scopeSheet, 0);
        EXPECT_FALSE(book.names()[1].local());

        // the workbook-level name wins the lookup; the local one is still readable
        EXPECT_EQ(book.findName("t_check"), &book.names()[1]);
        // Lookup by string gives the global name, which points at the second sheet.
        EXPECT_EQ(book.readTable("T_CHECK").value(0, 0), text("на втором"));
        // Passing the DefinedName itself reads the local name's own sheet.
        EXPECT_EQ(book.readTable(book.names()[0]).value(0, 0), text("на первом"));
    }
}

TEST(DefinedNames, OnlyLocalNamesFoundInWorkbookOrder)
{
    WorkbookBuilder b = twoSheets();
    // The name local to sheet 1 is added first, so with no global name findName returns it as
    // names()[0].
    b.addName("Data_Adr", 1, area(0, 0, 1, 0), 1);
    b.addName("Data_Adr", 0, area(0, 0, 1, 0), 0);
    const Workbook book = Workbook::fromBytes(b.build());
    EXPECT_EQ(book.findName("DATA_ADR"), &book.names()[0]);
    // A prefix of a name is not a match.
    EXPECT_EQ(book.findName("Data_Ad"), nullptr);
}

TEST(DefinedNames, CyrillicNamesMatchIgnoringCase)
{
    WorkbookBuilder b = twoSheets();
    b.addName("Проверки", 1, area(0, 0, 1, 0));
    const Workbook book = Workbook::fromBytes(b.build());
    // Case is ignored for Cyrillic letters as well, and the global name keeps its target sheet 1.
    ASSERT_NE(book.findName("ПРОВЕРКИ"), nullptr);
    EXPECT_EQ(book.findName("ПРОВЕРКИ")->sheet, 1);
}

TEST(DefinedNames, BuiltInNamesAreLeftOut)
{
    WorkbookBuilder b = twoSheets();
    // _FilterDatabase is built-in name 0x0D, stored as one character with the 0x20 flag
    b.addNameFormula(std::string(1, '\x0D'),
                     WorkbookBuilder::area3d(b.externSheet(0, 0, 0), area(0, 0, 1, 0)), 0, 0x0020);
    // After the built-in name is dropped, only this user name remains in names().
    b.addName("Mine", 0, area(0, 0, 1, 0));
    const Workbook book = Workbook::fromBytes(b.build());
    ASSERT_EQ(book.names().size(), 1u);
    EXPECT_EQ(book.names()[0].name, "Mine");
}

// One formula that must not give an area. `formula` receives the builder so it can add the
// external-sheet or external-book entries it refers to, and `reason` is the expected end of the
// error message.
struct NotATableCase
{
    const char *what;
    std::function<std::vector<std::byte>(WorkbookBuilder &)> formula;
    const char *reason;
};

// Makes gtest print the case's label rather than its function object when naming a failing
// parameter.
void PrintTo(const NotATableCase &c, std::ostream *os)
{
    *os << c.what;
}

class NotATable : public testing::TestWithParam<NotATableCase>
{
};

// The name stays in names() even though it is not a table. Its error text is already set after
// loading and must equal the message of the exception that readTable throws.
TEST_P(NotATable, HasNoAreaAndSaysWhy)
{
    WorkbookBuilder b = twoSheets();
    b.addNameFormula("Odd", GetParam().formula(b));
    const Workbook book = Workbook::fromBytes(b.build());
    ASSERT_EQ(book.names().size(), 1u);
    const DefinedName &name = book.names()[0];
    EXPECT_FALSE(name.area.has_value());
    EXPECT_EQ(name.error, std::string("Имя \"Odd\" не является таблицей: ") + GetParam().reason);
    try {
        book.readTable("Odd");
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotATable);
        EXPECT_EQ(std::string(e.what()), name.error);
    }
}

std::vector<std::byte> constant(WorkbookBuilder &)
{
    return RecordBody().u8(0x1E).u16(5).take(); // =5
}

INSTANTIATE_TEST_SUITE_P(
        Formulas, NotATable,
        testing::Values(NotATableCase {"a constant", constant,
                                       "формула не является ссылкой на одну область или ячейку"},
                        NotATableCase {"no formula",
                                       [](auto &) { return std::vector<std::byte> {}; },
                                       "у имени нет формулы"},
                        NotATableCase {"two areas",
                                       [](auto &b) {
                                           // Two 3D areas followed by a union token; even two
                                           // areas on real sheets are refused as a table.
                                           auto f = WorkbookBuilder::area3d(b.externSheet(0, 0, 0),
                                                                            area(0, 0, 1, 0));
                                           auto g = WorkbookBuilder::area3d(b.externSheet(0, 1, 1),
                                                                            area(0, 0, 1, 0));
                                           f.insert(f.end(), g.begin(), g.end());
                                           f.push_back(std::byte {0x10}); // union
                                           return f;
                                       },
                                       "формула не является ссылкой на одну область или ячейку"},
                        NotATableCase {"another workbook",
                                       [](auto &b) {
                                           // A reference through an external-sheet entry that
                                           // points at another workbook.
                                           const auto book = b.addExternalBook();
                                           return WorkbookBuilder::area3d(b.externSheet(book, 0, 0),
                                                                          area(0, 0, 1, 0));
                                       },
                                       "ссылается на другую книгу"},
                        NotATableCase {"a deleted sheet",
                                       [](auto &b) {
                                           return WorkbookBuilder::area3d(
                                                   b.externSheet(0, 0xFFFF, 0xFFFF),
                                                   area(0, 0, 1, 0));
                                       },
                                       "ссылается на удалённый лист"},
                        NotATableCase {"several sheets",
                                       [](auto &b) {
                                           // First sheet 0 and last sheet 1 span both sheets of
                                           // the workbook.
                                           return WorkbookBuilder::area3d(b.externSheet(0, 0, 1),
                                                                          area(0, 0, 1, 0));
                                       },
                                       "охватывает несколько листов"},
                        NotATableCase {"a sheet past the last",
                                       [](auto &b) {
                                           // The workbook has only sheets 0 and 1, so sheet 5 does
                                           // not exist; the message names that index.
                                           return WorkbookBuilder::area3d(b.externSheet(0, 5, 5),
                                                                          area(0, 0, 1, 0));
                                       },
                                       "ссылается на лист 5, которого нет"},
                        NotATableCase {"a missing EXTERNSHEET entry",
                                       [](auto &b) {
                                           // Only entry 0 exists, so the reference to entry 9 is
                                           // missing.
                                           b.externSheet(0, 0, 0);
                                           return WorkbookBuilder::area3d(9, area(0, 0, 1, 0));
                                       },
                                       "ссылается на отсутствующую запись EXTERNSHEET 9"},
                        NotATableCase {"#REF!",
                                       [](auto &) {
                                           // A token with all-zero fields that is expected to read
                                           // as #REF!.
                                           return RecordBody().u8(0x3D).u16(0).u32(0).u32(0).take();
                                       },
                                       "ссылка недействительна (#REF!)"},
                        NotATableCase {"cut short",
                                       [](auto &) { return RecordBody().u8(0x3B).u16(0).take(); },
                                       "формула обрезана"}),
        [](const auto &info) { return "case" + std::to_string(info.index); });

TEST(DefinedNames, PlainAndCellReferences)
{
    WorkbookBuilder b = twoSheets();
    // ptgArea (value class) without a sheet: on the name's own sheet
    b.addNameFormula("Plain", RecordBody().u8(0x45).u16(0).u16(1).u16(0).u16(0).take(), 1);
    // A one-cell area is spelled as a single cell, "A2".
    b.addName("Cell", 1, area(1, 0, 1, 0));
    const Workbook book = Workbook::fromBytes(b.build());
    ASSERT_EQ(book.names().size(), 2u);
    EXPECT_EQ(book.names()[0].sheet, 1);
    EXPECT_EQ(areaToA1(*book.names()[0].area), "A1:A2");
    EXPECT_EQ(areaToA1(*book.names()[1].area), "A2");
    // In a one-cell table that cell is the header, so the table has one column and no rows.
    const Table cell = book.readTable("Cell");
    EXPECT_EQ(cell.columns, std::vector<std::string> {"на втором"});
    EXPECT_TRUE(cell.rowCount() == 0);
}

TEST(AreaToA1, SpellsAreasAsTheSpreadsheetDoes)
{
    EXPECT_EQ(areaToA1(area(0, 0, 11, 2)), "A1:C12");
    EXPECT_EQ(areaToA1(area(2, 1, 2, 1)), "B3");
    // Column 26 is AA and column 255 is IV; rows are one-based, so 65535 prints as 65536.
    EXPECT_EQ(areaToA1(area(0, 26, 65535, 255)), "AA1:IV65536");
    // An area spanning whole columns is spelled with column letters only.
    EXPECT_EQ(areaToA1(columns(0, 5)), "A:F");
    // The brace form lists rows 2 to 4, then columns 0 to 255, then two flags; with these values
    // it is spelled as whole rows, "3:5".
    EXPECT_EQ(areaToA1({2, 4, 0, 255, false, true}), "3:5");
}

} // namespace
