/*
 * Prints the run as one JSON object with an "entries" array, one object per report block, streamed
 * as the blocks arrive. The constructor opens the object, write appends a block, and finish must
 * be called once to close it. The layout is written by hand with two-space indents. Strings go
 * through quoted, which passes valid multi-byte UTF-8 through and escapes quotes, backslashes and
 * control characters.
 */
#include "JsonReport.h"

#include "Utf8Text.h"
#include "xls/CodePage.h"

#include <ostream>
#include <string>
#include <string_view>

namespace zort::cli {

namespace {

void appendEscape(std::string &out, unsigned char byte)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[byte >> 4];
    out += hex[byte & 0xF];
}

// A JSON string. A file name byte that is not UTF-8 is shown as the terminal output shows it,
// read as Windows-1251 (the names our users unpack).
std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = utf8StepAt(text, i);
        if (!step.valid) {
            // The byte at i is decoded on its own, so one bad byte never swallows the valid text
            // after it.
            out += xls::decodeCodePage(1251, text.substr(i, 1));
        } else if (step.length > 1) {
            out += text.substr(i, step.length);
        } else {
            const char c = text[i];
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    appendEscape(out, static_cast<unsigned char>(c));
                else
                    out += c;
            }
        }
        i += step.length;
    }
    out += '"';
    return out;
}

} // namespace

JsonReportWriter::JsonReportWriter(std::ostream &out)
    : m_out(out)
{
    m_out << "{\n  \"entries\": [";
}

void JsonReportWriter::write(const ReportBlock &block)
{
    // m_empty decides whether a comma is needed before this block.
    m_out << (m_empty ? "\n" : ",\n");
    m_empty = false;
    m_out << "    {\n      \"path\": " << quoted(block.path)
          << ",\n      \"code\": " << quoted(block.code)
          << ",\n      \"recognised\": " << (block.recognised ? "true" : "false")
          << ",\n      \"captions\": ";
    // Both captions are printed only for a recognised block that has them; otherwise the array is
    // empty.
    if (block.recognised && block.hasCaptions) {
        m_out << "[\n        " << quoted(block.formNameCaption) << ",\n        "
              << quoted(block.nameCaption) << "\n      ]";
    } else {
        m_out << "[]";
    }
    m_out << ",\n      \"failedChecks\": ";
    // When the checker keeps only the count, this list is empty and prints as [].
    if (block.failedChecks.empty()) {
        m_out << "[]";
    } else {
        m_out << '[';
        bool first = true;
        for (const FailedCheck &check : block.failedChecks) {
            m_out << (first ? "\n" : ",\n");
            first = false;
            m_out << "        {\n          \"ID_Form\": " << quoted(check.idForm)
                  << ",\n          \"ID_Section\": " << quoted(check.idSection)
                  << ",\n          \"ID_Rule\": " << quoted(check.idRule)
                  << ",\n          \"ID_Check\": " << quoted(check.idCheck)
                  << ",\n          \"Name\": " << quoted(check.name) << "\n        }";
        }
        m_out << "\n      ]";
    }
    m_out << "\n    }";
}

void JsonReportWriter::finish()
{
    // With no blocks written, the array closes on the line it opened, as "[]".
    m_out << (m_empty ? "]\n}\n" : "\n  ]\n}\n");
}

} // namespace zort::cli
