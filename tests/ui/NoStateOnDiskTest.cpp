// The program keeps no state between runs: the window, started as the program starts it, with
// its real file dialog and message boxes used, leaves nothing in a fresh home and configuration
// folder. (Qt's file dialog saves its history to QtProject.conf when destroyed unless stopped.)

#include "CheckListBox.h"
#include "MainWindow.h"
#include "QtFileChooser.h"
#include "QtPrompter.h"
#include "StartUp.h"
#include "UiFakes.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace zort;
using namespace zort::test;

namespace {

// The folders the test makes the user's own, before Qt reads them.
struct FreshFolders
{
    QTemporaryDir home, config, cache;
};
FreshFolders *fresh = nullptr;

// Waits for the next modal window of type T and hands it to `answer`.
template<typename T> void whenModalShows(std::function<void(T *)> answer)
{
    QTimer::singleShot(0, [answer] {
        if (auto *modal = qobject_cast<T *>(QApplication::activeModalWidget()))
            answer(modal);
        else
            whenModalShows<T>(answer);
    });
}

QStringList entriesUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    return found;
}

} // namespace

class NoStateOnDiskTest : public QObject
{
    Q_OBJECT

private slots:
    void windowLeavesNothingBehind()
    {
        QVERIFY(fresh);
        QCOMPARE(qEnvironmentVariable("XDG_CONFIG_HOME"), fresh->config.path());
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString form = work.filePath(QStringLiteral("форма.xls"));
        QFile(form).open(QIODevice::WriteOnly);

        prepareApplication(*qApp);
        FakeServices fakes;
        MainWindowServices services = fakes.make(
                qt::path(work.filePath(QStringLiteral("Errors.txt"))), qt::path(work.path()));
        services.fileChooser = std::make_unique<QtFileChooser>();
        services.prompter = std::make_unique<QtPrompter>();
        auto window = std::make_unique<MainWindow>(std::move(services));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // First use: the form is typed into the dialog and opened.
        whenModalShows<QFileDialog>([&](QFileDialog *dialog) {
            dialog->setDirectory(work.path());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))
                    ->setText(QStringLiteral("форма.xls"));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
        });
        window->btnChoiceFile->click();
        QCOMPARE(toNames(window->documents().paths()),
                 QStringList {QDir::toNativeSeparators(form)});

        // Second use: add, and the dialog starts from the name kept in memory; then cancel.
        QString remembered;
        whenModalShows<QMessageBox>([&](QMessageBox *box) {
            box->button(QMessageBox::Yes)->click();
            whenModalShows<QFileDialog>([&](QFileDialog *dialog) {
                remembered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
                dialog->reject();
            });
        });
        window->btnChoiceFile->click();
        QVERIFY(remembered.contains(QStringLiteral("форма.xls")));

        // Leave the program as a user does.
        whenModalShows<QMessageBox>(
                [](QMessageBox *box) { box->button(QMessageBox::Yes)->click(); });
        QVERIFY(window->close());
        window.reset();
        QCoreApplication::processEvents();

        const QStringList left =
                entriesUnder(fresh->home.path()) + entriesUnder(fresh->config.path());
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
    }
};

int main(int argc, char *argv[])
{
    FreshFolders folders;
    if (!folders.home.isValid() || !folders.config.isValid() || !folders.cache.isValid())
        return 1;
    fresh = &folders;
    qputenv("HOME", folders.home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", folders.config.path().toLocal8Bit());
    // The font library keeps its own cache; it is not the program's state.
    qputenv("XDG_CACHE_HOME", folders.cache.path().toLocal8Bit());
    QApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    NoStateOnDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "NoStateOnDiskTest.moc"
