#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zort {

struct FailedCheck
{
    std::string idForm, idSection, idRule, idCheck; // as text
    std::string name;
};

// Texts are UTF-8 (a path's text may hold bytes that are not, see platform::pathText).
// Everything one block of the report says about one checked workbook.
struct ReportBlock
{
    std::string path; // "Файл: " line: the path's text (platform::pathText)
    std::string date; // formatted by the regional settings
    std::string startTime;
    std::string code; // the accepted code, or "0"
    bool recognised = false;
    bool hasCaptions = false; // false when "Data_Adr" has no rows
    std::string formNameCaption; // "P_FormName": Name immediately followed by Val
    std::string nameCaption; // "P_Name"
    std::size_t failedCheckCount = 0; // every failed check written
    std::vector<FailedCheck> failedChecks; // kept only when asked for (FailedCheckRecord)
    std::string finishTime;

    // The block's lines, without line ends, three empty lines at the end included; the failed
    // checks' lines are those kept in failedChecks.
    std::vector<std::string> lines() const;

    // The single lines the block is made of, for a writer that writes them as it goes.
    std::string fileLine() const; // "Файл: " + path
    std::string dateLine() const; // "Дата: " + date + three blanks + start time
    std::string closingLine() const; // "Проверка завершена: " + finish time + "."
    static std::string noErrorsLine();
    static std::vector<std::string> notRecognisedLines(); // the asterisk block
};

} // namespace zort
