#include "CheckCommand.h"

#include "CheckRun.h"
#include "EntryList.h"
#include "ErrorDisplayText.h"
#include "ExitStatus.h"
#include "FormChecker.h"
#include "JsonReport.h"
#include "Platform.h"
#include "ReportIoError.h"
#include "source/WorkbookSource.h"

#include <optional>
#include <ostream>
#include <string>

namespace zort::cli {

namespace {

// Follows the run for the exit status and, with --json, writes each block as it is finished; a
// terminal has no message box and no viewer to open the report with.
class CommandLineHost : public CheckRunHost
{
public:
    explicit CommandLineHost(JsonReportWriter *json)
        : m_json(json)
    { }

    void showMessage(const std::string &text) override { m_message = text; }
    void openReport(const std::filesystem::path &) override { }
    void blockWritten(const ReportBlock &block) override
    {
        if (!block.recognised || block.failedCheckCount > 0)
            m_allPassed = false;
        if (m_json)
            m_json->write(block);
    }

    const std::string &message() const { return m_message; }
    bool allPassed() const { return m_allPassed; }

private:
    JsonReportWriter *m_json;
    std::string m_message;
    bool m_allPassed = true;
};

} // namespace

int runCheckCommand(const std::vector<DocumentEntry> &entries, const CheckOptions &options,
                    std::ostream &out, std::ostream &err)
{
    const bool toFile = !options.reportFile.empty();
    FormChecker checker(makeWorkbookSource(),
                        toFile ? absolutePath(options.reportFile) : std::filesystem::path());
    // Without a report file the blocks go to the terminal, or nowhere when JSON is printed.
    TerminalSink terminal(out, options.terminal);
    DiscardingSink nowhere;
    if (!toFile)
        checker.setReportSink(options.json ? static_cast<ReportSink *>(&nowhere) : &terminal);
    // A batch is checked on two threads: the helper checks the later workbooks meanwhile.
    FormChecker helper(makeWorkbookSource(), {});
    const RegionalSettings settings = platform::systemRegionalSettings();
    // Only the JSON output shows the failed checks themselves; without it the block keeps
    // their count alone, however many and long they are.
    const FailedCheckRecord record =
            options.json ? FailedCheckRecord::NamesAndPositions : FailedCheckRecord::CountOnly;
    for (FormChecker *one : {&checker, &helper}) {
        one->setRegionalSettings(settings);
        one->setFailedCheckRecord(record);
    }
    std::optional<JsonReportWriter> json;
    if (options.json)
        json.emplace(out);
    CommandLineHost host(json ? &*json : nullptr);
    RunOutcome outcome = RunOutcome::NothingTicked;
    std::optional<std::string> failure;
    try {
        outcome = runChecksOnTwoThreads(checker, helper, entries, host);
    } catch (const ReportIoError &e) {
        failure = e.message();
    } catch (const DataSourceError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = e.what();
    }
    checker.setReportSink(nullptr);

    // What was written is shown even when the run ended early, as the window leaves it too.
    if (json)
        json->finish();
    out.flush();

    if (!out)
        return RunFailed; // the caller says why standard output failed
    if (failure) {
        err << errorDisplayText(*failure) << '\n';
        return RunFailed;
    }
    if (outcome == RunOutcome::NothingTicked) {
        err << host.message() << '\n';
        return RunFailed;
    }
    return host.allPassed() ? AllPassed : ChecksFailed;
}

} // namespace zort::cli
