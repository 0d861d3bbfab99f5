/*
 * Builds the fixed-size main window and passes every user action to the TfrmMain form. The
 * constructor lays out the controls first. It then creates the form with this window as its view
 * and the list as its list, puts the form's documents behind a model for the list, and connects
 * the signals last. Closing, locale changes and session commits are also forwarded to the form,
 * and reports the desktop cannot show open in a ReportViewer made on first use.
 */
#include "MainWindow.h"

#include "CheckListBox.h"
#include "DocumentListModel.h"
#include "EnterPressesButton.h"
#include "Images.h"
#include "QtText.h"
#include "ReportViewer.h"
#include "UiTexts.h"
#include "WindowFrame.h"

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>

namespace zort {

namespace {

// All geometry below fits inside these 662 × 187 pixels: the list ends at 160 + 447 = 607, so the
// 38-wide button column starting at 616 ends at 654.
const QSize clientSize(662, 187);
const QSize buttonImageSize(24, 24);

QPushButton *makeButton(QWidget *parent, const QString &objectName, const QRect &geometry,
                        const QString &image)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(geometry);
    button->setIcon(buttonImage(image));
    button->setIconSize(buttonImageSize);
    // The window has neither a default nor a cancel button; Enter presses the focused button.
    button->setAutoDefault(false);
    button->setDefault(false);
    pressOnEnter(button);
    return button;
}

} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget *parent)
    : QWidget(parent, mainWindowFlags())
{
    setObjectName(QStringLiteral("frmMain"));
    buildLayout();
    // The form asks the list to take several highlights as it is created, so the list exists
    // first; the list shows the form's entries from then on.
    MainWindowView &view = *this;
    m_form = std::make_unique<TfrmMain>(std::move(services), view, *CheckListBox1);
    m_model = new DocumentListModel(m_form->documents(), this);
    CheckListBox1->setModel(m_model);
    // Connected last because the lambdas capture the form's raw pointer, which exists only once
    // the form is built.
    connectHandlers();

    // Without a GUI application the cast gives null and no session hook is connected; otherwise a
    // session manager's save request ends the form's session.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager &) { m_form->endSession(); });
    }
}

MainWindow::~MainWindow()
{
    // The list view goes with the widgets; the model stops following the list first.
    if (CheckListBox1)
        CheckListBox1->setModel(nullptr);
    // Deleted here because QObject children die in the base destructor, after m_form and its
    // documents are already gone.
    delete m_model;
    m_model = nullptr;
}

