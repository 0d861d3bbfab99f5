#pragma once

#include <filesystem>

namespace zort {

// The main window as its handlers see it, beyond the dialogs, message boxes and the list.
class MainWindowView
{
public:
    virtual ~MainWindowView() = default;

    // Asks the window to close, as its close box does: TfrmMain::FormClose decides.
    virtual void requestClose() = 0;
    // Shows the finished report in a window of the program's own, for a desktop that has no
    // application to show it. Throws with a message for the user when the report cannot be read.
    virtual void showReportItself(const std::filesystem::path &report) = 0;
};

} // namespace zort
