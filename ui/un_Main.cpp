/*
 * Holds the main window's behaviour. Each command handler runs in guarded() with the prompter,
 * changes the DocumentList held here, and reads highlights and focus back from the list view.
 * Checking and the form connection belong to the checker in the services, and FormConnection and
 * qwData point into its source. Files open through the shell; whenNotOpened turns each failure
 * reaction into a guarded handler that runs only while the form's m_alive token lives. Closing
 * goes through FormClose, which asks the user unless endSession has set m_sessionEnding first.
 */
#include "un_Main.h"

#include "CheckRun.h"
#include "Guarded.h"
#include "Platform.h"
#include "UiTexts.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zort {

namespace {

// Hands the checking run's two requests to the window's message boxes and report opening.
class WindowRunHost : public CheckRunHost
{
public:
    // The run's two requests go to two separate places: messages go to the prompter, and report
    // opening goes to a callback the form supplies.
    WindowRunHost(Prompter &prompter, std::function<void(const std::filesystem::path &)> openReport)
        : m_prompter(prompter)
        , m_openReport(std::move(openReport))
    { }
    void showMessage(const std::string &text) override { m_prompter.showMessage(text); }
    void openReport(const std::filesystem::path &reportPath) override { m_openReport(reportPath); }

private:
    Prompter &m_prompter;
    std::function<void(const std::filesystem::path &)> m_openReport;
};

// Uses the error_code overload so that nothing is thrown; a path whose existence cannot be
// determined counts as missing.
bool fileExists(const std::filesystem::path &path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

// The pointer fields read m_services, which already holds the moved services, not the moved-from
// parameter.
TfrmMain::TfrmMain(MainWindowServices services, MainWindowView &window, DocumentListView &list)
    : m_services(std::move(services))
    , m_window(window)
    , OpenDialog1(m_services.fileChooser.get())
    , FormConnection(&m_services.checker->source().FormConnection())
    , qwData(&m_services.checker->source().qwData())
    , CheckListBox1(&list)
{
    // Both steps run under guarded(), so an error in either is shown and construction still
    // completes.
    applyRegionalSettings();
    FormCreate();
}

TfrmMain::~TfrmMain() = default;

bool TfrmMain::Form_ID_Check(const std::string &code) const
{
    return FormChecker::Form_ID_Check(code);
}

bool TfrmMain::FormClose()
{
    // When the session is ending, no question is asked and the window always closes; an error
    // while closing the connection is only shown.
    if (m_sessionEnding) {
        guarded(*m_services.prompter, [this] { closeOpenConnection(); });
        return true;
    }
    // Stays false if askYesNo fails inside guarded(), so an error keeps the window open.
    bool confirmed = false;
    guarded(*m_services.prompter, [&] {
        confirmed = m_services.prompter->askYesNo(ui_text::quitQuestionCaption(),
                                                  ui_text::quitQuestion());
    });
    if (!confirmed)
        return false;
    // The window goes even when the connection fails to close: the user asked to leave.
    guarded(*m_services.prompter, [this] { closeOpenConnection(); });
    return true;
}

void TfrmMain::btnChoiceFileClick()
{
    guarded(*m_services.prompter, [this] {
        // Yes adds to the entries already there. No empties the list before the dialog opens, so a
        // cancelled dialog still leaves it empty.
        if (m_documents.ListFilled()) {
            const bool add = m_services.prompter->askYesNo(ui_text::addOrReplaceCaption(),
                                                           ui_text::addOrReplaceQuestion());
            if (!add) {
                m_documents.setListFilled(false);
                m_documents.clear();
            }
        }
        // A cancelled or empty choice appends nothing.
        const std::vector<std::filesystem::path> files = OpenDialog1->choose();
        if (files.empty())
            return;
        appendFiles(files);
    });
}

void TfrmMain::btnVerificationDataClick()
{
    guarded(*m_services.prompter, [this] {
        // The host lives only for this run. A report it opens is handed to openReport, which has a
        // fallback of its own.
        WindowRunHost host(*m_services.prompter,
                           [this](const std::filesystem::path &report) { openReport(report); });
        runChecks(*m_services.checker, m_documents.entries(), host);
    });
}

bool TfrmMain::ConnectToForm(const std::filesystem::path &path)
{
    return m_services.checker->ConnectToForm(path);
}

void TfrmMain::btnFillFormClick()
{
    guarded(*m_services.prompter, [this] {
        // Of several chosen files, only the first is opened.
        const std::vector<std::filesystem::path> files = OpenDialog1->choose();
        if (!files.empty())
            openWorkbook(files.front());
    });
}

void TfrmMain::btnQuitClick()
{
    m_window.requestClose();
}

void TfrmMain::CheckListBox1DblClick()
{
    guarded(*m_services.prompter, [this] {
        // The entry with the focus, wherever the list was clicked; an empty list has none.
        const std::optional<int> focus = CheckListBox1->focusRow();
        // The view's row is checked against the model's size before it indexes the document list.
        if (!focus || *focus < 0 || *focus >= m_documents.size())
            return;
        openWorkbook(m_documents.path(*focus));
    });
}

void TfrmMain::Verification(bool first, const std::string &code)
{
    m_services.checker->Verification(first, code);
}

void TfrmMain::btnCheckAllClick()
{
    guarded(*m_services.prompter, [this] { m_documents.setAllTicked(true); });
}

void TfrmMain::btnUncheckAllClick()
{
    guarded(*m_services.prompter, [this] { m_documents.setAllTicked(false); });
}

void TfrmMain::btnInvertCheckClick()
{
    guarded(*m_services.prompter, [this] { m_documents.invertTicks(); });
}

void TfrmMain::btnCleanListClick()
{
    guarded(*m_services.prompter, [this] {
        const std::vector<int> highlighted = CheckListBox1->highlightedRows();
        if (highlighted.empty()) {
            m_services.prompter->tell(ui_text::nothingHighlightedCaption(),
                                      ui_text::nothingHighlighted());
        } else if (m_services.prompter->askYesNo(ui_text::removeCaption(),
                                                 ui_text::removeQuestion())) {
            m_documents.removeEntries(highlighted);
        }
        // Recomputed after either branch: removing all three of three entries gives size 0, so the
        // next file choice asks no add-or-replace question.
        m_documents.setListFilled(m_documents.size() > 0);
    });
}

void TfrmMain::FormCreate()
{
    guarded(*m_services.prompter, [this] { CheckListBox1->allowSeveralHighlights(); });
}

void TfrmMain::btnHelpClick()
{
    guarded(*m_services.prompter, [this] {
        // The manual's name is resolved against the program folder, not the working directory.
        const std::filesystem::path manual =
                m_services.programFolder / platform::pathFromText(ui_text::manualFileName());
        // A manual that is not there gives no message; one that nothing can open does.
        m_services.shell->open(manual, ShowMode::Restore, whenNotOpened([this, manual] {
                                   if (fileExists(manual))
                                       m_services.prompter->warn(
                                               ui_text::fileNotOpened(platform::pathText(manual)));
                               }));
    });
}

Shell::NotOpened TfrmMain::whenNotOpened(std::function<void()> react)
{
    // The desktop may answer after the handler has ended: the reaction is a handler of its own,
    // and none at all once the form is gone.
    return [alive = std::weak_ptr<bool>(m_alive), this, react = std::move(react)] {
        if (alive.lock())
            guarded(*m_services.prompter, react);
    };
}

void TfrmMain::openWorkbook(const std::filesystem::path &path)
{
    m_services.shell->open(path, ShowMode::Normal, whenNotOpened([this, path] {
                               const std::string text = platform::pathText(path);
                               // Distinguishes a workbook that is not there from one that exists
                               // but could not be opened.
                               m_services.prompter->warn(fileExists(path)
                                                                 ? ui_text::fileNotOpened(text)
                                                                 : ui_text::fileNotFound(text));
                           }));
}

void TfrmMain::openReport(const std::filesystem::path &path)
{
    // The run has finished whatever happens next: when the desktop cannot show the report,
    // the window shows it itself rather than leave the user with nothing on screen.
    m_services.shell->open(path, ShowMode::Normal,
                           whenNotOpened([this, path] { m_window.showReportItself(path); }));
}

void TfrmMain::appendDroppedFiles(const std::vector<std::filesystem::path> &paths)
{
    guarded(*m_services.prompter, [&] { appendFiles(paths); });
}

void TfrmMain::endSession()
{
    // Set before the close request, so FormClose sees it and skips the question.
    m_sessionEnding = true;
    m_window.requestClose();
}

void TfrmMain::appendFiles(const std::vector<std::filesystem::path> &paths)
{
    // An empty batch returns early and leaves the filled flag as it was.
    if (paths.empty())
        return;
    m_documents.setListFilled(true);
    m_documents.append(paths);
    // The widest entry's text decides how far the list scrolls sideways.
    int widest = 0;
    // Measures every entry, not only the new ones, so the extent always covers the widest text in
    // the list, plus two pixels.
    for (const DocumentEntry &entry : m_documents.entries())
        widest = std::max(widest, CheckListBox1->textWidth(platform::pathText(entry.path)));
    CheckListBox1->setHorizontalExtent(widest + 2);
}

void TfrmMain::closeOpenConnection()
{
    // Closes only an open connection, so this is harmless when nothing was connected.
    if (FormConnection->Connected())
        FormConnection->close();
}

void TfrmMain::applyRegionalSettings()
{
    // Without a regional-settings source, the checker keeps the settings it has.
    if (!m_services.regionalSettings)
        return;
    guarded(*m_services.prompter,
            [this] { m_services.checker->setRegionalSettings(m_services.regionalSettings()); });
}

} // namespace zort
