#include "CheckCommand.h"

#include "CheckRun.h"
#include "EntryList.h"
#include "ErrorDisplayText.h"
#include "ExitStatus.h"
#include "FormChecker.h"
#include "JsonReport.h"
#include "Platform.h"
#include "ReportIoError.h"
#include "SqliteWorkbookSource.h"
#include "xls/CodePage.h"

#include <QDir>
#include <QTemporaryDir>

#include <array>
#include <fstream>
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

    void showMessage(const QString &text) override { m_message = text; }
    void openReport(const QString &) override { }
    void blockWritten(const ReportBlock &block) override
    {
        if (!block.recognised || block.failedCheckCount > 0)
            m_allPassed = false;
        if (m_json)
            m_json->write(block);
    }

    const QString &message() const { return m_message; }
    bool allPassed() const { return m_allPassed; }

private:
    JsonReportWriter *m_json;
    QString m_message;
    bool m_allPassed = true;
};

// Windows-1251 byte -> its UTF-8 text.
const std::array<std::string, 256> &utf8OfWindows1251()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> texts;
        for (unsigned b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            texts[b] = xls::decodeCodePage(1251, std::string_view(&byte, 1));
        }
        return texts;
    }();
    return table;
}

// The report file's text for a terminal: UTF-8, each CR LF a plain line feed. Read and written
// a piece at a time: a report of large forms can take gigabytes.
void printForTerminal(const QString &reportPath, std::ostream &out)
{
    std::ifstream in(platform::nativePath(reportPath), std::ios::binary);
    if (!in)
        return;
    const auto &utf8 = utf8OfWindows1251();
    std::string piece(1 << 20, '\0');
    std::string text;
    bool pendingCr = false; // a CR at the end of the previous piece
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        const auto length = std::size_t(in.gcount());
        if (length == 0)
            break;
        text.clear();
        for (std::size_t i = 0; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(piece[i]);
            if (pendingCr) {
                pendingCr = false;
                if (byte != '\n')
                    text += '\r';
            }
            if (byte == '\r')
                pendingCr = true;
            else
                text += utf8[byte];
        }
        out.write(text.data(), std::streamsize(text.size()));
    }
    if (pendingCr)
        out << '\r';
}

} // namespace

int runCheckCommand(const std::vector<DocumentEntry> &entries, const CheckOptions &options,
                    std::ostream &out, std::ostream &err)
{
    const bool printReport = options.reportFile.isEmpty() && !options.json;
    QTemporaryDir scratch; // holds the report when no file was asked for
    QString reportPath;
    if (options.reportFile.isEmpty()) {
        if (!scratch.isValid()) {
            err << "zort-check: не удалось создать временную папку для отчёта в «"
                << platform::nativePath(QDir::tempPath()) << "».\n";
            return RunFailed;
        }
        reportPath = scratch.filePath(QStringLiteral("Errors.txt"));
    } else {
        reportPath = absolutePath(options.reportFile);
    }

    FormChecker checker(std::make_unique<SqliteWorkbookSource>(), reportPath);
    checker.setRegionalSettings(RegionalSettings::fromSystem());
    // Only the JSON output shows the failed checks themselves; without it the block keeps
    // their count alone, however many and long they are.
    checker.setFailedCheckRecord(options.json ? FailedCheckRecord::NamesAndPositions
                                              : FailedCheckRecord::CountOnly);
    std::optional<JsonReportWriter> json;
    if (options.json)
        json.emplace(out);
    CommandLineHost host(json ? &*json : nullptr);
    RunOutcome outcome = RunOutcome::NothingTicked;
    std::optional<QString> failure;
    try {
        outcome = runChecks(checker, entries, host);
    } catch (const ReportIoError &e) {
        failure = e.message();
    } catch (const DataSourceError &e) {
        failure = e.message();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }

    // What was written is shown even when the run ended early, as the window leaves it too.
    if (json)
        json->finish();
    else if (printReport)
        printForTerminal(reportPath, out);
    out.flush();

    if (failure) {
        err << errorDisplayText(*failure).toStdString() << '\n';
        return RunFailed;
    }
    if (outcome == RunOutcome::NothingTicked) {
        err << host.message().toStdString() << '\n';
        return RunFailed;
    }
    return host.allPassed() ? AllPassed : ChecksFailed;
}

} // namespace zort::cli
