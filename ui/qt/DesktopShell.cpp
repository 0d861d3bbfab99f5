#include "DesktopShell.h"

#include "QtText.h"

#include <QObject>
#include <QtGlobal>

#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <QApplication>
#include <QWidget>

#include <string>
#include <windows.h>
// shellapi.h builds on the declarations of windows.h.
#include <shellapi.h>
#else
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#endif

namespace zort {

DesktopShell::DesktopShell()
    : m_openers(std::make_unique<QObject>())
{ }

#ifdef Q_OS_WIN

DesktopShell::~DesktopShell() = default;

void DesktopShell::open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened)
{
    QWidget *owner = QApplication::activeWindow();
    const HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->winId()) : nullptr;
    const std::wstring file = path.native();
    const HINSTANCE result = ShellExecuteW(ownerWindow, L"open", file.c_str(), nullptr, nullptr,
                                           mode == ShowMode::Restore ? SW_RESTORE : SW_SHOWNORMAL);
    // Values up to 32 are errors: no association, file not found, out of memory...
    if (reinterpret_cast<INT_PTR>(result) <= 32 && notOpened)
        notOpened();
}

#else

DesktopShell::~DesktopShell()
{
    // An opener still running waits for the application it started (a desktop without its own
    // launcher). Stopping it leaves that application open; its answer is no longer wanted.
    const auto openers = m_openers->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *opener : openers) {
        opener->disconnect();
        opener->kill();
        opener->waitForFinished(1000);
    }
}

void DesktopShell::open(const std::filesystem::path &file, ShowMode, NotOpened notOpened)
{
    const QString path = qt::pathText(file);
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        // Qt's own launcher tells only whether it found something to start.
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)) && notOpened)
            notOpened();
        return;
    }
    // xdg-open exits with a non-zero status when no application takes the file or the one it
    // started failed; that is the only way to learn it.
    auto *opener = new QProcess(m_openers.get());
    opener->setProgram(xdgOpen);
    opener->setArguments({path});
    // Its messages and those of the application go where ours go; an application left running
    // after us must not write into a pipe nobody reads.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    auto failed = std::make_shared<NotOpened>(std::move(notOpened));
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, failed](int exitCode, QProcess::ExitStatus status) {
                         opener->deleteLater();
                         if ((status != QProcess::NormalExit || exitCode != 0) && *failed)
                             std::exchange(*failed, nullptr)();
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         opener->deleteLater();
                         if (*failed)
                             std::exchange(*failed, nullptr)();
                     });
    opener->start();
}

#endif

} // namespace zort
