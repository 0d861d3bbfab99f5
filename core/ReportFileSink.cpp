#include "ReportFileSink.h"

#include "ReportFile.h"
#include "ReportIoError.h"

namespace zort {

ReportFileSink::ReportFileSink(std::filesystem::path path, platform::HeldLock *held,
                               const std::vector<platform::FileIdentity> &workbooks)
    : m_path(std::move(path))
    , m_held(held)
    , m_workbooks(workbooks)
{ }

ReportFileSink::~ReportFileSink() = default;

void ReportFileSink::beginBlock(bool first)
{
    m_file.reset();
    m_file = std::make_unique<ReportFile>(
            m_path, first ? platform::OpenMode::StartAfresh : platform::OpenMode::Append, m_held,
            m_workbooks);
}

void ReportFileSink::writeLine(std::string_view line)
{
    if (!m_file)
        throw ReportIoError(103, ReportIoError::messageFor(103, false)); // no block begun
    m_file->writeLine(line);
}

void ReportFileSink::endBlock()
{
    // Whatever close throws, the file is let go: a failed close leaves nothing to retry.
    std::unique_ptr<ReportFile> file = std::move(m_file);
    if (file)
        file->close();
}

void ReportFileSink::abandonBlock() noexcept
{
    // ReportFile keeps the lines given so far as far as the file takes them, then closes.
    m_file.reset();
}

} // namespace zort
