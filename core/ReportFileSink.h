#pragma once

#include "Platform.h"
#include "ReportSink.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace zort {

class ReportFile;

// The report file as a sink: each block opens the file (afresh for the run's first block, else
// at its end), writes its lines in Windows-1251 with CR LF and closes it, with every guard of
// ReportFile: the lock, the run's held lock, and the refusal to write into a checked workbook.
class ReportFileSink : public ReportSink
{
public:
    // held: the run's lock on the report (see platform::HeldLock), or nullptr outside a run;
    // workbooks: the files the report must not be. Both must outlive the sink.
    ReportFileSink(std::filesystem::path path, platform::HeldLock *held,
                   const std::vector<platform::FileIdentity> &workbooks);
    ~ReportFileSink() override;

    void beginBlock(bool first) override;
    void writeLine(std::string_view line) override;
    void endBlock() override;
    void abandonBlock() noexcept override;

private:
    std::filesystem::path m_path;
    platform::HeldLock *m_held;
    const std::vector<platform::FileIdentity> &m_workbooks;
    std::unique_ptr<ReportFile> m_file;
};

} // namespace zort
