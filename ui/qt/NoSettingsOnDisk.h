#pragma once

namespace zort {

// The program keeps nothing between runs, but Qt's own file dialog saves its history, last
// folder and column widths through QSettings whenever one is destroyed (~/.config/
// QtProject.conf) and shows them again at the next start. There is no switch for that; this
// points the per-user settings of every QSettings format at a place where no file can ever
// exist, so nothing is read from or written to disk. Call it before the first dialog.
void keepNoSettingsOnDisk();

} // namespace zort
