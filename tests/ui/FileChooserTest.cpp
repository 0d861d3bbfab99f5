// The real file-open dialog, driven by a timer: its filters, several files, typed names of files
// that do not exist, no cap on the selection, and what it keeps for the next use.

#include "NoSettingsOnDisk.h"
#include "OpenFileDialog.h"
#include "QtFileChooser.h"
#include "QtText.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace zort;

namespace {

// The chosen paths as the dialog's names.
QStringList chosenNames(const std::vector<std::filesystem::path> &paths)
{
    // Keeps the order of the paths, converting each with pathText, so comparing against an
    // expected list also checks the order the chooser returned. No paths give an empty list.
    QStringList result;
    for (const std::filesystem::path &path : paths)
        result.append(zort::qt::pathText(path));
    return result;
}

// What the timer read off the dialog just before the test's answer ran. found stays false if no
// file dialog ever became the active modal window, so tests check it before trusting the other
// fields.
struct SeenDialog
{
    bool found = false;
    QStringList nameFilters;
    QStringList filterChoices; // as the combo box shows them
    QString selectedFilter;
    QString fileNameText;
    QString directory;
    QString title;
    // Starts true, so a check that the dialog is not native passes only when a dialog was actually
    // read and had the DontUseNativeDialog option.
    bool nativeDialog = true;
    // Set only when the answer left the dialog visible; that dialog is then rejected so its modal
    // loop ends.
    bool stillOpenAfterAnswer = false;
};

// Schedules the inspection and the answer for when the dialog is up. seen is captured by
// reference, so the caller's SeenDialog must still exist when the timer fires, while answer is
// copied into the lambda.
void whenDialogShows(SeenDialog &seen, std::function<void(QFileDialog *)> answer)
{
    // A zero-delay timer runs on the next pass of an event loop, here the loop the modal dialog
    // runs, so the lambda acts from inside the open dialog.
    QTimer::singleShot(0, [&seen, answer] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // No dialog yet: rescheduling instead of waiting lets the event loop turn so the
            // dialog can appear. There is no limit, so polling goes on until some file dialog
            // becomes modal.
            whenDialogShows(seen, answer);
            return;
        }
        seen.found = true;
        seen.nameFilters = dialog->nameFilters();
        // The combo box and the file-name edit are children of Qt's own widget dialog; if either
        // is not found, its field stays empty.
        if (auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
            for (int i = 0; i < combo->count(); ++i)
                seen.filterChoices.append(combo->itemText(i));
        }
        // Read before the answer runs, so these fields record how the dialog opened, not what the
        // answer changed.
        seen.selectedFilter = dialog->selectedNameFilter();
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            seen.fileNameText = edit->text();
        seen.directory = dialog->directory().absolutePath();
        seen.title = dialog->windowTitle();
        seen.nativeDialog = !dialog->testOption(QFileDialog::DontUseNativeDialog);
        answer(dialog);
        // A dialog the answer accepted or rejected is hidden by now; one still visible, for
        // example after Open entered a folder, is recorded and rejected.
        if (dialog->isVisible()) {
            // The answer did not end the dialog (a disabled button, a refused name).
            seen.stillOpenAfterAnswer = true;
            dialog->reject();
        }
    });
}

// Types names into the file-name box and presses "Open".
std::function<void(QFileDialog *)> typeAndOpen(const QString &text, int filter = -1)
{
    // filter indexes nameFilters, so 1 picks the second, the template filter; the default -1
    // leaves the filter the dialog opened with.
    return [text, filter](QFileDialog *dialog) {
        if (filter >= 0)
            dialog->selectNameFilter(dialog->nameFilters().at(filter));
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // A failed QVERIFY returns only from this lambda; the dialog is then still visible, so
        // whenDialogShows records it and rejects it.
        QVERIFY(edit);
        // Typed as a user types: into the box that has the focus.
        dialog->activateWindow();
        edit->setFocus();
        // qWaitFor turns the event loop until the focus arrives or its timeout passes.
        QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        // Replaces whatever the dialog put in the box, such as the name kept from an earlier use.
        edit->setText(text);
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(buttons);
        QPushButton *open = buttons->button(QDialogButtonBox::Open);
        QVERIFY(open);
        // Open either accepts the typed names, enters a typed folder or refuses the input;
        // stillOpenAfterAnswer shows which.
        open->click();
    };
}

