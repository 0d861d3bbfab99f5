// zort-check: the command-line checker. Paths in, the report out, the verdict as exit status.
#include "CheckCommand.h"
#include "CheckedOutput.h"
#include "CommandLine.h"
#include "DumpCommand.h"
#include "EntryList.h"
#include "ExitStatus.h"
#include "HugePages.h"
#include "Platform.h"

#include <QCoreApplication>

#include <iostream>
#include <string>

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

// What was printed must have reached its destination: a full disk, a closed output or a
// file-size limit on standard output is a failed run, not a success.
int withOutputChecked(int status, zort::cli::CheckedOutput &output)
{
    std::cout.flush();
    if (!output.failed())
        return status;
    std::cerr << "zort-check: вывод не записан полностью"
              << (output.error() != 0 ? " (I/O error " + std::to_string(output.error()) + ")"
                                      : std::string())
              << ".\n";
    return zort::cli::RunFailed;
}

} // namespace

int main(int argc, char *argv[])
{
    zort::cli::restartWithHugePages(argv);
    zort::platform::failWritesPastFileSizeLimit();
    zort::cli::CheckedOutput output(stdout);
    // Every way out below gives standard output back before `output` goes.
    struct RestoreOutput
    {
        std::streambuf *previous;
        ~RestoreOutput() { std::cout.rdbuf(previous); }
    } restore {std::cout.rdbuf(&output)};
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zort-check"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORT_VERSION));

    const CommandLine commandLine = zort::cli::parseCommandLine(argumentsOf(argc, argv));
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        std::cout << commandLine.helpText.toStdString();
        return withOutputChecked(zort::cli::AllPassed, output);
    case CommandLine::Action::Version:
        std::cout << "zort-check " << ZORT_VERSION << '\n';
        return withOutputChecked(zort::cli::AllPassed, output);
    case CommandLine::Action::UsageError:
        return usageError(commandLine.error);
    case CommandLine::Action::Dump:
        return withOutputChecked(
                zort::cli::runDump(zort::platform::nativePath(commandLine.dumpFile), std::cout,
                                   std::cerr),
                output);
    case CommandLine::Action::Check:
        break;
    }

    const std::vector<zort::DocumentEntry> entries = zort::cli::entriesFor(commandLine.paths);
    if (!commandLine.reportFile.isEmpty() && reportIsAWorkbook(commandLine.reportFile, entries))
        return usageError(QStringLiteral("Файл отчёта «%1» — одна из проверяемых книг.")
                                  .arg(commandLine.reportFile));
    return withOutputChecked(zort::cli::runCheckCommand(entries,
                                                        {commandLine.reportFile, commandLine.json},
                                                        std::cout, std::cerr),
                             output);
}
