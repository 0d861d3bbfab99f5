// The Qt window over the handlers: its buttons, keys, mouse gestures and drops reach the right
// handler, and the list view's highlights, focus and ticks are what the handlers see. The
// handlers' own behaviour is tested without a toolkit (handlers/HandlersTest.cpp).

#include "MainWindow.h"

#include "CheckListBox.h"
#include "DocumentListModel.h"
#include "UiFakes.h"

#include <QApplication>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using namespace zort;
using namespace zort::test;

// Each slot, and each row of a data-driven slot, gets a new temporary folder, new fakes and a new
// shown window from init; cleanup destroys the window before its folder.
class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    FakeServices m_fakes;
    std::unique_ptr<MainWindow> m_window;

    // The report file the check handler opens.
    QString reportPath() const { return m_dir->filePath(QStringLiteral("Errors.txt")); }
    DocumentList &list() { return m_window->documents(); }
    // The model index of a row of the document list, in column 0.
    QModelIndex index(int row) { return m_window->documentModel().index(row); }

    // The fakes get the report path and this test's folder, where the manual is looked for. The
    // window is shown and exposed so mouse and key events reach it.
    void makeWindow()
    {
        m_window = std::make_unique<MainWindow>(
                m_fakes.make(qt::path(reportPath()), qt::path(m_dir->path())));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    // The first use of "Выбор файлов" asks nothing.
    void fill(const QStringList &paths)
    {
        // Queues the paths as the chooser's next result and runs the handler directly, then clears
        // its prompts so each slot sees only its own.
        m_fakes.chooser->results.push_back(toPaths(paths));
        m_window->form().btnChoiceFileClick();
        m_fakes.prompter->calls.clear();
    }
    // The ticks as the document list holds them, one per entry.
    QList<bool> ticks()
    {
        QList<bool> result;
        for (int row = 0; row < list().size(); ++row)
            result.append(list().isTicked(row));
        return result;
    }
    // What the view shows as ticks: the model's check states.
    QList<bool> shownTicks()
    {
        QList<bool> result;
        for (int row = 0; row < m_window->documentModel().rowCount(); ++row)
            result.append(index(row).data(Qt::CheckStateRole).toInt() == Qt::Checked);
        return result;
    }
    // Rows past the end of wanted keep their ticks.
    void setTicks(const QList<bool> &wanted)
    {
        for (int row = 0; row < wanted.size(); ++row)
            list().setTicked(row, wanted[row]);
    }
    // Highlights exactly the given rows and puts the focus on focusRow. NoUpdate moves the current
    // index without changing the highlights, so focusRow need not be highlighted.
    void highlight(const QList<int> &rows, int focusRow)
    {
        QItemSelectionModel *selection = m_window->CheckListBox1->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(index(row), QItemSelectionModel::Select);
        selection->setCurrentIndex(index(focusRow), QItemSelectionModel::NoUpdate);
    }
    // Highlighted rows in ascending order, whatever order selectedIndexes returns them in.
    QList<int> highlighted()
    {
        QList<int> rows;
        for (const QModelIndex &index :
             m_window->CheckListBox1->selectionModel()->selectedIndexes())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QRect entryRect(int row) { return m_window->CheckListBox1->visualRect(index(row)); }
    QPoint tickBoxPoint(int row)
    {
        const QRect rect = entryRect(row);
        // Half the text offset in from the row's left edge lands on the tick box drawn before the
        // text.
        return QPoint(rect.left() + m_window->CheckListBox1->textOffset() / 2, rect.center().y());
    }
    // A double-click as the desktop delivers it: press, release, press, release.
    void doubleClickAt(const QPoint &inViewport)
    {
        QWidget *viewport = m_window->CheckListBox1->viewport();
        // Sent to the window at the viewport point mapped into window coordinates, so the clicks
        // reach the list as they would from the desktop.
        QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {},
                           viewport->mapTo(m_window.get(), inViewport));
    }
    QPoint textPoint(int row)
    {
        const QRect rect = entryRect(row);
        // Twenty pixels into the text, clear of the tick box.
        return QPoint(rect.left() + m_window->CheckListBox1->textOffset() + 20, rect.center().y());
    }
    // The paths the fake shell was asked to open, in order.
    QStringList shellPaths() { return toNames(m_fakes.shell->paths()); }

private slots:
    // Closing the window in everyCloseAsks must not end the application before the remaining slots
    // run.
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // New fakes reset counters such as chooser uses, prompt calls and regional reads.
        m_fakes = FakeServices();
        makeWindow();
    }

    void cleanup()
    {
        m_window.reset();
        m_dir.reset();
    }

    // --- every button reaches its handler ----------------------------------------------------

    void buttonsReachTheirHandlers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("dialogUses");
        QTest::addColumn<QString>("said"); // the caption or text of what the window said
        // The ticks each row starts from after setTicks; the chooser then answers chosen.xls and
        // the prompter yes.
        const QList<bool> start {true, false};
        // Filling a form uses the dialog once and opens the chosen file.
        QTest::newRow("fill in a form")
                << "btnFillForm" << start << QStringList {"/f/chosen.xls"} << 1 << QString();
        // Choosing files asks to add or replace; yes adds a third, unticked entry.
        QTest::newRow("choose files") << "btnChoiceFile" << QList<bool> {true, false, false}
                                      << QStringList() << 1 << "Добавить/Заменить файлы";
        QTest::newRow("check") << "btnVerificationData" << start
                               << QStringList {QStringLiteral("<report>")} << 0 << QString();
        QTest::newRow("check all")
                << "btnCheckAll" << QList<bool> {true, true} << QStringList() << 0 << QString();
        QTest::newRow("uncheck all")
                << "btnUncheckAll" << QList<bool> {false, false} << QStringList() << 0 << QString();
        QTest::newRow("invert") << "btnInvertCheck" << QList<bool> {false, true} << QStringList()
                                << 0 << QString();
        // Remove with nothing highlighted says "Файлы не выбраны" and keeps the list.
        QTest::newRow("remove") << "btnCleanList" << start << QStringList() << 0
                                << "Файлы не выбраны";
        QTest::newRow("manual") << "btnHelp" << start << QStringList {"<manual>"} << 0 << QString();
    }
    void buttonsReachTheirHandlers()
    {
        QFETCH(QString, button);
        QFETCH(QList<bool>, ticks);
        QFETCH(QStringList, opened);
        QFETCH(int, dialogUses);
        QFETCH(QString, said);
        fill({QStringLiteral("/f/a.xls"), QStringLiteral("/f/b.xls")});
        setTicks({true, false});
        // Nothing is highlighted, so removal has nothing to take.
        m_window->CheckListBox1->selectionModel()->clearSelection();
        // fill has already used the chooser, so uses are counted from here.
        const int usesBefore = m_fakes.chooser->uses;
        m_fakes.chooser->results.push_back({"/f/chosen.xls"});
        m_fakes.prompter->answers.push_back(true);

        QTest::mouseClick(m_window->findChild<QPushButton *>(button), Qt::LeftButton);

        QCOMPARE(this->ticks(), ticks);
        QCOMPARE(shownTicks(), ticks);
        for (QString &path : opened) {
            if (path == QLatin1String("<report>"))
                path = reportPath();
            if (path == QLatin1String("<manual>"))
                path = m_dir->filePath(QStringLiteral("Руководство пользователя.doc"));
        }
        QCOMPARE(shellPaths(), opened);
        QCOMPARE(m_fakes.chooser->uses - usesBefore, dialogUses);
        QStringList saidNow;
        for (const PromptCall &call : m_fakes.prompter->calls)
            saidNow.append(qtext(call.caption));
        // At most one message is expected; an empty said means none.
        QCOMPARE(saidNow, said.isEmpty() ? QStringList() : QStringList {said});
    }

    // --- keyboard ----------------------------------------------------------------------------

    // As on Windows: Enter (either key) presses the button with the focus; no button is the
    // window's default, so Enter elsewhere presses nothing.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<int>("dialogUses");
        const QList<bool> start {true, false, false};
        // Return on select all ticks all three; keypad Enter, which carries KeypadModifier,
        // inverts on invert.
        QTest::newRow("Return on select all")
                << "btnCheckAll" << int(Qt::Key_Return) << 0 << QList<bool> {true, true, true} << 0;
        QTest::newRow("keypad Enter on invert")
                << "btnInvertCheck" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                << QList<bool> {false, true, true} << 0;
        // Return on choose files uses the dialog once.
        QTest::newRow("Return on choose files")
                << "btnChoiceFile" << int(Qt::Key_Return) << 0 << start << 1;
        // Shift+Return and Return on the list press nothing, so start is unchanged.
        QTest::newRow("Shift+Return presses nothing")
                << "btnCheckAll" << int(Qt::Key_Return) << int(Qt::ShiftModifier) << start << 0;
        QTest::newRow("Return on the list presses nothing")
                << "CheckListBox1" << int(Qt::Key_Return) << 0 << start << 0;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<bool>, ticks);
        QFETCH(int, dialogUses);
        fill({QStringLiteral("/f/a.xls"), QStringLiteral("/f/b.xls"), QStringLiteral("/f/c.xls")});
        setTicks({true, false, false});
        m_fakes.prompter->answers.push_back(true); // "Выбор файлов" asks to add or replace
        const int usesBefore = m_fakes.chooser->uses;

        auto *target = m_window->findChild<QWidget *>(focus);
        QVERIFY(target);
        // Keys go to the focused widget once the window is active, so the focus is waited for
        // before the key is sent.
        m_window->activateWindow();
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(this->ticks(), ticks);
        QCOMPARE(m_fakes.chooser->uses - usesBefore, dialogUses);
        // After any of these keys, no button has become the default or auto-default one.
        for (QPushButton *button : m_window->findChildren<QPushButton *>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
    }

    // --- closing ---------------------------------------------------------------------------

    void everyCloseAsks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("connectionOpen");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("connectionCloses");

        // Both the quit button and the title-bar close ask once; only yes closes, and only yes
        // with a connection open closes that connection, once.
        QTest::newRow("quit button, yes") << "button" << true << false << true << 0;
        QTest::newRow("quit button, no") << "button" << false << false << false << 0;
        QTest::newRow("title-bar close, yes") << "window" << true << false << true << 0;
        QTest::newRow("title-bar close, no") << "window" << false << false << false << 0;
        QTest::newRow("yes with a connection left open") << "button" << true << true << true << 1;
        QTest::newRow("no with a connection left open") << "window" << false << true << false << 0;
    }

    void everyCloseAsks()
    {
        QFETCH(QString, how);
        QFETCH(bool, answer);
        QFETCH(bool, connectionOpen);
        QFETCH(bool, closed);
        QFETCH(int, connectionCloses);

        fill({QStringLiteral("/forms/a.xls")});
        list().setTicked(0, true);
        m_fakes.source->connection.connected = connectionOpen;
        // One answer for the one question.
        m_fakes.prompter->answers = {answer};

        // Closing through the window handle goes the way the title-bar close does, through the
        // window's close event.
        if (how == QLatin1String("button"))
            QTest::mouseClick(m_window->btnQuit, Qt::LeftButton);
        else
            m_window->windowHandle()->close();

        QCOMPARE(m_fakes.prompter->calls.size(), std::size_t(1));
        const PromptCall &call = m_fakes.prompter->calls.front();
        QCOMPARE(call.kind, PromptCall::YesNo);
        QCOMPARE(qtext(call.caption), QStringLiteral("Сообщение"));
        QCOMPARE(qtext(call.text), QStringLiteral("Вы действительно хотите выйти из программы?"));
        QCOMPARE(m_window->isVisible(), !closed);
        QCOMPARE(m_fakes.source->connection.closes, connectionCloses);
        // The connection stays open only if it was open and the window stayed.
        QCOMPARE(m_fakes.source->connection.connected, connectionOpen && !closed);
        // Whatever the answer, the list is as it was.
        QCOMPARE(toNames(list().paths()), QStringList {QStringLiteral("/forms/a.xls")});
        QCOMPARE(ticks(), QList<bool> {true});
    }

    // Ending the session closes the window and the connection without a question.
    void sessionEndClosesWithoutAsking()
    {
        m_fakes.source->connection.connected = true;
        m_window->form().endSession();
        QVERIFY(m_fakes.prompter->calls.empty());
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_fakes.source->connection.connected, false);
    }

    // --- the list's sideways scrolling --------------------------------------------------------

    void scrollExtentIsWidestEntryPlusTwo()
    {
        const QString longPath = QStringLiteral("/a/very/long/folder/name/that/goes/on/and/on/"
                                                "and/on/beyond/the/width/of/the/list/form.xls");
        fill({"/f/a.xls", longPath, "/f/b.xls"});
        const QFontMetrics metrics(m_window->CheckListBox1->font());
        // The extent is the widest entry's text advance plus 2 pixels: an entry 400 pixels wide
        // gives 402.
        QCOMPARE(m_window->CheckListBox1->horizontalExtent(),
                 metrics.horizontalAdvance(longPath) + 2);
        // The list can scroll sideways far enough to show the end of the longest entry.
        QScrollBar *bar = m_window->CheckListBox1->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The scroll range plus the visible width reaches the end of that entry.
        QVERIFY(bar->maximum() + m_window->CheckListBox1->viewport()->width()
                >= metrics.horizontalAdvance(longPath) + 2);

        // Removing entries leaves the extent as it was.
        highlight({1}, 1);
        // Row 1, the long entry, is highlighted and its removal confirmed.
        m_fakes.prompter->answers = {true};
        QTest::mouseClick(m_window->btnCleanList, Qt::LeftButton);
        QCOMPARE(toNames(list().paths()), (QStringList {"/f/a.xls", "/f/b.xls"}));
        QCOMPARE(m_window->CheckListBox1->horizontalExtent(),
                 metrics.horizontalAdvance(longPath) + 2);
    }

    // --- ticks and highlights in the view ------------------------------------------------------

    void tickButtonsLeaveHighlights()
    {
        fill({"/f/a.xls", "/f/b.xls", "/f/c.xls"});
        highlight({0, 2}, 2);
        // Check all, invert, then uncheck all: all ticked, then all unticked, then still unticked;
        // after each press the view shows the list's ticks and the highlights stay.
        for (QPushButton *button :
             {m_window->btnCheckAll, m_window->btnInvertCheck, m_window->btnUncheckAll}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(highlighted(), (QList<int> {0, 2}));
            QCOMPARE(shownTicks(), ticks());
        }
        QCOMPARE(ticks(), (QList<bool> {false, false, false}));
        QVERIFY(m_fakes.prompter->calls.empty());
    }

    void highlightsStayOnTheirEntriesAsTheListChanges()
    {
        fill({"/f/a.xls", "/f/b.xls"});
        // b.xls is highlighted, then two files are added with yes; b.xls stays highlighted at row
        // 1.
        highlight({1}, 1);
        m_fakes.prompter->answers = {true};
        m_fakes.chooser->results.push_back({"/f/c.xls", "/f/d.xls"});
        QTest::mouseClick(m_window->btnChoiceFile, Qt::LeftButton);
        QCOMPARE(toNames(list().paths()),
                 (QStringList {"/f/a.xls", "/f/b.xls", "/f/c.xls", "/f/d.xls"}));
        QCOMPARE(highlighted(), QList<int> {1});
        // Replacing the list leaves nothing highlighted.
        m_fakes.prompter->answers = {false};
        // With no as the answer, the chosen file replaces the list.
        m_fakes.chooser->results.push_back({"/f/e.xls"});
        QTest::mouseClick(m_window->btnChoiceFile, Qt::LeftButton);
        QCOMPARE(toNames(list().paths()), QStringList {"/f/e.xls"});
        QCOMPARE(highlighted(), QList<int> {});
    }

    void confirmedRemovalTakesHighlightedEntriesTickedOrNot()
    {
        fill({"/f/a.xls", "/f/b.xls", "/f/c.xls", "/f/d.xls"});
        // Row 1 is ticked and row 2 not; both are highlighted and both go, while the unhighlighted
        // a.xls and d.xls keep their ticks.
        setTicks({false, true, false, true});
        highlight({1, 2}, 2);
        m_fakes.prompter->answers = {true};

        QTest::mouseClick(m_window->btnCleanList, Qt::LeftButton);

        QCOMPARE(m_fakes.prompter->calls.size(), std::size_t(1));
        QCOMPARE(m_fakes.prompter->calls[0].kind, PromptCall::YesNo);
        QCOMPARE(qtext(m_fakes.prompter->calls[0].caption),
                 QStringLiteral("Удалить файлы из списка"));
        QCOMPARE(toNames(list().paths()), (QStringList {"/f/a.xls", "/f/d.xls"}));
        QCOMPARE(ticks(), (QList<bool> {false, true}));
        QCOMPARE(shownTicks(), (QList<bool> {false, true}));
        // The model shrinks with the list, and its row 1 is now d.xls.
        QCOMPARE(m_window->documentModel().rowCount(), 2);
        QCOMPARE(index(1).data().toString(), QStringLiteral("/f/d.xls"));
    }

    // --- the list with mouse and keyboard ---------------------------------------------------

    void clickOnTextHighlightsOnly()
    {
        fill({"/f/a.xls", "/f/b.xls", "/f/c.xls"});
        QWidget *viewport = m_window->CheckListBox1->viewport();
        // A click on the text highlights the row and leaves its tick alone.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, textPoint(0));
        QCOMPARE(ticks(), (QList<bool> {false, false, false}));
        QCOMPARE(highlighted(), QList<int> {0});

        // Shift-click highlights rows 0 to 2; Control-click then drops row 1 from them.
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, textPoint(2));
        QCOMPARE(highlighted(), (QList<int> {0, 1, 2}));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, textPoint(1));
        QCOMPARE(highlighted(), (QList<int> {0, 2}));
        QCOMPARE(ticks(), (QList<bool> {false, false, false}));
        // Sorted before comparing, so only the set of rows is checked.
        std::vector<int> rows = m_window->CheckListBox1->highlightedRows();
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, (std::vector<int> {0, 2}));
    }

    void tickBoxAndSpaceChangeTicks()
    {
        fill({"/f/a.xls", "/f/b.xls"});
        QWidget *viewport = m_window->CheckListBox1->viewport();
        // Each click on the tick box toggles that row's tick.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, tickBoxPoint(1));
        QCOMPARE(ticks(), (QList<bool> {false, true}));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, tickBoxPoint(1));
        QCOMPARE(ticks(), (QList<bool> {false, false}));

        m_window->CheckListBox1->setFocus();
        m_window->CheckListBox1->setCurrentIndex(index(0));
        // Space toggles the tick of the current row.
        QTest::keyClick(m_window->CheckListBox1, Qt::Key_Space);
        QCOMPARE(ticks(), (QList<bool> {true, false}));
    }

    void doubleClickOpensEntryWithFocusOnly()
    {
        fill({"/f/a.xls", "/f/b.xls", "/f/c.xls"});
        setTicks({false, true, false});
        highlight({0, 2}, 2);
        // Row 2 holds the focus that highlight set.
        QCOMPARE(m_window->CheckListBox1->focusRow(), std::optional<int>(2));
        // The handler opens only the focus row, c.xls, not the highlighted a.xls nor the ticked
        // b.xls, in normal show mode, and changes neither ticks nor highlights.
        m_window->form().CheckListBox1DblClick();
        QCOMPARE(shellPaths(), QStringList {"/f/c.xls"});
        QCOMPARE(m_fakes.shell->calls[0].mode, ShowMode::Normal);
        QCOMPARE(ticks(), (QList<bool> {false, true, false}));
        QCOMPARE(highlighted(), (QList<int> {0, 2}));
    }

    void doubleClickOnEntryTextOpensIt()
    {
        fill({"/f/a.xls", "/f/b.xls"});
        // A double-click on the text opens the entry without ticking it.
        doubleClickAt(textPoint(1));
        QCOMPARE(shellPaths(), QStringList {"/f/b.xls"});
        QCOMPARE(ticks(), (QList<bool> {false, false}));
    }

    void doubleClickOnTickBoxActsAsTwoClicksAndOpens()
    {
        fill({"/f/a.xls", "/f/b.xls"});
        doubleClickAt(tickBoxPoint(0));
        // Each of the two clicks changes the tick: it ends as it began.
        QCOMPARE(ticks(), (QList<bool> {false, false}));
        QCOMPARE(shellPaths(), QStringList {"/f/a.xls"});
    }

    void doubleClickOnEmptyListDoesNothing()
    {
        // With no entries there is no focus row; a real double-click and a direct handler call
        // then open nothing and ask nothing.
        QCOMPARE(m_window->CheckListBox1->focusRow(), std::nullopt);
        doubleClickAt(QPoint(50, 50));
        m_window->form().CheckListBox1DblClick();
        QVERIFY(m_fakes.shell->calls.empty());
        QVERIFY(m_fakes.prompter->calls.empty());
    }

    void droppedFilesAreAppended()
    {
        fill({"/f/a.xls"});
        const QString dropped = m_dir->filePath(QStringLiteral("dropped form.xls"));
        QFile file(dropped);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        QMimeData mime;
        // A local file, a web address and a local folder; only the file is appended.
        mime.setUrls({QUrl::fromLocalFile(dropped),
                      QUrl(QStringLiteral("https://example.org/x.xls")),
                      QUrl::fromLocalFile(m_dir->path())});
        QWidget *viewport = m_window->CheckListBox1->viewport();
        // The viewport must accept drops and the drag enter must be accepted, as a real drag needs
        // before it can drop.
        QVERIFY(viewport->acceptDrops());
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &drop);

        // Appended at the end, unticked, without a question.
        QCOMPARE(toNames(list().paths()), (QStringList {"/f/a.xls", dropped}));
        QCOMPARE(ticks(), (QList<bool> {false, false}));
        QVERIFY(m_fakes.prompter->calls.empty());
        const QFontMetrics metrics(m_window->CheckListBox1->font());
        // The dropped path is now the widest entry, so the extent follows it.
        QCOMPARE(m_window->CheckListBox1->horizontalExtent(),
                 metrics.horizontalAdvance(dropped) + 2);
    }

    // --- regional settings ------------------------------------------------------------------

    void regionalSettingsReadAtStartAndOnLocaleChange()
    {
        // Read once when the window was built.
        QCOMPARE(m_fakes.regionalReads, 1);
        RegionalSettings changed;
        changed.shortDateFormat = "yyyy-MM-dd";
        changed.clock24 = false;
        m_fakes.nextSettings = changed;

        QEvent localeChange(QEvent::LocaleChange);
        // A locale change reads the settings again and passes the new ones to both the checker and
        // the data source.
        QApplication::sendEvent(m_window.get(), &localeChange);

        QCOMPARE(m_fakes.regionalReads, 2);
        QVERIFY(m_window->form().checker().regionalSettings() == changed);
        QVERIFY(m_fakes.source->settings == changed);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
