// Odd workbooks checked before, between and after good ones through the real data source and
// the checking run: each gets its own verdict, and the good forms' verdicts never change.

#include "CheckRun.h"
#include "FormChecker.h"
#include "OddForms.h"
#include "PathRules.h"
#include "Platform.h"
#include "ReportBlock.h"
#include "ReportText.h"
#include "TempFolder.h"
#include "source/WorkbookSource.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

class RecordingHost : public CheckRunHost
{
public:
    std::vector<ReportBlock> blocks;
    void showMessage(const std::string &) override { }
    void openReport(const std::filesystem::path &) override { }
    void blockWritten(const ReportBlock &block) override { blocks.push_back(block); }
};

// What a block says about its workbook, without the times.
using Lines = std::vector<std::string>;

Lines verdict(const ReportBlock &block)
{
    Lines lines {block.path, block.code};
    if (!block.recognised) {
        for (std::string &line : ReportBlock::notRecognisedLines())
            lines.push_back(std::move(line));
        return lines;
    }
    lines.push_back(block.formNameCaption);
    lines.push_back(block.nameCaption);
    for (const FailedCheck &check : block.failedChecks)
        lines.push_back(check.name);
    return lines;
}

std::string joined(const Lines &lines)
{
    std::string out;
    for (const std::string &line : lines)
        out += (out.empty() ? "" : "|") + line;
    return out;
}

class Isolation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_good = write("good-errors", goodFormWithErrors());
        m_clean = write("good-clean", goodCleanForm());
        m_checker = newChecker();
        // The good forms' verdicts, each checked alone in a fresh source.
        m_goodVerdict = verdictsOf(*newChecker(), {m_good}).at(0);
        m_cleanVerdict = verdictsOf(*newChecker(), {m_clean}).at(0);
        ASSERT_EQ(m_goodVerdict.size(), 6u) << joined(m_goodVerdict);
        ASSERT_EQ(m_cleanVerdict.size(), 4u) << joined(m_cleanVerdict);
    }

    std::filesystem::path write(const std::string &name, const FormLayout &layout)
    {
        const std::filesystem::path path = m_dir.filePath(name + ".xls");
        const std::vector<std::byte> bytes = buildForm(layout);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_TRUE(file.good());
        return path;
    }

    std::unique_ptr<FormChecker> newChecker()
    {
        auto checker =
                std::make_unique<FormChecker>(makeWorkbookSource(), m_dir.filePath("Errors.txt"));
        checker->setFailedCheckRecord(FailedCheckRecord::Names);
        return checker;
    }

    // The verdicts of one run over the paths; the run's error, if any, in *error.
    std::vector<Lines> verdictsOf(FormChecker &checker,
                                  const std::vector<std::filesystem::path> &paths,
                                  std::string *error = nullptr)
    {
        std::vector<DocumentEntry> entries;
        for (const std::filesystem::path &path : paths)
            entries.push_back({path, true});
        RecordingHost host;
        try {
            runChecks(checker, entries, host);
        } catch (const DataSourceError &e) {
            if (!error)
                ADD_FAILURE() << e.what();
            else
                *error = e.message();
        }
        std::vector<Lines> verdicts;
        for (const ReportBlock &block : host.blocks)
            verdicts.push_back(verdict(block));
        return verdicts;
    }

    TempFolder m_dir;
    std::filesystem::path m_good, m_clean;
    Lines m_goodVerdict, m_cleanVerdict;
    std::unique_ptr<FormChecker> m_checker;
};

TEST_F(Isolation, OddWorkbooksNeverChangeTheVerdictOfAnother)
{
    for (const OddForm &odd : oddForms()) {
        SCOPED_TRACE(odd.name);
        const std::filesystem::path path = write(odd.name, odd.layout);
        Lines expected = m_goodVerdict;
        expected[0] = platform::pathText(path);
        // Before, between and after good forms, in one run and in the runs after it.
        std::string error;
        const std::vector<Lines> first = verdictsOf(*m_checker, {m_good, path, m_clean}, &error);
        ASSERT_GE(first.size(), 1u);
        EXPECT_EQ(first[0], m_goodVerdict);
        switch (odd.verdict) {
        case OddVerdict::NotRecognised:
        case OddVerdict::Recognised:
            EXPECT_TRUE(error.empty()) << error;
            ASSERT_EQ(first.size(), 3u);
            if (odd.verdict == OddVerdict::Recognised) {
                EXPECT_EQ(first[1], expected);
            } else {
                Lines unknown {platform::pathText(path), "0"};
                for (std::string &line : ReportBlock::notRecognisedLines())
                    unknown.push_back(std::move(line));
                EXPECT_EQ(first[1], unknown);
            }
            EXPECT_EQ(first[2], m_cleanVerdict);
            break;
        case OddVerdict::RunEnds:
            // The run ends at the odd workbook, blaming it by name, table and column; the data
            // source knows it by the path it was opened with (its folder's short form).
            EXPECT_EQ(first.size(), 1u);
            EXPECT_EQ(error, "В книге \""
                                     + platform::shortFolder(platform::pathText(path.parent_path()))
                                     + folderSeparator(nativePathStyle())
                                     + platform::pathText(path.filename()) + "\" у таблицы \""
                                     + odd.table + "\" нет столбца \"" + odd.column + "\"");
            break;
        }
        EXPECT_EQ(verdictsOf(*m_checker, {m_clean, m_good}),
                  (std::vector<Lines> {m_cleanVerdict, m_goodVerdict}));
        EXPECT_EQ(verdictsOf(*m_checker, {path}, &error).size(),
                  odd.verdict == OddVerdict::RunEnds ? 0u : 1u);
        EXPECT_EQ(verdictsOf(*m_checker, {m_good}), std::vector<Lines> {m_goodVerdict});
    }
}

// Every odd workbook one after another in one source, then the good ones: still their own.
TEST_F(Isolation, AllOddWorkbooksInARowLeaveTheGoodOnesAlone)
{
    std::vector<std::filesystem::path> paths;
    for (const OddForm &odd : oddForms()) {
        if (odd.verdict != OddVerdict::RunEnds)
            paths.push_back(write(odd.name, odd.layout));
    }
    paths.push_back(m_good);
    paths.push_back(m_clean);
    const std::vector<Lines> verdicts = verdictsOf(*m_checker, paths);
    ASSERT_EQ(verdicts.size(), std::size_t(paths.size()));
    EXPECT_EQ(verdicts[verdicts.size() - 2], m_goodVerdict);
    EXPECT_EQ(verdicts.back(), m_cleanVerdict);
}

} // namespace
