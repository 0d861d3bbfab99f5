#include "CellValues.h"
#include "WorkbookBuilder.h"
#include "xls/FormatError.h"
#include "xls/Workbook.h"

#include <gtest/gtest.h>

using namespace zort::xls;
using namespace zort::xls::testvalues;
using zort::test::WorkbookBuilder;

namespace {

// A "Data_Adr" table as our forms carry it, on the first of two sheets.
WorkbookBuilder dataAdrBook()
{
    WorkbookBuilder b;
    auto &title = b.addSheet("Титульный");
    b.addSheet("Контроль");
    title.setText(0, 0, "ID_Element").setText(0, 1, "Name").setText(0, 2, "Val");
    title.setText(1, 0, "P_OKUD").setText(1, 1, "Код формы").setText(1, 2, "0606024");
    title.setText(2, 0, "P_FormName").setText(2, 1, "Форма").setFormulaText(2, 2, "Сведения");
    b.addName("Data_Adr", 0, area(0, 0, 2, 2));
    return b;
}

TEST(WorkbookTable, ReadsANamedAreaWithColumnNamesFromItsFirstRow)
{
    const Workbook book = Workbook::fromBytes(dataAdrBook().build());
    EXPECT_EQ(book.version(), BiffVersion::Biff8);
    EXPECT_EQ(book.sheetNames(), (std::vector<std::string> {"Титульный", "Контроль"}));
    ASSERT_EQ(book.names().size(), 1u);
    EXPECT_EQ(book.names()[0].sheet, 0);
    EXPECT_EQ(areaToA1(*book.names()[0].area), "A1:C3");

    const Table table = book.readTable("data_adr");
    EXPECT_EQ(table.columns, (std::vector<std::string> {"ID_Element", "Name", "Val"}));
    ASSERT_EQ(table.rowCount(), 2u);
    EXPECT_EQ(table.values(0),
              (std::vector<Cell> {text("P_OKUD"), text("Код формы"), text("0606024")}));
    EXPECT_EQ(table.values(1),
              (std::vector<Cell> {text("P_FormName"), text("Форма"), text("Сведения")}));
}

TEST(WorkbookTable, HeaderCellsNameTheColumns)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    // header: text, empty, number, fraction, formula text, blank; one data row
    s.setText(0, 0, "Name").setNumber(0, 2, 2023).setNumber(0, 3, 1.5);
    s.setFormulaText(0, 4, "Итог").setBlank(0, 5);
    s.setNumber(1, 0, 1).setNumber(1, 5, 6);
    b.addName("T", 0, area(0, 0, 1, 5));
    const Table t = Workbook::fromBytes(b.build()).readTable("T");
    EXPECT_EQ(t.columns, (std::vector<std::string> {"Name", "F2", "2023", "1.5", "Итог", "F6"}));
    EXPECT_EQ(t.values(0), (std::vector<Cell> {number(1), empty, empty, empty, empty, number(6)}));
}

// The header row follows the same rules as the rows below it when its records come late,
// twice or blanked: the later record wins, a blanked cell names its column "F<n>", a formula's
// text arrives in its STRING record; an area starting lower down takes its own first row.
TEST(WorkbookTable, HeaderCellsWrittenOutOfOrderTheLaterRecordWinning)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(2, 1, "above"); // outside the area
    s.setNumber(4, 1, 10).setText(3, 1, "First").setNumber(4, 2, 20);
    s.setText(3, 2, "early").setLabel(3, 2, "Second").setText(3, 3, "gone").setBlank(3, 3);
    s.setFormulaText(3, 4, "Сумма").setNumber(4, 4, 40);
    s.setNumber(5, 3, 31).setText(3, 3, "late").setBlank(3, 2).setLabel(3, 2, "Again");
    b.addName("T", 0, area(3, 1, 5, 4));
    for (const TextReading reading : {TextReading::Decode, TextReading::OnDemand}) {
        const Table t = Workbook::fromBytes(b.build()).readTable("T", reading);
        EXPECT_EQ(t.columns, (std::vector<std::string> {"First", "Again", "late", "Сумма"}));
        ASSERT_EQ(t.rowCount(), 2u);
        EXPECT_EQ(t.values(0), (std::vector<Cell> {number(10), number(20), empty, number(40)}));
        EXPECT_EQ(t.values(1), (std::vector<Cell> {empty, empty, number(31), empty}));
    }
    auto &late = b.addSheet("Late");
    late.setNumber(1, 0, 1).setText(0, 0, "x").setBlank(0, 0).setNumber(1, 1, 2);
    b.addName("L", 1, area(0, 0, 1, 1));
    const Table t = Workbook::fromBytes(b.build()).readTable("L");
    EXPECT_EQ(t.columns, (std::vector<std::string> {"F1", "F2"}));
    EXPECT_EQ(t.values(0), (std::vector<Cell> {number(1), number(2)}));
}

