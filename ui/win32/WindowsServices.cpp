/*
 * Assembles the services the main window runs on under Windows. The prompter, file chooser and
 * shell each get the window as owner before being moved in, then the program folder and the
 * regional settings source are filled in.
 */
#include "WindowsServices.h"

#include "Platform.h"
#include "ReportLocation.h"
#include "Win32FileChooser.h"
#include "Win32Prompter.h"
#include "Win32Shell.h"
#include "source/WorkbookSource.h"

namespace zort::win32 {

MainWindowServices windowsServices(HWND owner)
{
    MainWindowServices services;
    services.checker = std::make_unique<FormChecker>(makeWorkbookSource(), defaultReportPath());
    auto prompter = std::make_unique<Win32Prompter>();
    prompter->setOwner(owner);
    services.prompter = std::move(prompter);
    auto chooser = std::make_unique<Win32FileChooser>();
    chooser->setOwner(owner);
    services.fileChooser = std::move(chooser);
    // The owner is set on the concrete object before the move, while its setOwner is still
    // reachable through it.
    auto shell = std::make_unique<Win32Shell>();
    shell->setOwner(owner);
    services.shell = std::move(shell);
    services.programFolder = platform::executableFolder();
    services.regionalSettings = &platform::systemRegionalSettings;
    return services;
}

} // namespace zort::win32
