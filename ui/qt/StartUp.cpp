#include "StartUp.h"

#include "Images.h"
#include "NoSettingsOnDisk.h"
#include "QtTranslations.h"

#include <QApplication>

namespace zort {

void prepareApplication(QApplication &application)
{
    // The program keeps no state between runs: not even Qt's file dialog may leave any.
    keepNoSettingsOnDisk();
    // The name keys the per-user data folder; the title captions the program's message boxes.
    // Qt would append a display name to every window title, so none is set.
    QApplication::setApplicationName(QStringLiteral("zort"));
    QApplication::setWindowIcon(programIcon());
    installRussianQtTexts(application);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.zort.Zort"));
}

} // namespace zort