TEST(WorkbookTable, KeepsEmptyRowsInsideTheArea)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "A").setText(0, 1, "B");
    s.setNumber(1, 0, 1).setNumber(4, 1, 4);
    b.addName("T", 0, area(0, 0, 4, 1));
    const Table t = Workbook::fromBytes(b.build()).readTable("T");
    ASSERT_EQ(t.rowCount(), 4u);
    EXPECT_EQ(t.values(0), (std::vector<Cell> {number(1), empty}));
    EXPECT_EQ(t.values(1), (std::vector<Cell> {empty, empty}));
    EXPECT_EQ(t.values(2), (std::vector<Cell> {empty, empty}));
    EXPECT_EQ(t.values(3), (std::vector<Cell> {empty, number(4)}));
}

TEST(WorkbookTable, AnAreaPastTheUsedRangeEndsThere)
{
    for (const auto version : {BiffVersion::Biff8, BiffVersion::Biff5}) {
        WorkbookBuilder b(version);
        auto &s = b.addSheet("S");
        s.setText(0, 0, "ID").setText(0, 1, "Result");
        s.setText(1, 0, "a").setFormulaNumber(1, 1, 0);
        s.setText(2, 0, "b").setFormulaNumber(2, 1, 1);
        s.setText(7, 9, "elsewhere"); // widens and lengthens the used range beyond the table
        b.addName("Whole", 0, columns(0, 5)); // $A:$F
        b.addName("Box", 0, area(0, 0, 30, 1)); // A1:B31
        const Workbook book = Workbook::fromBytes(b.build());
        EXPECT_EQ(areaToA1(*book.findName("Whole")->area), "A:F");

        const Table whole = book.readTable("Whole");
        EXPECT_EQ(whole.columns,
                  (std::vector<std::string> {"ID", "Result", "F3", "F4", "F5", "F6"}));
        ASSERT_EQ(whole.rowCount(), 7u); // rows 2..8: the used range ends at row 8
        EXPECT_EQ(whole.value(1, 1), number(1));
        EXPECT_EQ(whole.values(6), std::vector<Cell>(6));

        const Table box = book.readTable("Box");
        EXPECT_EQ(box.rowCount(), 7u);
        EXPECT_EQ(box.columns.size(), 2u);
    }
}

TEST(WorkbookTable, AnAreaBeyondEveryCellKeepsItsHeaderRow)
{
    WorkbookBuilder b;
    b.addSheet("S").setText(0, 0, "x");
    b.addName("Far", 0, area(10, 3, 20, 5));
    const Table t = Workbook::fromBytes(b.build()).readTable("Far");
    EXPECT_EQ(t.columns, std::vector<std::string> {"F1"});
    EXPECT_TRUE(t.rowCount() == 0);
}

