// Odd workbooks checked before, between and after good ones through the real data source and
// the checking run: each gets its own verdict, and the good forms' verdicts never change.

#include "CheckRun.h"
#include "FormChecker.h"
#include "OddForms.h"
#include "ReportBlock.h"
#include "ReportText.h"
#include "SqliteWorkbookSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zort;
using namespace zort::test;

namespace {

class RecordingHost : public CheckRunHost
{
public:
    std::vector<ReportBlock> blocks;
    void showMessage(const QString &) override { }
    void openReport(const QString &) override { }
    void blockWritten(const ReportBlock &block) override { blocks.push_back(block); }
};

// What a block says about its workbook, without the times.
QStringList verdict(const ReportBlock &block)
{
    QStringList lines {block.path, block.code};
    if (!block.recognised)
        return lines << ReportBlock::notRecognisedLines();
    lines << block.formNameCaption << block.nameCaption;
    for (const FailedCheck &check : block.failedChecks)
        lines << check.name;
    return lines;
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
        ASSERT_EQ(m_goodVerdict.size(), 6) << m_goodVerdict.join(u'|').toStdString();
        ASSERT_EQ(m_cleanVerdict.size(), 4) << m_cleanVerdict.join(u'|').toStdString();
    }

    QString write(const std::string &name, const FormLayout &layout)
    {
        const QString path = m_dir.filePath(QString::fromStdString(name) + ".xls");
        const std::vector<std::byte> bytes = buildForm(layout);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    std::unique_ptr<FormChecker> newChecker()
    {
        auto checker = std::make_unique<FormChecker>(std::make_unique<SqliteWorkbookSource>(),
                                                     m_dir.filePath(QStringLiteral("Errors.txt")));
        checker->setFailedCheckRecord(FailedCheckRecord::Names);
        return checker;
    }

    // The verdicts of one run over the paths; the run's error, if any, in *error.
    std::vector<QStringList> verdictsOf(FormChecker &checker, const QStringList &paths,
                                        QString *error = nullptr)
    {
        std::vector<DocumentEntry> entries;
        for (const QString &path : paths)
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
        std::vector<QStringList> verdicts;
        for (const ReportBlock &block : host.blocks)
            verdicts.push_back(verdict(block));
        return verdicts;
    }

    QTemporaryDir m_dir;
    QString m_good, m_clean;
    QStringList m_goodVerdict, m_cleanVerdict;
    std::unique_ptr<FormChecker> m_checker;
};

TEST_F(Isolation, OddWorkbooksNeverChangeTheVerdictOfAnother)
{
    for (const OddForm &odd : oddForms()) {
        SCOPED_TRACE(odd.name);
        const QString path = write(odd.name, odd.layout);
        QStringList expected = m_goodVerdict;
        expected[0] = path;
        // Before, between and after good forms, in one run and in the runs after it.
        QString error;
        const std::vector<QStringList> first =
                verdictsOf(*m_checker, {m_good, path, m_clean}, &error);
        ASSERT_GE(first.size(), 1u);
        EXPECT_EQ(first[0], m_goodVerdict);
        switch (odd.verdict) {
        case OddVerdict::NotRecognised:
        case OddVerdict::Recognised:
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            ASSERT_EQ(first.size(), 3u);
            if (odd.verdict == OddVerdict::Recognised) {
                EXPECT_EQ(first[1], expected);
            } else {
                EXPECT_EQ(first[1], (QStringList {path, "0"} << ReportBlock::notRecognisedLines()));
            }
            EXPECT_EQ(first[2], m_cleanVerdict);
            break;
        case OddVerdict::RunEnds:
            // The run ends at the odd workbook, blaming it by name, table and column.
            EXPECT_EQ(first.size(), 1u);
            EXPECT_EQ(error, QStringLiteral("В книге \"%1\" у таблицы \"%2\" нет столбца \"%3\"")
                                     .arg(path, QString::fromStdString(odd.table),
                                          QString::fromStdString(odd.column)));
            break;
        }
        EXPECT_EQ(verdictsOf(*m_checker, {m_clean, m_good}),
                  (std::vector<QStringList> {m_cleanVerdict, m_goodVerdict}));
        EXPECT_EQ(verdictsOf(*m_checker, {path}, &error).size(),
                  odd.verdict == OddVerdict::RunEnds ? 0u : 1u);
        EXPECT_EQ(verdictsOf(*m_checker, {m_good}), std::vector<QStringList> {m_goodVerdict});
    }
}

// Every odd workbook one after another in one source, then the good ones: still their own.
TEST_F(Isolation, AllOddWorkbooksInARowLeaveTheGoodOnesAlone)
{
    QStringList paths;
    for (const OddForm &odd : oddForms()) {
        if (odd.verdict != OddVerdict::RunEnds)
            paths << write(odd.name, odd.layout);
    }
    paths << m_good << m_clean;
    const std::vector<QStringList> verdicts = verdictsOf(*m_checker, paths);
    ASSERT_EQ(verdicts.size(), std::size_t(paths.size()));
    EXPECT_EQ(verdicts[verdicts.size() - 2], m_goodVerdict);
    EXPECT_EQ(verdicts.back(), m_cleanVerdict);
}

} // namespace
