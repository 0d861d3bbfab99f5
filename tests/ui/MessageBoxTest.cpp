// The real message boxes, driven by a timer that finds the box and answers it.

#include "ErrorDisplay.h"
#include "QtPrompter.h"
#include "QtText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace zort;

namespace {

// Holds what whenBoxShows read off the modal box, so each test can check it after the blocking
// prompter call has returned; found stays false if no box was ever caught.
struct SeenBox
{
    bool found = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Set from a label whose text equals the box's text; it stays false if no label matches, and
    // if several match, the last one checked wins.
    bool textWraps = false;
    QStringList buttonTexts; // in the order of the standard buttons
};

// Once the box is up, records what it shows and hands it to `answer`.
void whenBoxShows(SeenBox &seen, std::function<void(QMessageBox *)> answer)
{
    // With a zero delay the lambda runs when the event loop next spins, which happens inside the
    // modal box's own loop. Each test therefore registers this before calling the prompter, whose
    // call blocks until the box is answered. `seen` is captured by reference and must outlive that
    // call.
    QTimer::singleShot(0, [&seen, answer] {
        // qobject_cast yields null both when no modal widget is up yet and when the modal widget
        // is not a QMessageBox, so either case leads to another try.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Not up yet: look again shortly.
            whenBoxShows(seen, answer);
            return;
        }
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Asking for Yes, No, Ok in this fixed order makes buttonTexts independent of how the
        // platform lays the buttons out. A Yes/No box gives two entries and an Ok box gives one,
        // because absent buttons are skipped.
        for (QMessageBox::StandardButton which :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
            if (QAbstractButton *button = box->button(which))
                seen.buttonTexts.append(button->text());
        }
        // The default push button is mapped back to its standard-button value; if the box has
        // none, defaultButton keeps NoButton.
        if (QAbstractButton *defaultButton = box->defaultButton())
            seen.defaultButton = box->standardButton(defaultButton);
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (label->text() == box->text())
                seen.textWraps = label->wordWrap();
        }
        // Everything is recorded before `answer` runs, because the answer closes the box and ends
        // the prompter's call.
        answer(box);
    });
}

void press(QMessageBox *box, QMessageBox::StandardButton which)
{
    QTest::mouseClick(box->button(which), Qt::LeftButton);
}

} // namespace

