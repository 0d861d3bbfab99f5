/*
 * Puts a TfrmMain behind a Win32 main window. The form is built with services made for the
 * window's handle, its document list is shown in the window's check list, and each control's event
 * is bound to the matching form handler. Teardown undoes these steps in reverse order.
 */
#include "FormWindow.h"

namespace zort::win32 {

FormWindow::FormWindow(HINSTANCE instance, const ServicesFor &services)
    : m_window(instance)
{
    // The window is constructed first, since the form keeps references to it and to its check
    // list.
    m_form =
            std::make_unique<TfrmMain>(services(m_window.handle()), m_window, m_window.checkList());
    m_window.checkList().show(m_form->documents());

    // Each handler holds a plain pointer to the form; the destructor removes them before the form
    // is destroyed.
    TfrmMain *form = m_form.get();
    WindowHandlers handlers;
    handlers.btnFillFormClick = [form] { form->btnFillFormClick(); };
    handlers.btnChoiceFileClick = [form] { form->btnChoiceFileClick(); };
    handlers.btnVerificationDataClick = [form] { form->btnVerificationDataClick(); };
    handlers.btnQuitClick = [form] { form->btnQuitClick(); };
    handlers.btnCheckAllClick = [form] { form->btnCheckAllClick(); };
    handlers.btnUncheckAllClick = [form] { form->btnUncheckAllClick(); };
    handlers.btnInvertCheckClick = [form] { form->btnInvertCheckClick(); };
    handlers.btnCleanListClick = [form] { form->btnCleanListClick(); };
    handlers.btnHelpClick = [form] { form->btnHelpClick(); };
    handlers.CheckListBox1DblClick = [form] { form->CheckListBox1DblClick(); };
    handlers.FormClose = [form] { return form->FormClose(); };
    handlers.endSession = [form] { form->endSession(); };
    handlers.regionalSettingsChanged = [form] { form->applyRegionalSettings(); };
    // The dropped names arrive by value and are passed on as a reference.
    handlers.filesDropped = [form](std::vector<std::filesystem::path> files) {
        form->appendDroppedFiles(files);
    };
    m_window.setHandlers(std::move(handlers));
}

FormWindow::~FormWindow()
{
    // The window may still send messages while it goes: none reaches the form after it.
    m_window.setHandlers({});
    // The document list belongs to the form, so the check list lets go of it before the form is
    // destroyed.
    m_window.checkList().stopShowing();
    m_form.reset();
}

} // namespace zort::win32
