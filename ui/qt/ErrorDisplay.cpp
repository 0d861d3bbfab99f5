/*
 * Shows an error in a critical message box that is modal to the whole program. The caption is the
 * application title, the single OK button has no icon, and the box is widened to fit its caption.
 */
#include "ErrorDisplay.h"

#include "CaptionWidth.h"
#include "QtText.h"
#include "UiTexts.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>

namespace zort {

void showErrorDisplay(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, qt::text(ui_text::applicationTitle()),
                    qt::text(errorDisplayText(qt::utf8(message))), QMessageBox::Ok, parent);
    QAbstractButton *ok = box.button(QMessageBox::Ok);
    ok->setText(qt::text(ui_text::okButton()));
    ok->setIcon(QIcon());
    box.setWindowModality(Qt::ApplicationModal);
    fitCaption(box);
    box.exec();
}

} // namespace zort