void MainWindow::buildLayout()
{
    setWindowTitle(qt::text(ui_text::windowCaption()));
    setFixedSize(clientSize);

    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    setFont(font);
    QPalette face = palette();
    // The window paints the button colour as its background, which gives it the grey face of a
    // dialog.
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    btnFillForm = makeButton(this, QStringLiteral("btnFillForm"), QRect(8, 8, 145, 33),
                             QStringLiteral("fill_form"));
    btnFillForm->setText(qt::text(ui_text::fillFormCaption()));
    btnChoiceFile = makeButton(this, QStringLiteral("btnChoiceFile"), QRect(8, 48, 145, 33),
                               QStringLiteral("choice_file"));
    btnChoiceFile->setText(qt::text(ui_text::choiceFileCaption()));
    btnVerificationData = makeButton(this, QStringLiteral("btnVerificationData"),
                                     QRect(8, 88, 145, 33), QStringLiteral("verification"));
    btnVerificationData->setText(qt::text(ui_text::verificationCaption()));
    btnQuit = makeButton(this, QStringLiteral("btnQuit"), QRect(8, 128, 145, 33),
                         QStringLiteral("quit"));
    btnQuit->setText(qt::text(ui_text::quitCaption()));

    CheckListBox1 = new CheckListBox(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setGeometry(160, 9, 447, 169);
    CheckListBox1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);

    btnCheckAll = makeButton(this, QStringLiteral("btnCheckAll"), QRect(616, 8, 38, 33),
                             QStringLiteral("check_all"));
    btnCheckAll->setToolTip(qt::text(ui_text::checkAllTip()));
    btnUncheckAll = makeButton(this, QStringLiteral("btnUncheckAll"), QRect(616, 41, 38, 36),
                               QStringLiteral("uncheck_all"));
    btnUncheckAll->setToolTip(qt::text(ui_text::uncheckAllTip()));
    btnInvertCheck = makeButton(this, QStringLiteral("btnInvertCheck"), QRect(616, 77, 38, 33),
                                QStringLiteral("invert_check"));
    btnInvertCheck->setToolTip(qt::text(ui_text::invertCheckTip()));
    btnCleanList = makeButton(this, QStringLiteral("btnCleanList"), QRect(616, 111, 38, 33),
                              QStringLiteral("clean_list"));
    btnCleanList->setToolTip(qt::text(ui_text::cleanListTip()));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QRect(616, 144, 38, 33),
                         QStringLiteral("help"));
    btnHelp->setToolTip(qt::text(ui_text::helpTip()));

    // Tab runs down the left buttons, into the list, then down the right column; StrongFocus lets
    // each control take focus both by Tab and by click.
    const QList<QWidget *> tabOrder {
            btnFillForm, btnChoiceFile, btnVerificationData, btnQuit,      CheckListBox1,
            btnCheckAll, btnUncheckAll, btnInvertCheck,      btnCleanList, btnHelp};
    for (QWidget *control : tabOrder)
        control->setFocusPolicy(Qt::StrongFocus);
    // Chains each control to the next one: nine setTabOrder calls for ten controls.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void MainWindow::connectHandlers()
{
    TfrmMain *form = m_form.get();
    connect(btnFillForm, &QPushButton::clicked, this, [form] { form->btnFillFormClick(); });
    connect(btnChoiceFile, &QPushButton::clicked, this, [form] { form->btnChoiceFileClick(); });
    connect(btnVerificationData, &QPushButton::clicked, this,
            [form] { form->btnVerificationDataClick(); });
    connect(btnQuit, &QPushButton::clicked, this, [form] { form->btnQuitClick(); });
    connect(btnCheckAll, &QPushButton::clicked, this, [form] { form->btnCheckAllClick(); });
    connect(btnUncheckAll, &QPushButton::clicked, this, [form] { form->btnUncheckAllClick(); });
    connect(btnInvertCheck, &QPushButton::clicked, this, [form] { form->btnInvertCheckClick(); });
    connect(btnCleanList, &QPushButton::clicked, this, [form] { form->btnCleanListClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [form] { form->btnHelpClick(); });
    connect(CheckListBox1, &CheckListBox::listDoubleClicked, this,
            [form] { form->CheckListBox1DblClick(); });
    // Each dropped name gets native separators before it becomes a path; the whole batch goes to
    // the form at once, in drop order.
    connect(CheckListBox1, &CheckListBox::filesDropped, this, [form](const QStringList &paths) {
        std::vector<std::filesystem::path> files;
        for (const QString &path : paths)
            files.push_back(qt::path(QDir::toNativeSeparators(path)));
        form->appendDroppedFiles(files);
    });
}

void MainWindow::requestClose()
{
    // Goes through close(), so a close the form itself asks for still passes closeEvent and
    // FormClose.
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_form->FormClose())
        event->accept();
    else
        event->ignore();
}

ReportViewer *MainWindow::reportViewer() const
{
    return m_reportViewer;
}

void MainWindow::showReportItself(const std::filesystem::path &report)
{
    // ReportViewer deletes itself on close, after which the QPointer reads null, so the next
    // report builds a new viewer.
    if (!m_reportViewer)
        m_reportViewer = new ReportViewer(this);
    m_reportViewer->showReport(qt::pathText(report));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Centred only on the first show and only while it is a top-level window; later shows keep the
    // position the user chose.
    if (m_centred || !isWindow())
        return;
    m_centred = true;
    if (QScreen *desktop = screen()) {
        QRect frame = frameGeometry();
        // The frame, title bar included, is centred on the whole screen geometry rather than just
        // its available area.
        frame.moveCenter(desktop->geometry().center());
        move(frame.topLeft());
    }
}

void MainWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of system locale makes the form reapply its regional settings.
    if (event->type() == QEvent::LocaleChange)
        m_form->applyRegionalSettings();
}

} // namespace zort
