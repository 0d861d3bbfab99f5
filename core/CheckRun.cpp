#include "CheckRun.h"

#include "FormChecker.h"
#include "ReportBlock.h"
#include "ReportSink.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory_resource>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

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

// Checks one entry: connects, identifies, and writes its block through the checker's sink.
ReportBlock checkEntry(FormChecker &checker, const DocumentEntry &entry, bool first)
{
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
    return checker.Verification(first, formCode);
}

// One entry of a run on this thread: checked, its block written and told to the host, its
// workbook let go. Errors of the report writer end the run.
void checkIntoReport(FormChecker &checker, const DocumentEntry &entry, bool first,
                     CheckRunHost &host)
{
    const ReportBlock block = checkEntry(checker, entry, first);
    host.blockWritten(block);
    checker.source().FormConnection().close();
}

// The end of a run every entry was checked in: nothing left open, the report handed over (the
// viewer it is handed to may want to save it, so the run lets it go first).
RunOutcome finishRun(FormChecker &checker, CheckRunHost &host)
{
    checker.source().qwData().close();
    checker.source().FormConnection().close();
    checker.endRun();
    host.openReport(checker.reportPath());
    return RunOutcome::ReportWritten;
}

// A block the helper checked, kept until the report gets it: where its lines are among those
// recorded, and how it ended.
struct CheckedBlock
{
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
    bool begun = false;
    bool complete = false;
    ReportBlock block;
    std::exception_ptr failure; // what ended the run at this entry
};

// The helper's report: the lines of its blocks kept in memory one after another, their texts
// in large pieces taken as they fill (a line is not a heap block of its own) and given back
// together when the run ends.
class BlockRecorder : public ReportSink
{
public:
    void setBlock(CheckedBlock *block)
    {
        m_block = block;
        m_block->firstLine = m_lines.size();
    }
    void beginBlock(bool) override { m_block->begun = true; }
    void writeLine(std::string_view line) override
    {
        auto *text = static_cast<char *>(m_texts.allocate(line.size(), 1));
        std::copy(line.begin(), line.end(), text);
        m_lines.emplace_back(text, line.size());
        ++m_block->lineCount;
        m_bytes += line.size() + sizeof(std::string_view);
    }
    void endBlock() override { m_block->complete = true; }
    void abandonBlock() noexcept override { }
    // What the blocks kept so far take.
    std::size_t bytes() const { return m_bytes; }
    // A block's lines.
    std::span<const std::string_view> lines(const CheckedBlock &block) const
    {
        return std::span(m_lines).subspan(block.firstLine, block.lineCount);
    }

private:
    CheckedBlock *m_block = nullptr;
    std::size_t m_bytes = 0;
    std::pmr::monotonic_buffer_resource m_texts {16 * 1024};
    std::vector<std::string_view> m_lines;
};

// Two workbooks of this size at once could take memory that one alone would not need.
constexpr std::uintmax_t kLargestShared = 64u * 1024 * 1024;

// The helper's part of a run: its ticked entries, checked one after another into memory until
// one ends the run (its failure kept), its blocks grow too large, or the run is given up.
class HelperPart
{
public:
    HelperPart(FormChecker &helper, std::vector<const DocumentEntry *> entries,
               std::size_t waitingBytes)
        : m_helper(helper)
        , m_entries(std::move(entries))
        , m_blocks(m_entries.size())
        , m_waitingBytes(waitingBytes)
    { }
    HelperPart(const HelperPart &) = delete;
    HelperPart &operator=(const HelperPart &) = delete;
    // Waits for the helper however the run ends.
    ~HelperPart()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    void start()
    {
        m_thread = std::thread([this] { work(); });
    }
    // The blocks checked, in order, once the helper is done.
    std::span<CheckedBlock> finish()
    {
        m_thread.join();
        return std::span(m_blocks).first(m_done);
    }
    // A block's lines, once the helper is done.
    std::span<const std::string_view> lines(const CheckedBlock &block) const
    {
        return m_recorder.lines(block);
    }
    // The entries the helper left unchecked.
    std::span<const DocumentEntry *const> left() const
    {
        return std::span(m_entries).subspan(m_done);
    }

private:
    // Nothing may escape a thread's function: every error is kept with its entry.
    void work() noexcept
    {
        BlockRecorder &recorder = m_recorder;
        m_helper.setReportSink(&recorder);
        for (std::size_t i = 0; i < m_entries.size() && !m_stop; ++i) {
            if (recorder.bytes() > m_waitingBytes)
                break;
            CheckedBlock &out = m_blocks[i];
            recorder.setBlock(&out);
            ++m_done;
            try {
                out.block = checkEntry(m_helper, *m_entries[i], false);
                m_helper.source().FormConnection().close();
            } catch (...) {
                out.failure = std::current_exception();
                break;
            }
        }
        m_helper.setReportSink(nullptr);
        try {
            m_helper.source().qwData().close();
            m_helper.source().FormConnection().close();
        } catch (...) {
            // Letting go of a workbook only frees memory.
        }
    }

    FormChecker &m_helper;
    std::vector<const DocumentEntry *> m_entries;
    std::vector<CheckedBlock> m_blocks;
    BlockRecorder m_recorder; // their lines
    std::size_t m_waitingBytes;
    std::size_t m_done = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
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
        checkIntoReport(checker, entry, firstDocument, host);
        firstDocument = false;
    }
    return finishRun(checker, host);
}

RunOutcome runChecksOnTwoThreads(FormChecker &checker, FormChecker &helper,
                                 const std::vector<DocumentEntry> &entries, CheckRunHost &host,
                                 std::size_t waitingBytes)
{
    std::vector<const DocumentEntry *> ticked;
    std::vector<std::uintmax_t> sizes;
    std::uintmax_t total = 0;
    bool large = false;
    for (const DocumentEntry &entry : entries) {
        if (!entry.ticked)
            continue;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(entry.path, error);
        ticked.push_back(&entry);
        sizes.push_back(error ? 0 : size);
        total += sizes.back();
        large = large || (!error && size > kLargestShared);
    }
    if (ticked.size() < 2 || std::thread::hardware_concurrency() == 1 || large)
        return runChecks(checker, entries, host);

    // This thread also writes every block: it takes a little less than half the bytes.
    std::size_t mine = 1;
    for (std::uintmax_t bytes = sizes[0]; mine + 1 < ticked.size() && bytes * 25 < total * 12;)
        bytes += sizes[mine++];

    HelperPart later(helper, std::vector(ticked.begin() + std::ptrdiff_t(mine), ticked.end()),
                     waitingBytes);
    RunScope run(checker, entries);
    bool helped = true;
    try {
        later.start();
    } catch (const std::system_error &) {
        helped = false; // no second thread after all: this one checks every entry
    }
    bool firstDocument = true;
    const std::size_t checkedHere = helped ? mine : ticked.size();
    for (std::size_t i = 0; i < checkedHere; ++i) {
        checkIntoReport(checker, *ticked[i], firstDocument, host);
        firstDocument = false;
    }
    if (helped) {
        for (const CheckedBlock &checked : later.finish()) {
            if (checked.begun)
                checker.writeCheckedBlock(false, later.lines(checked),
                                          checked.complete && !checked.failure);
            if (checked.failure)
                std::rethrow_exception(checked.failure);
            host.blockWritten(checked.block);
        }
        for (const DocumentEntry *entry : later.left())
            checkIntoReport(checker, *entry, false, host);
    }
    return finishRun(checker, host);
}

} // namespace zort
