/*
 * A window of its own that shows a text report from disk. The report is decoded from code page
 * 1251 and shown read-only, in a fixed-pitch font and without wrapping. showReport reads the whole
 * file first and throws a runtime_error with the user's message if opening or reading fails; only
 * after a successful read does it title, fill, show and focus the window.
 */
#include "ReportViewer.h"

#include "UiTexts.h"
#include "xls/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <stdexcept>
#include <string_view>

namespace zort {

ReportViewer::ReportViewer(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_text(new QPlainTextEdit(this))
    , m_close(new QPushButton(ui_text::closeButton(), this))
{
    setObjectName(QStringLiteral("ReportViewer"));
    // The viewer deletes itself once it is closed, so its owner must not keep a pointer to it
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("reportText"));
    m_text->setReadOnly(true);
    // The report's lines of stars and its columns line up only in a fixed-pitch font.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_close->setObjectName(QStringLiteral("btnClose"));
    // Enter on the focused button closes, as it would on Windows; nothing else is a default.
    m_close->setAutoDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    resize(720, 420);
}

void ReportViewer::showReport(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(ui_text::reportNotRead(path, file.errorString()).toStdString());
    const QByteArray report = file.readAll();
    // readAll does not signal a failure by itself; a read error shows only in the file's error
    // state.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(ui_text::reportNotRead(path, file.errorString()).toStdString());
    setWindowTitle(QDir::toNativeSeparators(path));
    m_text->setPlainText(decode(report));
    show();
    raise();
    activateWindow();
    // With the focus on the auto-default Close button, Enter closes the window straight away.
    m_close->setFocus();
}

QString ReportViewer::text() const
{
    return m_text->toPlainText();
}

QString ReportViewer::decode(const QByteArray &report)
{
    const std::string utf8 =
            xls::decodeCodePage(1251, std::string_view(report.constData(), report.size()));
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // Carriage-return and line-feed pairs become single line feeds; a lone carriage return is left
    // as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace zort
