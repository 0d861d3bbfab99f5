#pragma once

// Form workbooks for the isolation tests: two good forms and a table of odd ones (columns of
// "Data_Adr" and "T_Check" missing, renamed or doubled, ranges shifted by a row), each with
// what checking it must give. Built with WorkbookBuilder; standard library only.

#include <cstddef>
#include <string>
#include <vector>

namespace zort::test {

struct FormLayout
{
    std::string code = "0606024";
    std::string formName = "Форма № 1-ТЕСТ";
    // Header rows as written; the cells below follow the good layout by position
    // (ID_Element, Name, Val; ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result), and any
    // further column holds "лишнее".
    std::vector<std::string> dataAdrHeader {"ID_Element", "Name", "Val"};
    std::vector<std::string> checkHeader {"ID_Form",  "ID_Section", "ID_Rule",
                                          "ID_Check", "Name",       "Result"};
    // Where a name's area starts against its header row: -1 one row above it (a blank row
    // becomes the header), +1 one row below it (the first record becomes the header).
    int dataAdrShift = 0;
    int checkShift = 0;
    std::vector<std::string> failedChecks {"Проверка 1.1 не выполнена",
                                           "Проверка 2.1 не выполнена"};
};

std::vector<std::byte> buildForm(const FormLayout &layout);

// What checking an odd form gives.
enum class OddVerdict {
    NotRecognised, // the asterisk block
    Recognised, // its caption lines and checks, read from the columns the names still give
    RunEnds, // an error naming the workbook, the table and the column ends the run
};

struct OddForm
{
    std::string name; // also the file name, without ".xls"
    FormLayout layout;
    OddVerdict verdict;
    std::string table; // for RunEnds: the table and the column the message names
    std::string column;
};

std::vector<OddForm> oddForms();

// The good forms checked around the odd ones: one with failed checks, one without.
FormLayout goodFormWithErrors();
FormLayout goodCleanForm();

} // namespace zort::test