// Joins the names, each in double quotes, with single spaces, the form the file-name box takes for
// several files: b.xls and a.xls give "b.xls" "a.xls". An empty list gives an empty string.
QString quoted(const QStringList &names)
{
    QStringList parts;
    for (const QString &name : names)
        parts.append(QLatin1Char('"') + name + QLatin1Char('"'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The slots share one temporary folder, filled once in initTestCase with a.xls, b.xls, t.xlt and
// the folder sub, and made the working folder. detailColumnsShowWhole removes the file it adds, so
// the later slots see those same entries.
class FileChooserTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The working folder from before initTestCase, put back by cleanupTestCase.
    QString m_startFolder;

    // The full path of a name in the test folder, in native separators, the form the comparisons
    // expect from chosen paths and lastFileName.
    QString inDir(const QString &name) const
    {
        return QDir::toNativeSeparators(m_dir.filePath(name));
    }
    // Opening for writing creates an empty file, closed when file leaves scope. A failing QVERIFY
    // returns only from touch but still fails the slot.
    void touch(const QString &name)
    {
        QFile file(m_dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void initTestCase()
    {
        // As the program does: what the dialog would save about itself goes nowhere, and
        // nothing saved by an earlier run changes what these tests see.
        keepNoSettingsOnDisk();
        QVERIFY(m_dir.isValid());
        touch(QStringLiteral("a.xls"));
        touch(QStringLiteral("b.xls"));
        touch(QStringLiteral("t.xlt"));
        // The folder that typedExistingFolderIsEnteredNotReturned types.
        QDir(m_dir.path()).mkdir(QStringLiteral("sub"));
        m_startFolder = QDir::currentPath();
        // The dialog has no initial folder of its own: it opens where the program runs.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    // Restores the working folder saved in initTestCase.
    void cleanupTestCase() { QDir::setCurrent(m_startFolder); }

    // Qt's default size cut them: "12,…KiB", "Эле…cel".
    void detailColumnsShowWhole()
    {
        {
            // A 12345-byte file with a long Cyrillic name, so both the size and the name columns
            // need room. The inner scope closes it before the dialog lists the folder.
            QFile big(m_dir.filePath(QStringLiteral("Форма 24-РС за 2026 год.xls")));
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.write(QByteArray(12345, 'x')) == 12345);
        }
        SeenDialog seen;
        QStringList problems;
        whenDialogShows(seen, [&problems, this](QFileDialog *dialog) {
            // The answer switches to the detail view; the dialog opens in its own view mode.
            dialog->setViewMode(QFileDialog::Detail);
            auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            if (!details) {
                problems << QStringLiteral("no detail view");
                return dialog->reject();
            }
            // Measured through the base class, where sizeHintForColumn is public; QTreeView's
            // override of it is protected.
            const QAbstractItemView *view = details;
            QHeaderView *header = details->header();
            // Until the folder is read and every column is as wide as its contents.
            const bool fitted = QTest::qWaitFor([&] {
                // Fewer than three rows means the listing is not in yet; under the first filter it
                // holds the folder sub and the .xls files.
                if (details->model()->rowCount(details->rootIndex()) < 3)
                    return false;
                // Column 0, the names, is checked separately below.
                for (int column = 1; column < header->count(); ++column) {
                    if (header->sectionSize(column) < view->sizeHintForColumn(column))
                        return false;
                }
                return true;
            });
            // On timeout each column's width and needed width go into the failure message, e.g.
            // "column 1: 60 px for 72 px of text".
            if (!fitted) {
                for (int column = 1; column < header->count(); ++column)
                    problems << QStringLiteral("column %1: %2 px for %3 px of text")
                                        .arg(column)
                                        .arg(header->sectionSize(column))
                                        .arg(view->sizeHintForColumn(column));
            }
            // Name, size, type and date side by side, none pushed out of sight.
            if (header->length() > details->viewport()->width())
                problems << QStringLiteral("columns %1 px in a view of %2 px")
                                    .arg(header->length())
                                    .arg(details->viewport()->width());
            if (header->sectionSize(0) < view->sizeHintForColumn(0))
                problems << QStringLiteral("names cut");
            dialog->reject();
        });
        QtFileChooser chooser;
        // The answer rejects the dialog on every path, so choose returns nothing.
        QVERIFY(chooser.choose().empty());
        QVERIFY(seen.found);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        // Removed again so later slots see the folder as initTestCase made it.
        QVERIFY(QFile::remove(m_dir.filePath(QStringLiteral("Форма 24-РС за 2026 год.xls"))));
    }

    void firstUseShowsBothFiltersFormsFirst()
    {
        SeenDialog seen;
        whenDialogShows(seen, [](QFileDialog *dialog) { dialog->reject(); });
        QtFileChooser chooser;
        QVERIFY(chooser.choose().empty());
        QVERIFY(seen.found);
        // nameFilters carry the patterns; the combo box items do not.
        QCOMPARE(seen.nameFilters,
                 (QStringList {"Файл MS Excel (*.xls)", "Шаблон MS Excel (*.xlt)"}));
        QCOMPARE(seen.filterChoices, (QStringList {"Файл MS Excel", "Шаблон MS Excel"}));
        // The dialog names its choices without their patterns.
        QCOMPARE(seen.selectedFilter, QStringLiteral("Файл MS Excel"));
        QVERIFY(seen.fileNameText.isEmpty());
        // canonicalPath resolves links, so the temporary folder compares equal however either side
        // spells it.
        QCOMPARE(QDir(seen.directory).canonicalPath(), QDir(m_dir.path()).canonicalPath());
        // Qt's widget dialog, whose child widgets the other slots look up by name.
        QVERIFY(!seen.nativeDialog);
        // The title Qt's dialog gives itself for opening, in the running translation.
        QCOMPARE(seen.title, QCoreApplication::translate("QFileDialog", "Open"));
        // A cancel keeps nothing.
        QVERIFY(chooser.lastFileName().isEmpty());
    }

    // Names are typed relative to the dialog's folder, the test folder made current in
    // initTestCase, so expected paths come from inDir, which reads the m_dir initTestCase has
    // already filled.
    void typedNamesComeBack_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one existing") << "a.xls" << QStringList {inDir("a.xls")};
        QTest::newRow("several existing")
                << quoted({"b.xls", "a.xls"}) << QStringList {inDir("b.xls"), inDir("a.xls")};
        // A name with no file behind it is returned, not refused.
        QTest::newRow("missing file") << "nosuch.xls" << QStringList {inDir("nosuch.xls")};
        QTest::newRow("existing and missing")
                << quoted({"a.xls", "gone.xlt"}) << QStringList {inDir("a.xls"), inDir("gone.xlt")};
        // So is a name inside a folder that does not exist.
        QTest::newRow("missing folder")
                << "nofolder/f.xls" << QStringList {inDir("nofolder/f.xls")};
        // A full path typed with '/' comes back in native separators.
        QTest::newRow("full path") << m_dir.filePath("t.xlt") << QStringList {inDir("t.xlt")};
    }

    void typedNamesComeBack()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        SeenDialog seen;
        whenDialogShows(seen, typeAndOpen(typed));
        QtFileChooser chooser;
        const QStringList chosen = chosenNames(chooser.choose());
        QVERIFY(seen.found);
        // The dialog must have closed on Open rather than stayed up refusing the names.
        QVERIFY(!seen.stillOpenAfterAnswer);
        QCOMPARE(chosen, expected);
        // The kept name is the first chosen path.
        QCOMPARE(chooser.lastFileName(), expected.front());
    }

    void severalFilesPickedInTheList()
    {
        SeenDialog seen;
        whenDialogShows(seen, [](QFileDialog *dialog) {
            auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
            QVERIFY(view);
            // ExtendedSelection lets the Control-click below add a second file instead of
            // replacing the first.
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            // Finds a row by its shown text under the view's root; an invalid index means the name
            // is not listed yet.
            auto findRow = [view](const QString &name) {
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < view->model()->rowCount(root); ++row) {
                    const QModelIndex index = view->model()->index(row, 0, root);
                    if (index.data().toString() == name)
                        return index;
                }
                return QModelIndex();
            };
            // Waits for the folder to be read before clicking, since an invalid index has no
            // rectangle to click.
            QVERIFY(QTest::qWaitFor([&] { return findRow("b.xls").isValid(); }));
            view->setFocus();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(findRow("a.xls")).center());
            // Control-click adds b.xls to the highlighted a.xls.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              view->visualRect(findRow("b.xls")).center());
            // Open is pressed with both files highlighted and nothing typed.
            dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
                    ->button(QDialogButtonBox::Open)
                    ->click();
        });
        QtFileChooser chooser;
        const QStringList chosen = chosenNames(chooser.choose());
        QVERIFY(seen.found);
        QVERIFY(!seen.stillOpenAfterAnswer);
        QCOMPARE(chosen, (QStringList {inDir("a.xls"), inDir("b.xls")}));
    }

    void typedExistingFolderIsEnteredNotReturned()
    {
        SeenDialog seen;
        bool stayedOpen = false;
        QString folderAfter;
        whenDialogShows(seen, [&](QFileDialog *dialog) {
            // Typing an existing folder's name and pressing Open changes the dialog's folder and
            // leaves it open; whenDialogShows then rejects it, so choose returns nothing.
            typeAndOpen(QStringLiteral("sub"))(dialog);
            stayedOpen = dialog->isVisible();
            folderAfter = dialog->directory().absolutePath();
        });
        QtFileChooser chooser;
        QVERIFY(chooser.choose().empty());
        QVERIFY(stayedOpen);
        QCOMPARE(QDir(folderAfter).canonicalPath(),
                 QDir(m_dir.filePath(QStringLiteral("sub"))).canonicalPath());
    }

    void nextUseStartsWithLastFileAndFilter()
    {
        // One chooser for both uses, so what the first use keeps reaches the second.
        QtFileChooser chooser;
        SeenDialog first;
        // Filter 1 is the template filter; two full paths are typed, the template first.
        whenDialogShows(first,
                        typeAndOpen(quoted({m_dir.filePath("t.xlt"), m_dir.filePath("a.xls")}), 1));
        QCOMPARE(chosenNames(chooser.choose()), (QStringList {inDir("t.xlt"), inDir("a.xls")}));
        // The first chosen path and the full filter string, pattern included, are what is kept.
        QCOMPARE(chooser.lastFileName(), inDir("t.xlt"));
        QCOMPARE(chooser.lastFilter(), QStringLiteral("Шаблон MS Excel (*.xlt)"));

        SeenDialog second;
        whenDialogShows(second, [](QFileDialog *dialog) { dialog->reject(); });
        QVERIFY(chooser.choose().empty());
        // The second dialog opens on the kept filter, named without its pattern, with only the
        // kept file's name in the box and that file's folder as its directory.
        QCOMPARE(second.selectedFilter, QStringLiteral("Шаблон MS Excel"));
        QCOMPARE(second.fileNameText, QStringLiteral("t.xlt"));
        QCOMPARE(QDir(second.directory).canonicalPath(), QDir(m_dir.path()).canonicalPath());
        // The cancel changed nothing that was kept.
        QCOMPARE(chooser.lastFileName(), inDir("t.xlt"));
    }

    void noCapOnTheSelection()
    {
        // Far more than the 65,519 characters some dialogs can hand back.
        QStringList names;
        // Each name is 41 to 44 characters, so quoted and joined the 2500 make about 116,000
        // characters.
        for (int i = 0; i < 2500; ++i)
            names.append(QStringLiteral("a rather long form file name number %1.xls").arg(i));
        // Confirms the typed text really is longer than that limit.
        QVERIFY(quoted(names).size() > 65519);
        SeenDialog seen;
        whenDialogShows(seen, typeAndOpen(quoted(names)));
        QtFileChooser chooser;
        const QStringList chosen = chosenNames(chooser.choose());
        QVERIFY(!seen.stillOpenAfterAnswer);
        // Typed names are taken in the folder the dialog shows.
        QStringList expected;
        for (const QString &name : names)
            expected.append(QDir::toNativeSeparators(QDir(seen.directory).filePath(name)));
        QCOMPARE(chosen.size(), expected.size());
        QCOMPARE(chosen, expected);
    }
};

QTEST_MAIN(FileChooserTest)
#include "FileChooserTest.moc"