class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs the button to press with the value askYesNo must return for it.
    void yesNoQuestion_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }

    // The click is queued before askYesNo, since askYesNo does not return until the box is
    // answered.
    void yesNoQuestion()
    {
        QFETCH(int, pressed);
        QFETCH(bool, answer);
        SeenBox seen;
        whenBoxShows(seen, [pressed](QMessageBox *box) {
            press(box, QMessageBox::StandardButton(pressed));
        });
        QtPrompter prompter;
        const bool result = prompter.askYesNo("Удалить файлы из списка",
                                              "Удалить?\n\rДля удаления нажмите кнопку Да");
        QVERIFY(seen.found);
        QCOMPARE(result, answer);
        QCOMPARE(seen.title, QStringLiteral("Удалить файлы из списка"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(seen.defaultButton, QMessageBox::Yes);
        QCOMPARE(seen.buttonTexts, (QStringList {"Да", "Нет"}));
        // Line feed then carriage return: two lines, no stray character.
        QCOMPARE(seen.text, QStringLiteral("Удалить?\nДля удаления нажмите кнопку Да"));
    }

    // Return triggers the default button, so this passes only if Yes is the default and askYesNo
    // returns true.
    void enterTakesTheDefaultYes()
    {
        SeenBox seen;
        whenBoxShows(seen, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QtPrompter prompter;
        QVERIFY(prompter.askYesNo("Сообщение", "Выйти?"));
        QVERIFY(seen.found);
    }

    // tell shows the Question icon rather than an information icon, with Ok as its single button.
    void okWithQuestionIcon()
    {
        SeenBox seen;
        whenBoxShows(seen, [](QMessageBox *box) { press(box, QMessageBox::Ok); });
        QtPrompter prompter;
        prompter.tell("Файлы не выбраны", "Файлы для удаления не выбраны.");
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Файлы не выбраны"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.text, QStringLiteral("Файлы для удаления не выбраны."));
        QCOMPARE(seen.buttonTexts, QStringList {"OK"});
    }

    void plainMessageClosesWithEnterOrEscape_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    // Either key must end a box whose only button is Ok. The checks cover only what was shown, not
    // which button closed it.
    void plainMessageClosesWithEnterOrEscape()
    {
        QFETCH(int, key);
        SeenBox seen;
        whenBoxShows(seen, [key](QMessageBox *box) { QTest::keyClick(box, Qt::Key(key)); });
        QtPrompter prompter;
        prompter.showMessage("Выберите документ для проверки.");
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Модуль проверки по ЗОРТ"));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.text, QStringLiteral("Выберите документ для проверки."));
        QCOMPARE(seen.buttonTexts, QStringList {"OK"});
    }

    // Forty copies of a 32-character sentence give 1280 characters. The label must wrap them, and
    // the box must stay narrower than the primary screen.
    void plainMessageWrapsLongText()
    {
        QString text;
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("Выберите документ для проверки. ");
        SeenBox seen;
        int boxWidth = 0;
        whenBoxShows(seen, [&boxWidth](QMessageBox *box) {
            // The width is read while the box is still up, before the key closes it.
            boxWidth = box->width();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QtPrompter prompter;
        prompter.showMessage(qt::utf8(text));
        QVERIFY(seen.found);
        QVERIFY(seen.textWraps);
        QVERIFY(boxWidth < QApplication::primaryScreen()->geometry().width());
    }

    // The message has no final full stop, so the shown text gains one, following the rule tested
    // in errorTextFullStop.
    void errorDisplay()
    {
        SeenBox seen;
        whenBoxShows(seen, [](QMessageBox *box) { press(box, QMessageBox::Ok); });
        QtPrompter prompter;
        prompter.showError("File access denied");
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QStringLiteral("Модуль проверки по ЗОРТ"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(seen.text, QStringLiteral("File access denied."));
        QCOMPARE(seen.buttonTexts, QStringList {"OK"});
    }

    // A window manager draws the caption, mostly in a bold font, beside up to three buttons (and
    // often an icon) of some 24 pixels each; Qt's own sizing leaves 50 pixels beside the caption
    // in its plain font, and "Модуль проверки по ЗОРТ" was cut.
    void everyBoxIsWideEnoughForItsCaption_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        // The plain, warning and error boxes take no caption argument, so their expected caption
        // is this fixed title.
        const QString title = QStringLiteral("Модуль проверки по ЗОРТ");
        QTest::newRow("exit question") << "yesno"
                                       << "Сообщение" << int(QMessageBox::Question);
        QTest::newRow("add or replace") << "yesno"
                                        << "Добавить/Заменить файлы" << int(QMessageBox::Question);
        QTest::newRow("remove") << "yesno"
                                << "Удалить файлы из списка" << int(QMessageBox::Question);
        QTest::newRow("nothing highlighted") << "tell"
                                             << "Файлы не выбраны" << int(QMessageBox::Question);
        QTest::newRow("plain message") << "message" << title << int(QMessageBox::NoIcon);
        QTest::newRow("warning") << "warn" << title << int(QMessageBox::Warning);
        QTest::newRow("error display") << "error" << title << int(QMessageBox::Critical);
    }
    void everyBoxIsWideEnoughForItsCaption()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        SeenBox seen;
        int boxWidth = 0;
        // Escape is tried first. If the box is still visible afterwards, Return takes the default
        // button, so every kind of box is closed by one of the two keys.
        whenBoxShows(seen, [&boxWidth](QMessageBox *box) {
            boxWidth = box->width();
            QTest::keyClick(box, Qt::Key_Escape);
            if (box->isVisible())
                QTest::keyClick(box, Qt::Key_Return);
        });
        // The short body keeps the box width driven by the caption rather than by the text.
        const QString text = QStringLiteral("Да?"); // far narrower than any caption
        QtPrompter prompter;
        if (kind == QLatin1String("yesno"))
            prompter.askYesNo(qt::utf8(caption), qt::utf8(text));
        else if (kind == QLatin1String("tell"))
            prompter.tell(qt::utf8(caption), qt::utf8(text));
        else if (kind == QLatin1String("message"))
            prompter.showMessage(qt::utf8(text));
        else if (kind == QLatin1String("warn"))
            prompter.warn(qt::utf8(text));
        else
            prompter.showError(qt::utf8(text));
        QVERIFY(seen.found);
        QCOMPARE(seen.title, caption);
        QCOMPARE(int(seen.icon), icon);
        // startsWith rather than equality, because the error kind may append a full stop to the
        // text.
        QVERIFY(seen.text.startsWith(text));

        int captionText = 0;
        // The window manager's caption font is unknown, so the caption is measured in bold in both
        // the MDI title-bar font and the default font, and the wider result is kept.
        for (QFont font : {QApplication::font("QMdiSubWindowTitleBar"), QApplication::font()}) {
            font.setBold(true);
            captionText = std::max(captionText, QFontMetrics(font).horizontalAdvance(caption));
        }
        // Three 24-pixel title-bar buttons are allowed beside the caption; for example, a
        // 200-pixel caption needs a box at least 272 pixels wide.
        QVERIFY2(
                boxWidth >= captionText + 3 * 24,
                qPrintable(
                        QStringLiteral("box %1 px, caption %2 px").arg(boxWidth).arg(captionText)));
    }

    // The rows fix the rule: a full stop is added when the last character sorts after '.', as
    // letters, digits and '/' do. None is added when it sorts at or before '.', as '!', ')', ',',
    // a space and '.' itself do. Empty text stays empty.
    void errorTextFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "I/O error 32"
                               << "I/O error 32.";
        QTest::newRow("Cyrillic") << "Ошибка чтения"
                                  << "Ошибка чтения.";
        QTest::newRow("already a full stop") << "File not found."
                                             << "File not found.";
        QTest::newRow("exclamation sorts before it") << "Stop!"
                                                     << "Stop!";
        QTest::newRow("bracket sorts before it") << "Bad cell (A1)"
                                                 << "Bad cell (A1)";
        QTest::newRow("comma sorts before it") << "one,"
                                               << "one,";
        QTest::newRow("slash sorts after it") << "C:/"
                                              << "C:/.";
        QTest::newRow("digit sorts after it") << "code 5"
                                              << "code 5.";
        QTest::newRow("trailing blank") << "odd "
                                        << "odd ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorTextFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // The message goes through qt::utf8 and back through qt::text, so both conversions take
        // part in the comparison.
        QCOMPARE(qt::text(errorDisplayText(qt::utf8(message))), shown);
    }
};

// QTEST_MAIN creates the application and runs each private slot, and every *_data slot feeds its
// rows to the slot of the same name.
QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
