#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace zort::win32 {

// What the window's controls and system messages start: TfrmMain's handlers in the program,
// recorders in a test. An empty one does nothing; a window with no FormClose closes when asked.
struct WindowHandlers
{
    std::function<void()> btnFillFormClick;
    std::function<void()> btnChoiceFileClick;
    std::function<void()> btnVerificationDataClick;
    std::function<void()> btnQuitClick;
    std::function<void()> btnCheckAllClick;
    std::function<void()> btnUncheckAllClick;
    std::function<void()> btnInvertCheckClick;
    std::function<void()> btnCleanListClick;
    std::function<void()> btnHelpClick;
    std::function<void()> CheckListBox1DblClick;
    // Every attempt to close the window: true when it may close.
    std::function<bool()> FormClose;
    // Windows is ending the session: the window is to close without asking.
    std::function<void()> endSession;
    // The user's regional settings changed.
    std::function<void()> regionalSettingsChanged;
    std::function<void(std::vector<std::filesystem::path>)> filesDropped;
};

} // namespace zort::win32