// A large area with one cell in its far corner keeps that cell, not the area.
TEST(WorkbookTable, EmptyCellsOfAnAreaCostNothing)
{
    WorkbookBuilder b;
    b.addSheet("S").setText(0, 0, "H").setNumber(255, 255, 1);
    b.addName("All", 0, area(0, 0, 255, 255));
    const Table t = Workbook::fromBytes(b.build()).readTable("All");
    ASSERT_EQ(t.rowCount(), 255u);
    ASSERT_EQ(t.columnCount(), 256u);
    EXPECT_EQ(t.value(254, 255), number(1));
    EXPECT_EQ(t.value(254, 254), empty);
    EXPECT_EQ(t.value(100, 100), empty);
    EXPECT_EQ(t.value(255, 0), empty); // past the last row
    // 255 rows of 256 cells would be 1 MB even at 16 bytes a cell.
    EXPECT_LT(t.storageBytes(), 4096u);
}

// Records out of order are put in place, and of two records for one cell the later wins,
// a blank one included; full and sparse rows are looked up alike.
TEST(WorkbookTable, CellsInAnyOrderTheLaterRecordWinning)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "A").setText(0, 1, "B").setText(0, 2, "C");
    s.setNumber(3, 2, 32).setNumber(1, 1, 11).setNumber(1, 0, 10).setNumber(1, 2, 12);
    s.setNumber(2, 0, 20).setLabel(3, 0, "first").setNumber(2, 0, 21).setLabel(3, 0, "later");
    s.setNumber(2, 2, 22).setBlank(2, 2).setNumber(3, 1, 31).setBlank(1, 1).setNumber(1, 1, 13);
    s.setNumber(3, 1, 30).setNumber(3, 1, 31); // twice at the end; its first value is older
    s.setNumber(2, 1, 5).setNumber(1, 2, 12).setNumber(2, 1, 6).setBlank(2, 1);
    b.addName("T", 0, area(0, 0, 3, 2));
    for (const TextReading reading : {TextReading::Decode, TextReading::OnDemand}) {
        const Table t = Workbook::fromBytes(b.build()).readTable("T", reading);
        ASSERT_EQ(t.rowCount(), 3u);
        EXPECT_EQ(t.values(0), (std::vector<Cell> {number(10), number(13), number(12)}));
        EXPECT_EQ(t.values(1), (std::vector<Cell> {number(21), empty, empty}));
        EXPECT_EQ(t.values(2), (std::vector<Cell> {text("later"), number(31), number(32)}));
    }
}

// A cell emptied at the end of what was kept takes its row with it: a cell that then comes for
// an earlier row is out of order, and is found in its own row.
TEST(WorkbookTable, ARowEmptiedAtTheEndDoesNotTakeTheCellsOfAnEarlierRow)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "A").setText(0, 1, "B");
    s.setNumber(1, 0, 10).setNumber(3, 0, 30).setBlank(3, 0).setNumber(2, 1, 21);
    s.setNumber(4, 1, 41).setBlank(4, 1).setNumber(4, 0, 40);
    b.addName("T", 0, area(0, 0, 4, 1));
    for (const TextReading reading : {TextReading::Decode, TextReading::OnDemand}) {
        const Table t = Workbook::fromBytes(b.build()).readTable("T", reading);
        ASSERT_EQ(t.rowCount(), 4u);
        EXPECT_EQ(t.values(0), (std::vector<Cell> {number(10), empty}));
        EXPECT_EQ(t.values(1), (std::vector<Cell> {empty, number(21)}));
        EXPECT_EQ(t.values(2), (std::vector<Cell> {empty, empty}));
        EXPECT_EQ(t.values(3), (std::vector<Cell> {number(40), empty}));
    }
}

// A name over whole columns with one (even blank, formatted) cell in the far corner is an
// ordinary table: what it keeps is its cells that hold something, however far it reaches.
TEST(WorkbookTable, AHugeSparseAreaFromATinyFileIsReadCheaply)
{
    WorkbookBuilder b;
    auto &s = b.addSheet("S");
    s.setText(0, 0, "x").setNumber(1, 0, 7).setBlank(65535, 255);
    b.addName("All", 0, columns(0, 255));
    const Workbook book = Workbook::fromBytes(b.build());
    for (const TextReading reading : {TextReading::Decode, TextReading::OnDemand}) {
        const Table t = book.readTable("All", reading);
        EXPECT_EQ(t.columnCount(), 256u);
        EXPECT_EQ(t.rowCount(), 65535u);
        EXPECT_EQ(t.value(0, 0), number(7));
        EXPECT_EQ(t.value(65534, 255), Cell {});
        EXPECT_LT(t.storageBytes(), 1u << 20);
    }
}

