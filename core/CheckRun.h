#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace zort {

class FormChecker;
struct ReportBlock;

// One entry of the document list: a workbook path and whether its box is ticked.
struct DocumentEntry
{
    std::filesystem::path path;
    bool ticked = false;
};

// What the run leaves to its caller: the window shows a message box and opens the report with
// the desktop shell; the command-line checker prints.
class CheckRunHost
{
public:
    virtual ~CheckRunHost() = default;
    // "Выберите документ для проверки." when the list is empty or nothing is ticked.
    virtual void showMessage(const std::string &text) = 0;
    // After the last block: the finished report.
    virtual void openReport(const std::filesystem::path &reportPath) = 0;
    // Each block as it was written (for the JSON output); the default ignores it.
    virtual void blockWritten(const ReportBlock &) { }
};

enum class RunOutcome { NothingTicked, ReportWritten };

// Checks every ticked entry in order, one report block each. Errors of the report writer
// (ReportIoError, DataSourceError) end the run and propagate.
RunOutcome runChecks(FormChecker &checker, const std::vector<DocumentEntry> &entries,
                     CheckRunHost &host);

// The same run on two threads, for batches: `helper` (a second checker over a data source of
// its own, with the same settings, clock and record as `checker`) checks the later part of the
// ticked entries into memory while `checker` checks the earlier part; the helper's blocks then
// go into the report after the others. The report, the blocks the host is given and the error
// that may end the run are exactly those of runChecks. Where a second thread gains nothing (fewer
// than two ticked entries, a single processor) or a workbook is very large (two at once might not
// fit in memory), it is runChecks. The helper's blocks wait in memory: once they take more than
// `waitingBytes`, it stops, and the rest of its part is checked after them on this thread.
RunOutcome runChecksOnTwoThreads(FormChecker &checker, FormChecker &helper,
                                 const std::vector<DocumentEntry> &entries, CheckRunHost &host,
                                 std::size_t waitingBytes = 16u * 1024 * 1024);

} // namespace zort
