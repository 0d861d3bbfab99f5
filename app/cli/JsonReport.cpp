#include "JsonReport.h"

#include "Platform.h"
#include "xls/CodePage.h"

#include <ostream>
#include <string>

namespace zort::cli {

namespace {

using xls::appendUtf8;

void appendEscape(std::string &out, char16_t unit)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(unit >> shift) & 0xF];
}

// A JSON string. A file name byte that is not UTF-8 is shown as the terminal output shows it,
// read as Windows-1251 (the names our users unpack); any other lone surrogate, which UTF-8
// cannot carry, as its escape.
std::string quoted(const QString &text)
{
    std::string out;
    out.reserve(std::size_t(text.size()) + 2);
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            appendEscape(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
                   && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (const auto byte = platform::escapedNameByte(unit)) {
            const char raw = static_cast<char>(*byte);
            out += xls::decodeCodePage(1251, std::string_view(&raw, 1));
        } else if (QChar::isSurrogate(unit)) {
            appendEscape(out, unit);
        } else {
            appendUtf8(out, unit);
        }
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
    m_out << (m_empty ? "\n" : ",\n");
    m_empty = false;
    m_out << "    {\n      \"path\": " << quoted(block.path)
          << ",\n      \"code\": " << quoted(block.code)
          << ",\n      \"recognised\": " << (block.recognised ? "true" : "false")
          << ",\n      \"captions\": ";
    if (block.recognised && block.hasCaptions) {
        m_out << "[\n        " << quoted(block.formNameCaption) << ",\n        "
              << quoted(block.nameCaption) << "\n      ]";
    } else {
        m_out << "[]";
    }
    m_out << ",\n      \"failedChecks\": ";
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
    m_out << (m_empty ? "]\n}\n" : "\n  ]\n}\n");
}

} // namespace zort::cli
