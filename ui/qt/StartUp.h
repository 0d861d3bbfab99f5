#pragma once

class QApplication;

namespace zort {

// Everything the program sets on the application before its window is created: the name, the
// icon, Qt's own texts in Russian, the desktop entry's name, and no settings kept on disk.
void prepareApplication(QApplication &application);

} // namespace zort
