/*
 * buildForm turns a FormLayout into a two-sheet workbook: a title sheet whose "Data_Adr" name
 * covers a header row and three records, and a check sheet whose "T_Check" name covers a header
 * row, the failed checks and one check that holds. Header cells come from the layout as written,
 * while the cells below always follow the good column order by position, so a renamed, blank or
 * missing header leaves data that no longer matches its caption. oddForms starts each odd form
 * from the default FormLayout, applies one change to it and pairs it with the verdict that
 * checking it must give.
 */
#include "OddForms.h"

#include "WorkbookBuilder.h"

namespace zort::test {

namespace {

// Narrows without any check; the rows and columns passed here are small counts.
std::uint16_t u16(std::size_t value)
{
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::vector<std::byte> buildForm(const FormLayout &layout)
{
    WorkbookBuilder book;
    SheetBuilder &title = book.addSheet("Титульный");
    // Row 0 blank, the header on row 1, records from row 2.
    const std::vector<std::vector<std::string>> records = {
            {"P_OKUD", "Код формы по ОКУД: ", layout.code},
            {"P_FormName", "", layout.formName},
            {"P_Name", "Наименование: ", "ООО «Тест»"},
    };
    // Cells are written only for columns the header has: a two-column header leaves no Val cells
    // at all, while columns past the third hold "лишнее".
    for (std::size_t c = 0; c < layout.dataAdrHeader.size(); ++c) {
        if (!layout.dataAdrHeader[c].empty())
            title.setText(1, u16(c), layout.dataAdrHeader[c]);
        for (std::size_t r = 0; r < records.size(); ++r)
            title.setText(u16(2 + r), u16(c), c < 3 ? records[r][c] : "лишнее");
    }
    // With a shift of 0 the area starts on the header row 1; -1 starts it on the blank row 0 and
    // +1 on the first record, row 2. lastRow adds the three records, so a shift of 0 covers rows 1
    // to 4.
    const auto dataRow = static_cast<std::uint32_t>(1 + layout.dataAdrShift);
    book.addName("Data_Adr", 0,
                 {.firstRow = dataRow,
                  .lastRow = dataRow + static_cast<std::uint32_t>(records.size()),
                  .lastColumn = u16(layout.dataAdrHeader.size() - 1)});

    SheetBuilder &checks = book.addSheet("Контроль");
    for (std::size_t c = 0; c < layout.checkHeader.size(); ++c) {
        if (!layout.checkHeader[c].empty())
            checks.setText(1, u16(c), layout.checkHeader[c]);
    }
    // The failed checks listed backwards, then one that holds.
    std::vector<std::pair<std::string, double>> rows;
    // Reversed here so that the ID_Check numbers below restore the listed order.
    for (auto it = layout.failedChecks.rbegin(); it != layout.failedChecks.rend(); ++it)
        rows.emplace_back(*it, 1);
    rows.emplace_back("Проверка выполнена", 0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto row = u16(2 + r);
        // ID_Check orders the failed ones as listed.
        const double idCheck = rows[r].second > 0 ? double(rows.size() - 1 - r) : 99;
        for (std::size_t c = 0; c < layout.checkHeader.size(); ++c) {
            if (c < 3)
                checks.setNumber(row, u16(c), 1);
            else if (c == 3)
                checks.setNumber(row, u16(c), idCheck);
            else if (c == 4)
                checks.setText(row, u16(c), rows[r].first);
            else if (c == 5)
                checks.setFormulaNumber(row, u16(c), rows[r].second);
            else
                checks.setText(row, u16(c), "лишнее");
        }
    }
    const auto checkRow = static_cast<std::uint32_t>(1 + layout.checkShift);
    // As with Data_Adr, the area spans the header row plus every row written below it.
    book.addName("T_Check", 1,
                 {.firstRow = checkRow,
                  .lastRow = checkRow + static_cast<std::uint32_t>(rows.size()),
                  .lastColumn = u16(layout.checkHeader.size() - 1)});
    return book.build();
}

FormLayout goodFormWithErrors()
{
    // The defaults: code, form name and the two failed checks of FormLayout.
    return {};
}

FormLayout goodCleanForm()
{
    FormLayout layout;
    layout.code = "0606021";
    layout.formName = "Форма № 2-ЧИСТАЯ";
    // With no failed checks, the T_Check area holds only the header and the one passing row.
    layout.failedChecks.clear();
    return layout;
}

std::vector<OddForm> oddForms()
{
    std::vector<OddForm> forms;
    // Each odd form differs from the default layout only by what its change sets; table and column
    // stay empty unless the verdict is RunEnds.
    const auto add = [&forms](std::string name, auto change, OddVerdict verdict,
                              std::string table = {}, std::string column = {}) {
        FormLayout layout;
        change(layout);
        forms.push_back(
                {std::move(name), std::move(layout), verdict, std::move(table), std::move(column)});
    };
    using V = OddVerdict;
    // Data_Adr: the identification needs ID_Element and Val, the captions Name as well.
    add(
            "adr-no-val",
            [](FormLayout &s) {
                // Replacing the whole header drops the third column, so neither the caption "Val"
                // nor its cells are written.
                s.dataAdrHeader = {"ID_Element", "Name"};
            },
            V::NotRecognised);
    add(
            "adr-val-renamed", [](FormLayout &s) { s.dataAdrHeader[2] = "Value"; },
            V::NotRecognised);
    add(
            "adr-no-id-element", [](FormLayout &s) { s.dataAdrHeader[0] = "Ключ"; },
            V::NotRecognised);
    add(
            "adr-val-blank", [](FormLayout &s) { s.dataAdrHeader[2] = ""; }, V::NotRecognised);
    add(
            "adr-val-doubled",
            [](FormLayout &s) {
                // The extra "val" column holds "лишнее"; the form is still expected to be
                // recognised.
                s.dataAdrHeader = {"ID_Element", "Name", "Val", "val"};
            },
            V::Recognised);
    add(
            "adr-f4-beside-blank",
            [](FormLayout &s) {
                // Column 2 now carries the Val data under the caption "F4", a blank-headed column
                // 3 follows, and the "Val" caption in column 4 sits over "лишнее".
                s.dataAdrHeader = {"ID_Element", "Name", "F4", "", "Val"};
            },
            V::NotRecognised);
    add(
            "adr-no-name", [](FormLayout &s) { s.dataAdrHeader[1] = "Наименование"; }, V::RunEnds,
            "Data_Adr", "Name");
    add(
            "adr-shifted-up", [](FormLayout &s) { s.dataAdrShift = -1; }, V::NotRecognised);
    add(
            "adr-shifted-down", [](FormLayout &s) { s.dataAdrShift = 1; }, V::NotRecognised);
    // T_Check: read only for a recognised form; a column it lacks ends the run.
    add(
            "check-no-result",
            [](FormLayout &s) {
                // Without a sixth header column no Result formula cells are written.
                s.checkHeader = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name"};
            },
            V::RunEnds, "T_Check", "Result");
    add(
            "check-name-renamed", [](FormLayout &s) { s.checkHeader[4] = "Текст"; }, V::RunEnds,
            "T_Check", "Name");
    add(
            "check-id-form-blank", [](FormLayout &s) { s.checkHeader[0] = ""; }, V::RunEnds,
            "T_Check", "ID_Form");
    add(
            "check-result-doubled", [](FormLayout &s) { s.checkHeader.push_back("RESULT"); },
            V::Recognised);
    add(
            "check-f7-beside-blank",
            [](FormLayout &s) {
                // Both extra columns, "F8" and the blank one, hold "лишнее" in every row.
                s.checkHeader = {"ID_Form", "ID_Section", "ID_Rule", "ID_Check",
                                 "Name",    "Result",     "F8",      ""};
            },
            V::Recognised);
    // Starting one row lower makes the first check row the header: its column 0 holds the number 1
    // instead of "ID_Form", which is the column the message must name.
    add(
            "check-shifted-down", [](FormLayout &s) { s.checkShift = 1; }, V::RunEnds, "T_Check",
            "ID_Form");
    return forms;
}

} // namespace zort::test
