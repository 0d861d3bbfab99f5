/*
 * Connects to one workbook through its source, identifies its form code and writes its report
 * block, either to a sink set on the checker or to a ReportFileSink opened for that block alone.
 * Verification writes the file and date lines, then for a recognised code two caption lines and
 * one line per failed check, otherwise the not-recognised lines, and ends with a closing line and
 * three empty ones. OpenBlock and FilterOffGuard restore the sink and the query however a block
 * ends. beginRun and endRun bound a run in which m_reportLock and m_runWorkbooks are handed to
 * each file sink.
 */
#include "FormChecker.h"

#include "PathRules.h"
#include "Platform.h"
#include "ReportFileSink.h"
#include "ReportSink.h"

#include <array>
#include <string_view>

namespace zort {

namespace {

// Every code sits between two "#", so a search for "#" + code + "#" matches one whole entry only.
constexpr std::string_view acceptedFormCodes = "#0606024#0606021#0606020#0606026#0000001#0000002#";

const std::string identificationStatement = "Select Val from Data_Adr Where ID_Element = 'P_OKUD'";
const std::string captionStatement =
        "Select (Name &  Val) as CaptionInForm, ID_Element from Data_Adr";
const std::string failedChecksStatement =
        "Select ID_Form, ID_Section, ID_Rule, ID_Check, Name, Result from T_Check where "
        "Result>0 Order by ID_Form, ID_Section, ID_Rule, ID_Check";
const std::string formNameFilter = " ID_Element = 'P_FormName'";
const std::string nameFilter = " ID_Element = 'P_Name'";

// "Greater than "0"" as the report writer decides it: byte by byte on the Windows-1251 text.
// Every character outside ASCII encodes to a byte above "0" (or to "?", also above it), and so
// does every byte of its UTF-8 form: comparing the UTF-8 bytes, unsigned, gives the same answer.
bool isRecognisedCode(const std::string &code)
{
    // char comparison here is unsigned and longer-is-greater on a shared prefix: "0606024" passes,
    // while "0" from identifyForm and an empty code do not.
    return code.compare("0") > 0;
}

// Leaves the query's filtering off however the caption steps end: a filter left on would hide
// the identification row of every later workbook.
class FilterOffGuard
{
public:
    explicit FilterOffGuard(Query &query)
        : m_query(query)
    { }
    FilterOffGuard(const FilterOffGuard &) = delete;
    FilterOffGuard &operator=(const FilterOffGuard &) = delete;
    ~FilterOffGuard()
    {
        // A destructor that throws while an exception unwinds would end the program, so every
        // error is swallowed.
        try {
            if (m_query.Filtered())
                m_query.setFiltered(false);
            m_query.setFilterText(std::string());
        } catch (...) {
            // The error that brought us here is the one the user needs to see.
        }
    }

private:
    Query &m_query;
};

std::string filteredCaption(Query &query, const std::string &filter)
{
    // Filtering goes off before the text changes and on again afterwards, so the new filter takes
    // effect; CaptionInForm is then read from the filtered rows.
    query.setFiltered(false);
    query.setFilterText(filter);
    query.setFiltered(true);
    return query.fieldText("CaptionInForm");
}

// Ends the block however Verification leaves: a block left open by an error keeps the lines
// given so far as far as the sink takes them.
class OpenBlock
{
public:
    OpenBlock(ReportSink &sink, bool first)
        : m_sink(sink)
    {
        // The block starts when this object is made; first starts the file afresh.
        m_sink.beginBlock(first);
    }
    OpenBlock(const OpenBlock &) = delete;
    OpenBlock &operator=(const OpenBlock &) = delete;
    ~OpenBlock()
    {
        if (m_open)
            m_sink.abandonBlock();
    }
    void writeLine(std::string_view line) { m_sink.writeLine(line); }
    void end()
    {
        // m_open is cleared before endBlock, so an error thrown by endBlock does not also abandon
        // the block in the destructor.
        m_open = false;
        m_sink.endBlock();
    }

private:
    ReportSink &m_sink;
    bool m_open = true;
};

} // namespace

FormChecker::FormChecker(std::unique_ptr<WorkbookSource> source, std::filesystem::path reportPath)
    : m_source(std::move(source))
    , m_reportPath(std::move(reportPath))
    , m_clock(platform::localNow)
{
    // The source gets the default settings at once, so it agrees with the checker before any
    // setRegionalSettings call.
    m_source->setRegionalSettings(m_settings);
}

FormChecker::~FormChecker() = default;

void FormChecker::setRegionalSettings(const RegionalSettings &settings)
{
    m_settings = settings;
    m_source->setRegionalSettings(settings);
}

void FormChecker::beginRun(const std::vector<std::filesystem::path> &workbookPaths)
{
    // Drops the lock and identities of any earlier run, so runs never overlap.
    endRun();
    m_inRun = true;
    for (const std::filesystem::path &path : workbookPaths) {
        // A path with no identity now (missing, no access) is left out of the guard.
        if (const auto identity = platform::fileIdentity(path))
            m_runWorkbooks.push_back(*identity);
    }
}

void FormChecker::endRun()
{
    m_inRun = false;
    m_runWorkbooks.clear();
    m_reportLock.release();
}

bool FormChecker::ConnectToForm(const std::filesystem::path &path)
{
    try {
        // If any step throws, all three texts are cleared together, so the state never keeps a
        // partial location.
        FormLocation location =
                locateForm(platform::pathText(path), nativePathStyle(), platform::shortFolder);
        m_state.FormFileName = std::move(location.fileName);
        m_state.FormShortDir = std::move(location.shortDir);
        m_state.FormConnectString = std::move(location.connectString);
        Connection &connection = m_source->FormConnection();
        // An open connection is closed first, because its connection string is changed next.
        if (connection.Connected())
            connection.close();
        connection.setConnectionString(m_state.FormConnectString);
        connection.open();
        return connection.Connected();
    } catch (...) {
        m_state.FormConnectString.clear();
        m_state.FormFileName.clear();
        m_state.FormShortDir.clear();
        return false;
    }
}

bool FormChecker::Form_ID_Check(const std::string &code)
{
    // "#" + code + "#" found in the list, and the code one whole entry of it: a text that
    // holds "#" itself ("0606024#0606021") spans two entries and is no form code.
    return !code.empty() && code.find('#') == std::string::npos
           && acceptedFormCodes.find('#' + code + '#') != std::string_view::npos;
}

std::string FormChecker::identifyForm()
{
    Query &query = m_source->qwData();
    query.replaceStatement(identificationStatement);
    query.open();
    const std::string code = query.value("Val").toText();
    // On a match the first field's text is returned; any other value, empty included, gives "0".
    if (Form_ID_Check(code))
        return query.fieldText(0);
    return "0";
}

void FormChecker::writeCheckedBlock(bool first, std::span<const std::string_view> lines,
                                    bool complete)
{
    std::unique_ptr<ReportFileSink> fileSink;
    // Only inside a run is the held lock passed; outside one, each block's sink locks the report
    // for itself alone.
    if (!m_sink)
        fileSink = std::make_unique<ReportFileSink>(m_reportPath, m_inRun ? &m_reportLock : nullptr,
                                                    m_runWorkbooks);
    OpenBlock file(m_sink ? *m_sink : *fileSink, first);
    for (const std::string_view line : lines)
        file.writeLine(line);
    // When complete is false, OpenBlock's destructor abandons the block after these lines.
    if (complete)
        file.end();
}

ReportBlock FormChecker::Verification(bool first, const std::string &code)
{
    ReportBlock block;
    block.path = platform::pathText(m_state.FormPath);
    block.code = code;

    std::unique_ptr<ReportFileSink> fileSink;
    if (!m_sink)
        fileSink = std::make_unique<ReportFileSink>(m_reportPath, m_inRun ? &m_reportLock : nullptr,
                                                    m_runWorkbooks);
    OpenBlock file(m_sink ? *m_sink : *fileSink, first);
    // The clock is read only after the block has begun, so a failing open is reported before any
    // time is taken.
    const LocalDateTime started = m_clock();
    block.date = m_settings.formatDate(started.date);
    block.startTime = m_settings.formatTime(started.time);
    file.writeLine(block.fileLine());
    file.writeLine(block.dateLine());

    if (isRecognisedCode(code)) {
        block.recognised = true;
        Query &query = m_source->qwData();
        query.replaceStatement(captionStatement);
        query.open();
        if (!query.isEmpty()) {
            // The guard turns filtering off even when a caption read throws; on success the two
            // lines after the captions have already done so.
            FilterOffGuard guard(query);
            block.hasCaptions = true;
            block.formNameCaption = filteredCaption(query, formNameFilter);
            file.writeLine(block.formNameCaption);
            block.nameCaption = filteredCaption(query, nameFilter);
            file.writeLine(block.nameCaption);
            query.setFiltered(false);
            query.setFilterText(std::string());
        }

        query.replaceStatement(failedChecksStatement);
        query.open();
        // An empty result gives the single no-errors line in place of check names.
        if (query.isEmpty()) {
            file.writeLine(ReportBlock::noErrorsLine());
        } else {
            for (; !query.eof(); query.next()) {
                FailedCheck check;
                // The four position fields are read only when they are kept; the name is always
                // read, because the report always gets it.
                if (m_record == FailedCheckRecord::NamesAndPositions) {
                    check.idForm = query.fieldText("ID_Form");
                    check.idSection = query.fieldText("ID_Section");
                    check.idRule = query.fieldText("ID_Rule");
                    check.idCheck = query.fieldText("ID_Check");
                }
                check.name = query.fieldText("Name");
                file.writeLine(check.name);
                // The count grows for every failed check, whatever m_record keeps.
                ++block.failedCheckCount;
                if (m_record != FailedCheckRecord::CountOnly)
                    block.failedChecks.push_back(std::move(check));
            }
        }
        query.close();
        // The query is closed and its statement cleared, so the next workbook starts from an empty
        // query.
        query.replaceStatement(std::string());
    } else {
        for (const std::string &line : ReportBlock::notRecognisedLines())
            file.writeLine(line);
    }

    block.finishTime = m_settings.formatTime(m_clock().time);
    file.writeLine(block.closingLine());
    // Three empty lines separate this block from the next one.
    for (int i = 0; i < 3; ++i)
        file.writeLine({});
    file.end();
    return block;
}

} // namespace zort
