/*
 * Shows the program's prompts as application-modal QMessageBoxes. Each public method picks an
 * icon, caption, buttons and owner and passes them to runBox. runBox converts the UTF-8 texts,
 * fixes line breaks, renames the buttons and strips their icons, then fits the box to its caption
 * before exec. Errors go to showErrorDisplay instead.
 */
#include "QtPrompter.h"

#include "CaptionWidth.h"
#include "ErrorDisplay.h"
#include "QtText.h"
#include "UiTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QMessageBox>

namespace zort {

namespace {

// Plain buttons with the program's own names, as the system's message boxes have.
void nameButtons(QMessageBox &box)
{
    // Icons are cleared on every button, then the standard Yes, No and Ok buttons get the
    // program's texts; a button the box lacks is skipped.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    if (QAbstractButton *yes = box.button(QMessageBox::Yes))
        yes->setText(qt::text(ui_text::yesButton()));
    if (QAbstractButton *no = box.button(QMessageBox::No))
        no->setText(qt::text(ui_text::noButton()));
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setText(qt::text(ui_text::okButton()));
}

int runBox(QMessageBox::Icon icon, const std::string &caption, const std::string &text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
           QWidget *parent)
{
    QMessageBox box(icon, qt::text(caption), QtPrompter::displayText(qt::text(text)), buttons,
                    parent);
    // Plain text, so a message containing angle brackets is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    nameButtons(box);
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    return box.exec();
}

} // namespace

QString QtPrompter::displayText(const QString &text)
{
    QString shown = text;
    // For example, "a\n\rb" becomes "a\nb".
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

bool QtPrompter::askYesNo(const std::string &caption, const std::string &text)
{
    return runBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes, QApplication::activeWindow())
           == QMessageBox::Yes;
}

void QtPrompter::tell(const std::string &caption, const std::string &text)
{
    runBox(QMessageBox::Question, caption, text, QMessageBox::Ok, QMessageBox::Ok,
           QApplication::activeWindow());
}

void QtPrompter::warn(const std::string &text)
{
    runBox(QMessageBox::Warning, ui_text::applicationTitle(), text, QMessageBox::Ok,
           QMessageBox::Ok, QApplication::activeWindow());
}

void QtPrompter::showMessage(const std::string &text)
{
    // No owner: the box centres itself on the screen. OK is both the default and the escape
    // button, so Enter and Escape close it.
    runBox(QMessageBox::NoIcon, ui_text::applicationTitle(), text, QMessageBox::Ok, QMessageBox::Ok,
           nullptr);
}

void QtPrompter::showError(const std::string &message)
{
    showErrorDisplay(QApplication::activeWindow(), qt::text(message));
}

} // namespace zort
