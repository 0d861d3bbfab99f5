/*
 * Shows an error message in a critical message box that is modal to the whole program, and returns
 * only after the user closes it.
 */
#include "ErrorDisplay.h"

#include "CaptionWidth.h"
#include "UiTexts.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

namespace zort {

void showErrorDisplay(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, ui_text::applicationTitle(), errorDisplayText(message),
                    QMessageBox::Ok, parent);
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    ok->setText(ui_text::okButton());
    // An empty icon clears whatever icon the style puts on the button.
    ok->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    box.exec();
}

} // namespace zort
