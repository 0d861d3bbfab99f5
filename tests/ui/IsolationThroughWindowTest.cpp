// Odd workbooks checked through the window's run, before, between and after good forms, over
// the real data source: each gets its own verdict, and the good forms keep theirs in that run
// and in every run after it.

#include "DocumentList.h"
#include "OddForms.h"
#include "ReportBlock.h"
#include "SqliteWorkbookSource.h"
#include "UiFakes.h"
#include "un_Main.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace zort;
using namespace zort::test;

// One window, built in initTestCase with the real checker, runs every check, so anything an odd
// workbook left behind in it would show in the good forms' verdicts in the runs after.
class IsolationThroughWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeServices m_fakes;
    std::unique_ptr<TfrmMain> m_window;
    QString m_good, m_clean;
    QStringList m_goodVerdict, m_cleanVerdict;

    // The report the checker writes and check() reads back.
    QString reportPath() const { return m_dir.filePath(QStringLiteral("Errors.txt")); }

    // Writes the bytes buildForm makes to name.xls in the test folder; returns an empty string if
    // the file cannot be opened.
    QString write(const std::string &name, const FormLayout &layout)
    {
        const QString path = m_dir.filePath(QString::fromStdString(name) + ".xls");
        const std::vector<std::byte> bytes = buildForm(layout);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
        return path;
    }

    // Checks the paths, all ticked, in one press of the button. Returns each block's lines
    // without the date and closing lines, in report order.
    std::vector<QStringList> check(const QStringList &paths)
    {
        // Replaces the list and clears earlier prompts, so the report and errors() reflect this
        // press only.
        m_window->documents().clear();
        m_window->documents().append(paths);
        m_window->documents().setAllTicked(true);
        m_fakes.prompter->calls.clear();
        m_window->btnVerificationDataClick();

        QFile file(reportPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The report is read as Windows-1251 text and split at CRLF.
        QStringDecoder cp1251("windows-1251");
        const QStringList lines = QString(cp1251(file.readAll())).split(QStringLiteral("\r\n"));
        std::vector<QStringList> blocks;
        for (const QString &line : lines) {
            // Each "Файл: " line opens a block; lines before the first block are dropped.
            if (line.startsWith(QStringLiteral("Файл: ")))
                blocks.emplace_back();
            if (blocks.empty() || line.startsWith(QStringLiteral("Дата: "))
                || line.startsWith(QStringLiteral("Проверка завершена: ")) || line.isEmpty())
                continue;
            blocks.back() << line;
        }
        return blocks;
    }

    // The texts of the error boxes shown during the last check, in order.
    QStringList errors() const
    {
        QStringList texts;
        for (const PromptCall &call : m_fakes.prompter->calls) {
            if (call.kind == PromptCall::Error)
                texts << call.text;
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        MainWindowServices services = m_fakes.make(reportPath(), m_dir.path());
        // The fake checker is replaced by the real one over SQLite, writing to the same report
        // path.
        services.checker = std::make_unique<FormChecker>(std::make_unique<SqliteWorkbookSource>(),
                                                         reportPath());
        m_window = std::make_unique<TfrmMain>(std::move(services));
        m_good = write("good-errors", goodFormWithErrors());
        m_clean = write("good-clean", goodCleanForm());
        // The two good forms checked alone give the verdicts every later run must reproduce.
        const std::vector<QStringList> alone = check({m_good, m_clean});
        QCOMPARE(alone.size(), std::size_t(2));
        m_goodVerdict = alone[0];
        m_cleanVerdict = alone[1];
        QCOMPARE(m_goodVerdict.size(), 5); // file, two captions, two failed checks
        QCOMPARE(m_cleanVerdict.last(), QStringLiteral("Ошибки в документе не найдены."));
    }

    void cleanupTestCase() { m_window.reset(); }

    void oddWorkbooksLeaveTheGoodOnesAlone()
    {
        // Each odd form is written and checked between the two good ones.
        for (const OddForm &odd : oddForms()) {
            const QString path = write(odd.name, odd.layout);
            const QByteArray what = QByteArray::fromStdString(odd.name);
            const std::vector<QStringList> blocks = check({m_good, path, m_clean});
            QVERIFY2(!blocks.empty(), what);
            QVERIFY2(blocks[0] == m_goodVerdict, what);
            // When the run ends at the odd workbook, only the error box is compared; blocks after
            // it are not.
            if (odd.verdict == OddVerdict::RunEnds) {
                // The error box blames the odd workbook by name, table and column.
                QCOMPARE(errors(),
                         QStringList {QStringLiteral("В книге \"%1\" у таблицы \"%2\" нет "
                                                     "столбца \"%3\"")
                                              .arg(path, QString::fromStdString(odd.table),
                                                   QString::fromStdString(odd.column))});
            } else {
                QVERIFY2(errors().isEmpty(), qPrintable(errors().join(u'\n')));
                QCOMPARE(blocks.size(), std::size_t(3));
                QCOMPARE(blocks[1].first(), QStringLiteral("Файл: ") + path);
                // A recognised odd workbook reads as the good form with errors, apart from its own
                // file line.
                if (odd.verdict == OddVerdict::Recognised)
                    QCOMPARE(blocks[1].mid(1), m_goodVerdict.mid(1));
                else
                    QCOMPARE(blocks[1].mid(1), ReportBlock::notRecognisedLines());
                QVERIFY2(blocks[2] == m_cleanVerdict, what);
            }
            // The next runs of the window: the good forms as before.
            const std::vector<QStringList> after = check({m_clean, m_good});
            QVERIFY2(errors().isEmpty(), qPrintable(errors().join(u'\n')));
            QCOMPARE(after.size(), std::size_t(2));
            QVERIFY2(after[0] == m_cleanVerdict, what);
            QVERIFY2(after[1] == m_goodVerdict, what);
        }
    }
};

QTEST_MAIN(IsolationThroughWindowTest)
#include "IsolationThroughWindowTest.moc"
