#pragma once

namespace zort::win32 {

class MainWindow;

// Runs the program's event loop until the main window is gone; the exit code its end posted.
int runMessageLoop(MainWindow &window);

} // namespace zort::win32
