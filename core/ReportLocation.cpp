#include "ReportLocation.h"

#include "Platform.h"

#include <random>
#include <string>
#include <system_error>

namespace zort {

namespace {

const char *const reportFileName = "Errors.txt";

// Tried, not inferred from permission bits: root passes those everywhere, yet a read-only
// file system or a system folder still refuses the file.
bool isWritableFolder(const std::filesystem::path &folder)
{
    if (folder.empty() || !platform::isFolder(folder))
        return false;
    std::random_device random;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::filesystem::path probe =
                folder / (".zort-probe-" + std::to_string(random()) + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::symlink_status(probe, error).type()
            != std::filesystem::file_type::not_found)
            continue; // someone else's file: never touch it
        platform::ExclusiveFile file;
        const bool created = file.open(probe, platform::OpenMode::StartAfresh).ok();
        (void)file.close();
        if (created)
            std::filesystem::remove(probe, error);
        return created;
    }
    return false;
}

} // namespace

std::filesystem::path reportPathFor(const std::filesystem::path &programFolder,
                                    const std::filesystem::path &dataFolder)
{
    if (isWritableFolder(programFolder))
        return programFolder / reportFileName;
    std::error_code error;
    if (!dataFolder.empty())
        std::filesystem::create_directories(dataFolder, error);
    // A folder that cannot be made is reported when the report is written.
    return dataFolder / reportFileName;
}

std::filesystem::path defaultReportPath()
{
    return reportPathFor(platform::executableFolder(), platform::userDataFolder());
}

ReportPlace defaultReportPlace()
{
    return isWritableFolder(platform::executableFolder()) ? ReportPlace::ProgramFolder
                                                          : ReportPlace::UserDataFolder;
}

} // namespace zort
