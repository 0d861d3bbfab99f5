#include "NoSettingsOnDisk.h"

#include <QSettings>

namespace zort {

void keepNoSettingsOnDisk()
{
    // A path below a device file: opening it fails with "not a directory", creating the folder
    // fails for every user, root included, so QSettings neither reads nor writes anything.
    // (The dialog uses the native format; on Windows that is the registry, which has no path.)
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

} // namespace zort
