/*
 * Assembles the lines of one report block from its fields: the file and date lines, then either
 * the captions and failed checks or the unrecognised-document frame, then the closing line.
 */
#include "ReportBlock.h"

namespace zort {

std::string ReportBlock::fileLine() const
{
    return "Файл: " + path;
}

std::string ReportBlock::dateLine() const
{
    return "Дата: " + date + "   " + startTime;
}

std::vector<std::string> ReportBlock::notRecognisedLines()
{
    const std::string stars(66, '*');
    return {stars, "***      Ошибка №1: Неизвестный документ!!!      ***", stars};
}

std::string ReportBlock::noErrorsLine()
{
    return "Ошибки в документе не найдены.";
}

std::string ReportBlock::closingLine() const
{
    return "Проверка завершена: " + finishTime + '.';
}

std::vector<std::string> ReportBlock::lines() const
{
    std::vector<std::string> out {fileLine(), dateLine()};
    if (recognised) {
        if (hasCaptions) {
            out.push_back(formNameCaption);
            out.push_back(nameCaption);
        }
        // The count, not the kept list, decides between the no-errors line and the check names, so
        // a failing block whose checks were not kept writes no check lines.
        if (failedCheckCount == 0) {
            out.push_back(noErrorsLine());
        } else {
            for (const FailedCheck &check : failedChecks)
                out.push_back(check.name);
        }
    } else {
        for (std::string &line : notRecognisedLines())
            out.push_back(std::move(line));
    }
    out.push_back(closingLine());
    out.insert(out.end(), 3, std::string());
    return out;
}

} // namespace zort
