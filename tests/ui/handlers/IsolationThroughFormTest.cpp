// Odd workbooks checked through the window's run, before, between and after good forms, over
// the real data source: each gets its own verdict, and the good forms keep theirs in that run
// and in every run after it.

#include "OddForms.h"
#include "PathRules.h"
#include "Platform.h"
#include "ReportBlock.h"
#include "ReportLines.h"
#include "WindowFakes.h"

#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

using Lines = std::vector<std::string>;

class IsolationThroughFormTest : public ::testing::Test
{
protected:
    TempFolder dir;
    FakeForm harness {dir / "Errors.txt", dir.path(), makeWorkbookSource()};

    std::filesystem::path write(const std::string &name, const FormLayout &layout)
    {
        const std::filesystem::path path = dir / (name + ".xls");
        const std::vector<std::byte> bytes = buildForm(layout);
        writeBytes(path, std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
        return path;
    }

    // Checks the paths, all ticked, in one press of the button. Returns each block's lines
    // without the date and closing lines, in report order.
    std::vector<Lines> check(const Paths &paths)
    {
        harness.documents().clear();
        harness.documents().append(paths);
        harness.form->btnCheckAllClick();
        harness.fakes.prompter->calls.clear();
        harness.form->btnVerificationDataClick();

        std::vector<Lines> blocks;
        for (const std::string &line : reportLines(dir / "Errors.txt")) {
            if (startsWith(line, "Файл: "))
                blocks.emplace_back();
            if (blocks.empty() || startsWith(line, "Дата: ")
                || startsWith(line, "Проверка завершена: ") || line.empty())
                continue;
            blocks.back().push_back(line);
        }
        return blocks;
    }

    Lines errors() const
    {
        Lines texts;
        for (const PromptCall &call : harness.fakes.prompter->calls) {
            if (call.kind == PromptCall::Error)
                texts.push_back(call.text);
        }
        return texts;
    }
};

TEST_F(IsolationThroughFormTest, OddWorkbooksLeaveTheGoodOnesAlone)
{
    const std::filesystem::path good = write("good-errors", goodFormWithErrors());
    const std::filesystem::path clean = write("good-clean", goodCleanForm());
    const std::vector<Lines> alone = check({good, clean});
    ASSERT_EQ(alone.size(), 2u);
    const Lines goodVerdict = alone[0];
    const Lines cleanVerdict = alone[1];
    ASSERT_EQ(goodVerdict.size(), 5u); // file, two captions, two failed checks
    ASSERT_EQ(cleanVerdict.back(), "Ошибки в документе не найдены.");

    for (const OddForm &odd : oddForms()) {
        SCOPED_TRACE(odd.name);
        const std::filesystem::path path = write(odd.name, odd.layout);
        const std::vector<Lines> blocks = check({good, path, clean});
        ASSERT_FALSE(blocks.empty());
        EXPECT_EQ(blocks[0], goodVerdict);
        if (odd.verdict == OddVerdict::RunEnds) {
            // The error box blames the odd workbook by name, table and column; the data source
            // knows it by the path it was opened with (its folder's short form on Windows).
            const std::string opened = platform::shortFolder(platform::pathText(dir.path()))
                                       + folderSeparator(nativePathStyle())
                                       + platform::pathText(path.filename());
            EXPECT_EQ(errors(), Lines {"В книге \"" + opened + "\" у таблицы \"" + odd.table
                                       + "\" нет столбца \"" + odd.column + "\""});
        } else {
            EXPECT_EQ(errors(), Lines {});
            ASSERT_EQ(blocks.size(), 3u);
            EXPECT_EQ(blocks[1].front(), "Файл: " + platform::pathText(path));
            const Lines rest(blocks[1].begin() + 1, blocks[1].end());
            if (odd.verdict == OddVerdict::Recognised)
                EXPECT_EQ(rest, Lines(goodVerdict.begin() + 1, goodVerdict.end()));
            else
                EXPECT_EQ(rest, ReportBlock::notRecognisedLines());
            EXPECT_EQ(blocks[2], cleanVerdict);
        }
        // The next runs of the window: the good forms as before.
        const std::vector<Lines> after = check({clean, good});
        EXPECT_EQ(errors(), Lines {});
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0], cleanVerdict);
        EXPECT_EQ(after[1], goodVerdict);
    }
}

} // namespace
