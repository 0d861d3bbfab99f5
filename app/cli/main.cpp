// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckCommand.h"
#include "CommandLine.h"
#include "DumpCommand.h"
#include "EntryList.h"
#include "ExitStatus.h"
#include "HugePages.h"
#include "Platform.h"

#include <QCoreApplication>

#include <iostream>

namespace {

using zort::cli::CommandLine;

int usageError(const QString &error)
{
    std::cerr << "zort-check: " << zort::platform::nativePath(error)
              << "\nСправка: zort-check --help\n";
    return zort::cli::UsageError;
}

// The arguments as the system gave them: a file name that is not UTF-8 keeps its bytes
// (platform::pathFromNative), where the toolkit's own reading would put "?" in their place.
QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << zort::platform::pathFromNative(argv[i]);
    return arguments;
}

// Writing the report over one of the workbooks it checks would destroy that workbook. Judged
// by the file, not the path: a hard or symbolic link names the same workbook. The checking core
// refuses such a report too; here the user hears of it before anything is checked.
bool reportIsAWorkbook(const QString &reportFile, const std::vector<zort::DocumentEntry> &entries)
{
    const auto report = zort::platform::fileIdentity(reportFile);
    if (!report)
        return false;
    for (const zort::DocumentEntry &entry : entries) {
        if (zort::platform::fileIdentity(entry.path) == report)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    zort::cli::restartWithHugePages(argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zort-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORT_VERSION));

    const CommandLine commandLine = zort::cli::parseCommandLine(argumentsOf(argc, argv));
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::cout << commandLine.helpText.toStdString();
        return zort::cli::AllPassed;
    case CommandLine::Action::Version:
        std::cout << "zort-check " << ZORT_VERSION << '\n';
        return zort::cli::AllPassed;
    case CommandLine::Action::UsageError:
        return usageError(commandLine.error);
    case CommandLine::Action::Dump:
        return zort::cli::runDump(zort::platform::nativePath(commandLine.dumpFile), std::cout,
                                  std::cerr);
    case CommandLine::Action::Check:
        break;
    }

    const std::vector<zort::DocumentEntry> entries = zort::cli::entriesFor(commandLine.paths);
    if (!commandLine.reportFile.isEmpty() && reportIsAWorkbook(commandLine.reportFile, entries))
        return usageError(QStringLiteral("Файл отчёта «%1» — одна из проверяемых книг.")
                                  .arg(commandLine.reportFile));
    return zort::cli::runCheckCommand(entries, {commandLine.reportFile, commandLine.json},
                                      std::cout, std::cerr);
}
