#pragma once

#include "Platform.h"
#include "RegionalSettings.h"
#include "ReportBlock.h"
#include "source/WorkbookSource.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zort {

// The texts the checking core reads and writes while it checks one document.
struct MainWindowState
{
    std::filesystem::path FormPath;
    std::string FormFileName; // texts as platform::pathText gives them
    std::string FormShortDir;
    std::string FormConnectString;
};

class ReportFile;
class ReportSink;

// What a returned block keeps of its failed checks. The report file always gets every one; the
// block keeps them only for a caller that looks at them (zort-check's JSON output), since a
// form may carry tens of thousands of long ones.
enum class FailedCheckRecord {
    CountOnly, // failedCheckCount alone
    Names, // and each check's name
    NamesAndPositions, // and each check's ID_Form .. ID_Check
};

// The checking core's operations on one workbook at a time: connect, identify, write its
// report block. The main window owns one; zort-check owns one per run.
class FormChecker
{
public:
    using Clock = std::function<LocalDateTime()>;

    // source: the data source to read workbooks through; reportPath: the report file.
    FormChecker(std::unique_ptr<WorkbookSource> source, std::filesystem::path reportPath);
    ~FormChecker();

    MainWindowState &state() { return m_state; }
    const MainWindowState &state() const { return m_state; }
    WorkbookSource &source() { return *m_source; }
    const std::filesystem::path &reportPath() const { return m_reportPath; }

    // Also hands them to the source, which writes date cells in the short date format.
    void setRegionalSettings(const RegionalSettings &settings);
    const RegionalSettings &regionalSettings() const { return m_settings; }
    // The local date and time; platform::localNow unless a test fixes it.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Blocks go to this sink instead of the report file at reportPath(); the sink must outlive
    // the checker or be unset (nullptr) first. The report-file guards (run lock, the workbooks'
    // identities) belong to the file and do not apply to another sink.
    void setReportSink(ReportSink *sink) { m_sink = sink; }
    // CountOnly unless asked: reading four position fields per failed check costs time on big
    // forms, and keeping the names costs memory.
    void setFailedCheckRecord(FailedCheckRecord record) { m_record = record; }

    // Writes a block another checker checked into a ReportSink of its own (see
    // runChecksOnTwoThreads) into this checker's report, line by line as Verification writes
    // one; an incomplete block (its check ended by an error) is abandoned after its lines.
    // Throws ReportIoError as Verification does.
    void writeCheckedBlock(bool first, std::span<const std::string_view> lines, bool complete);

    // One run: from beginRun to endRun the report's write lock, taken by the first block, is
    // held between blocks, so that another writer (another window, another zort-check) can
    // neither empty the file nor add to it until the run ends; and no block is ever written
    // into one of the workbooks given, however the report's path names it. Outside a run each
    // block locks the report for itself alone.
    void beginRun(const std::vector<std::filesystem::path> &workbookPaths);
    void endRun();

    // Points the source at the workbook and opens it; never throws.
    bool ConnectToForm(const std::filesystem::path &path);
    // Exactly one of the accepted form codes.
    static bool Form_ID_Check(const std::string &code);
    // On an open connection: the accepted code, or "0". Throws the source's errors.
    std::string identifyForm();
    // Writes one block for state().FormPath; first starts the file afresh. Throws
    // ReportIoError and, for a recognised code, DataSourceError. Returns what it wrote.
    // After an error the report file is closed, holding the block's lines written before it,
    // and the query's filtering is off.
    ReportBlock Verification(bool first, const std::string &code);

private:
    MainWindowState m_state;
    std::unique_ptr<WorkbookSource> m_source;
    std::filesystem::path m_reportPath;
    RegionalSettings m_settings;
    Clock m_clock;
    FailedCheckRecord m_record = FailedCheckRecord::CountOnly;
    platform::HeldLock m_reportLock;
    std::vector<platform::FileIdentity> m_runWorkbooks;
    bool m_inRun = false;
    ReportSink *m_sink = nullptr;
};

} // namespace zort
