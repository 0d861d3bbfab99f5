#pragma once

#include "MainWindowServices.h"
#include "MainWindowView.h"
#include "un_Main.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace zort {

class CheckListBox;
class DocumentListModel;
class ReportViewer;

// `frmMain` on a Qt desktop: the controls laid out as the window is drawn, each click handed to
// the handler of TfrmMain with its name. The behaviour is all TfrmMain's.
class MainWindow : public QWidget, private MainWindowView
{
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget *parent = nullptr);
    ~MainWindow() override;

    QPushButton *btnQuit = nullptr;
    QPushButton *btnVerificationData = nullptr;
    QPushButton *btnChoiceFile = nullptr;
    CheckListBox *CheckListBox1 = nullptr;
    QPushButton *btnFillForm = nullptr;
    QPushButton *btnCheckAll = nullptr;
    QPushButton *btnUncheckAll = nullptr;
    QPushButton *btnInvertCheck = nullptr;
    QPushButton *btnCleanList = nullptr;
    QPushButton *btnHelp = nullptr;

    TfrmMain &form() { return *m_form; }
    DocumentList &documents() { return m_form->documents(); }
    DocumentListModel &documentModel() { return *m_model; }
    // The report's own window, once the desktop could not show a report; null before.
    ReportViewer *reportViewer() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void requestClose() override;
    void showReportItself(const std::filesystem::path &report) override;
    void buildLayout();
    void connectHandlers();

    std::unique_ptr<TfrmMain> m_form;
    DocumentListModel *m_model = nullptr;
    bool m_centred = false;
    QPointer<ReportViewer> m_reportViewer;
};

} // namespace zort
