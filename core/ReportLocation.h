#pragma once

#include <filesystem>

namespace zort {

enum class ReportPlace {
    ProgramFolder, // "Errors.txt" beside the executable
    UserDataFolder, // the program's folder is not writable: the user's data folder for it
};

// Where the window writes "Errors.txt": the executable's folder, or, where that folder is not
// writable (a system-wide install), the user's per-application data folder, created on demand.
std::filesystem::path defaultReportPath();

// Which of the two places defaultReportPath() chooses now.
ReportPlace defaultReportPlace();

// The choice itself: "Errors.txt" in programFolder when it is a writable folder, otherwise in
// userDataFolder (created when missing).
std::filesystem::path reportPathFor(const std::filesystem::path &programFolder,
                                    const std::filesystem::path &userDataFolder);

} // namespace zort
