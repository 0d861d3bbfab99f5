#pragma once

#include "DocumentList.h"
#include "DocumentListView.h"
#include "MainWindowServices.h"
#include "MainWindowView.h"
#include "Shell.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zort {

// The program's one window, its behaviour written once for every toolkit: the command buttons'
// handlers, the document list and its buttons, the checking run's host and the exit question.
// A toolkit's window is a thin view over it: it shows the controls, hands their clicks to the
// handlers below, and answers the questions of MainWindowView and DocumentListView. Every
// handler runs inside guarded(): whatever error ends it is shown in the default error display
// and the window goes on.
class TfrmMain
{
    // Declared first so that it exists before the fields that point into it.
    MainWindowServices m_services;
    MainWindowView &m_window;
    DocumentList m_documents;

public:
    // The views must outlive the form. Reads the regional settings and runs FormCreate.
    TfrmMain(MainWindowServices services, MainWindowView &window, DocumentListView &list);
    ~TfrmMain();
    TfrmMain(const TfrmMain &) = delete;
    TfrmMain &operator=(const TfrmMain &) = delete;

    FileChooser *OpenDialog1;
    Connection *FormConnection;
    Query *qwData;
    DocumentListView *CheckListBox1;

    DocumentList &documents() { return m_documents; }
    FormChecker &checker() { return *m_services.checker; }

    bool Form_ID_Check(const std::string &code) const;
    // Every attempt to close the window: true when it may close.
    bool FormClose();
    void btnChoiceFileClick();
    void btnVerificationDataClick();
    bool ConnectToForm(const std::filesystem::path &path);
    void btnFillFormClick();
    void btnQuitClick();
    void CheckListBox1DblClick();
    void Verification(bool first, const std::string &code);
    void btnCheckAllClick();
    void btnUncheckAllClick();
    void btnInvertCheckClick();
    void btnCleanListClick();
    void FormCreate();
    void btnHelpClick();

    // Files dropped onto the list join it as if the dialog had returned them.
    void appendDroppedFiles(const std::vector<std::filesystem::path> &paths);
    // The desktop session is ending: the window closes without asking.
    void endSession();
    // The system announced a change of its regional settings: the report follows them.
    void applyRegionalSettings();

private:
    void appendFiles(const std::vector<std::filesystem::path> &paths);
    void closeOpenConnection();
    // The desktop opens files; when it cannot, these say so or show the report themselves.
    Shell::NotOpened whenNotOpened(std::function<void()> react);
    void openWorkbook(const std::filesystem::path &path);
    void openReport(const std::filesystem::path &path);

    bool m_sessionEnding = false;
    // Expires with the form: the desktop's late answers find no form to react in.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace zort
