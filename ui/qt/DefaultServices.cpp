/*
 * Assembles the main-window services the real program uses: a form checker over the workbook
 * source with the default report path, the Qt message boxes and file dialog, the desktop shell,
 * the executable's folder, and the system's regional settings.
 */
#include "DefaultServices.h"

#include "DesktopShell.h"
#include "Platform.h"
#include "QtFileChooser.h"
#include "QtPrompter.h"
#include "ReportLocation.h"
#include "source/WorkbookSource.h"

namespace zort {

MainWindowServices defaultServices()
{
    MainWindowServices services;
    services.checker = std::make_unique<FormChecker>(makeWorkbookSource(), defaultReportPath());
    services.prompter = std::make_unique<QtPrompter>();
    services.fileChooser = std::make_unique<QtFileChooser>();
    services.shell = std::make_unique<DesktopShell>();
    services.programFolder = platform::executableFolder();
    services.regionalSettings = &platform::systemRegionalSettings;
    return services;
}

} // namespace zort
