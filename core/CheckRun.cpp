#include "CheckRun.h"

#include "FormChecker.h"

#include <exception>

namespace zort {

namespace {

// The run's hold on the report and its workbooks, given up however the run ends.
class RunScope
{
public:
    RunScope(FormChecker &checker, const std::vector<DocumentEntry> &entries)
        : m_checker(checker)
    {
        std::vector<std::filesystem::path> workbooks;
        for (const DocumentEntry &entry : entries) {
            if (entry.ticked)
                workbooks.push_back(entry.path);
        }
        m_checker.beginRun(workbooks);
    }
    RunScope(const RunScope &) = delete;
    RunScope &operator=(const RunScope &) = delete;
    ~RunScope() { m_checker.endRun(); }

private:
    FormChecker &m_checker;
};

} // namespace

RunOutcome runChecks(FormChecker &checker, const std::vector<DocumentEntry> &entries,
                     CheckRunHost &host)
{
    const std::string chooseDocument = "Выберите документ для проверки.";
    if (entries.empty()) {
        host.showMessage(chooseDocument);
        return RunOutcome::NothingTicked;
    }

    RunScope run(checker, entries);
    bool firstDocument = true;
    std::size_t clearEntries = 0;
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i) {
        const DocumentEntry &entry = entries[i];
        if (!entry.ticked) {
            if (++clearEntries == count) {
                host.showMessage(chooseDocument);
                return RunOutcome::NothingTicked;
            }
            continue;
        }
        checker.state().FormPath = entry.path;
        std::string formCode = "0";
        if (checker.ConnectToForm(checker.state().FormPath)) {
            // A workbook that cannot be identified is reported as not recognised.
            try {
                formCode = checker.identifyForm();
            } catch (const std::exception &) {
                formCode = "0";
            }
        }
        // Errors of the report writer end the run.
        const ReportBlock block = checker.Verification(firstDocument, formCode);
        host.blockWritten(block);
        firstDocument = false;
        checker.source().FormConnection().close();
    }

    checker.source().qwData().close();
    checker.source().FormConnection().close();
    // The viewer the report is handed to may want to save it.
    checker.endRun();
    host.openReport(checker.reportPath());
    return RunOutcome::ReportWritten;
}

} // namespace zort
