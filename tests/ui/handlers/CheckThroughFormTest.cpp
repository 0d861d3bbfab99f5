// The whole road through the window's handlers: files chosen, ticked, "Проверка по ЗОРТ"
// pressed, the real data source reading the example workbooks, the report written and handed
// to the shell.

#include "Platform.h"
#include "ReportLines.h"
#include "WindowFakes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

std::filesystem::path example(const char *name)
{
    return std::filesystem::path(ZORT_SOURCE_DIR) / "examples" / name;
}

std::string fileLine(const std::filesystem::path &path)
{
    return "Файл: " + platform::pathText(path);
}

TEST(CheckThroughFormTest, TickedExamplesGetOneBlockEachAndASecondRunStartsAfresh)
{
    TempFolder dir;
    const std::filesystem::path report = dir / "Errors.txt";
    FakeForm harness(report, dir.path(), makeWorkbookSource());
    TfrmMain &form = *harness.form;
    FakeServices &fakes = harness.fakes;

    fakes.chooser->results.push_back(
            {example("form-0606026-errors.xls"), example("form-0606024-clean.xls"),
             example("unknown-0710001.xls"), example("template-0606021.xlt")});
    form.btnChoiceFileClick();
    form.btnCheckAllClick();
    form.documents().setTicked(3, false);

    form.btnVerificationDataClick();

    ASSERT_TRUE(fakes.prompter->calls.empty()) << fakes.prompter->calls[0].text;
    ASSERT_EQ(fakes.shell->calls.size(), 1u);
    EXPECT_EQ(fakes.shell->calls[0].path, report);

    const std::vector<std::string> lines = reportLines(report);
    std::vector<std::string> files;
    for (const std::string &line : lines) {
        if (startsWith(line, "Файл: "))
            files.push_back(line);
    }
    // Ticked entries only, in list order; the clear template is not checked.
    EXPECT_EQ(files, (std::vector<std::string> {fileLine(example("form-0606026-errors.xls")),
                                                fileLine(example("form-0606024-clean.xls")),
                                                fileLine(example("unknown-0710001.xls"))}));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Ошибки в документе не найдены."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "***      Ошибка №1: Неизвестный документ!!!      ***"),
              1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(66, '*')), 2);
    // The form with errors: its block has more lines than the clean one's six.
    const auto second = std::find(lines.begin(), lines.end(), files.at(1));
    EXPECT_GT(second - lines.begin(), 8);

    // The second run: only the clean form, and the report starts afresh with it.
    form.btnUncheckAllClick();
    form.documents().setTicked(1, true);
    fakes.shell->calls.clear();

    form.btnVerificationDataClick();

    const std::vector<std::string> after = reportLines(report);
    EXPECT_EQ(std::count(after.begin(), after.end(), "Ошибки в документе не найдены."), 1);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), fileLine(example("form-0606024-clean.xls")));
    EXPECT_LT(after.size(), lines.size());
    EXPECT_EQ(fakes.shell->calls.size(), 1u);
}

} // namespace
