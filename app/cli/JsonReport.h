#pragma once

#include "ReportBlock.h"

#include <iosfwd>

namespace zort::cli {

// The run's blocks as one JSON object, written block by block as the run goes, so that a run of
// many large forms never holds more than one block's failed checks:
// {"entries": [{"path", "code", "recognised", "captions": [line 3, line 4],
//               "failedChecks": [{"ID_Form", "ID_Section", "ID_Rule", "ID_Check", "Name"}]}]}
// "captions" is empty when the block has no caption lines. Texts are UTF-8; a file name byte
// that is not UTF-8 (see platform::pathText) is read as Windows-1251, as the printed report
// reads it.
class JsonReportWriter
{
public:
    // Writes the opening of the object.
    explicit JsonReportWriter(std::ostream &out);
    JsonReportWriter(const JsonReportWriter &) = delete;
    JsonReportWriter &operator=(const JsonReportWriter &) = delete;

    void write(const ReportBlock &block);
    // Closes the object; nothing may be written after it.
    void finish();

private:
    std::ostream &m_out;
    bool m_empty = true;
};

} // namespace zort::cli