// Out of order, emptied cells are kept until the records are sorted; a stream that marks more
// cells than its bytes could hold honestly is refused instead of filling memory.
TEST(WorkbookTable, MoreCellsThanTheStreamCouldHoldAreRefused)
{
    // Out of order, 300 rows of 256 emptied cells pass the limit on their own; 255 of them come
    // just under it, and numbers after them (read the way most cells are) take it over.
    struct Case
    {
        int blankRows;
        bool numbersAfter;
        const char *failingRecord;
    };
    for (const Case &c : {Case {300, false, "0x00BE"}, Case {255, true, "0x027E"}}) {
        WorkbookBuilder b;
        auto &s = b.addSheet("S");
        s.setText(0, 0, "x").setNumber(60000, 0, 1);
        for (int row = 1; row <= c.blankRows; ++row) {
            std::vector<std::byte> body;
            const auto u16 = [&body](unsigned v) {
                body.push_back(std::byte(v & 0xFF));
                body.push_back(std::byte(v >> 8));
            };
            u16(static_cast<unsigned>(row));
            u16(0);
            for (int column = 0; column < 256; ++column)
                u16(15);
            u16(255);
            s.addRecord(0x00BE, body); // MULBLANK after a later row: out of order
        }
        if (c.numbersAfter) {
            // With the header cell and the cell of row 60000, up to the limit exactly.
            s.setMulRk(400, 0, std::vector<std::uint32_t>(254, 0x06));
            s.setRk(401, 0, 0x06);
        }
        b.addName("All", 0, columns(0, 255));
        const Workbook book = Workbook::fromBytes(b.build());
        try {
            book.readTable("All");
            ADD_FAILURE() << "no error for " << c.failingRecord;
        } catch (const FormatError &e) {
            EXPECT_EQ(e.kind(), ErrorKind::Corrupt);
            const std::string message = e.what();
            EXPECT_TRUE(message.starts_with(std::string("Книга повреждена: запись ")
                                            + c.failingRecord + " по смещению "))
                    << message;
            EXPECT_NE(message.find(": в области A:IV больше 65536 ячеек"), std::string::npos)
                    << message;
        }
    }
}

TEST(WorkbookTable, ANameThatIsMissingIsReported)
{
    const Workbook book = Workbook::fromBytes(dataAdrBook().build());
    try {
        book.readTable("T_Check");
        FAIL() << "no error";
    } catch (const FormatError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::NameNotFound);
        EXPECT_EQ(std::string(e.what()), "В книге нет имени \"T_Check\"");
    }
}

TEST(WorkbookTable, Biff5WithWindows1251Texts)
{
    WorkbookBuilder b(BiffVersion::Biff5);
    auto &s = b.addSheet("Титульный");
    s.setText(0, 0, "ID_Element").setText(0, 1, "Name").setText(0, 2, "Val");
    s.setText(1, 0, "P_OKUD").setText(1, 1, "Код формы").setText(1, 2, "0606024");
    b.addName("Данные", 0, area(0, 0, 1, 2));
    const Workbook book = Workbook::fromBytes(b.build());
    EXPECT_EQ(book.version(), BiffVersion::Biff5);
    EXPECT_EQ(book.sheetNames(), std::vector<std::string> {"Титульный"});
    ASSERT_EQ(book.names().size(), 1u);
    EXPECT_EQ(book.names()[0].name, "Данные");
    const Table t = book.readTable("данные");
    EXPECT_EQ(t.values(0),
              (std::vector<Cell> {text("P_OKUD"), text("Код формы"), text("0606024")}));
}

} // namespace
