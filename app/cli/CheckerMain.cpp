#include "CheckerMain.h"

#include "CheckCommand.h"
#include "CommandLine.h"
#include "DumpCommand.h"
#include "EntryList.h"
#include "ExitStatus.h"
#include "Platform.h"

#include <ostream>

namespace zort::cli {

namespace {

int usageError(const std::string &error, std::ostream &err)
{
    err << "zort-check: " << error << "\nСправка: zort-check --help\n";
    return UsageError;
}

// Writing the report over one of the workbooks it checks would destroy that workbook. Judged
// by the file, not the path: a hard or symbolic link names the same workbook. The checking core
// refuses such a report too; here the user hears of it before anything is checked.
bool reportIsAWorkbook(const std::filesystem::path &reportFile,
                       const std::vector<DocumentEntry> &entries)
{
    const auto report = platform::fileIdentity(reportFile);
    if (!report)
        return false;
    for (const DocumentEntry &entry : entries) {
        if (platform::fileIdentity(entry.path) == report)
            return true;
    }
    return false;
}

} // namespace

int runZortCheck(const std::vector<std::string> &arguments, std::ostream &out, std::ostream &err,
                 const std::string &version, TerminalEncoding terminal)
{
    const CommandLine commandLine = parseCommandLine(arguments);
    switch (commandLine.action) {
    case CommandLine::Action::Help:
        out << commandLine.helpText;
        return AllPassed;
    case CommandLine::Action::Version:
        out << "zort-check " << version << '\n';
        return AllPassed;
    case CommandLine::Action::UsageError:
        return usageError(commandLine.error, err);
    case CommandLine::Action::Dump:
        return runDump(platform::pathText(commandLine.dumpFile), out, err);
    case CommandLine::Action::Check:
        break;
    }

    const std::vector<DocumentEntry> entries = entriesFor(commandLine.paths);
    if (!commandLine.reportFile.empty() && reportIsAWorkbook(commandLine.reportFile, entries))
        return usageError("Файл отчёта «" + platform::pathText(commandLine.reportFile)
                                  + "» — одна из проверяемых книг.",
                          err);
    return runCheckCommand(entries, {commandLine.reportFile, commandLine.json, terminal}, out, err);
}

} // namespace zort::cli
