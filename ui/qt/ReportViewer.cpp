/*
 * A top-level window that reads a report file, decodes it from code page 1251 and shows it
 * read-only in a fixed-pitch, unwrapped text box with a Close button. showReport reads the file
 * and sets the title and text. Only when the window is not yet visible does it size and place it
 * with placeFor. Close, Escape and closing the window all delete it.
 */
#include "ReportViewer.h"

#include "QtText.h"
#include "UiTexts.h"
#include "xls/CodePage.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace zort {

ReportViewer::ReportViewer(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , m_text(new QPlainTextEdit(this))
    , m_close(new QPushButton(qt::text(ui_text::closeButton()), this))
{
    setObjectName(QStringLiteral("ReportViewer"));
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
}

void ReportViewer::showReport(const QString &path)
{
    QFile file(path);
    // A failed open and a failed read both throw std::runtime_error with the path and Qt's reason,
    // before the window's title or text changes.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
                ui_text::reportNotRead(qt::utf8(path), qt::utf8(file.errorString())));
    const QByteArray report = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
                ui_text::reportNotRead(qt::utf8(path), qt::utf8(file.errorString())));
    setWindowTitle(QDir::toNativeSeparators(path));
    const QString text = decode(report);
    m_text->setPlainText(text);
    // A window that is already open keeps its size and place when a new report replaces its text.
    if (!isVisible())
        placeFor(text);
    show();
    raise();
    activateWindow();
    m_close->setFocus();
}

void ReportViewer::placeFor(const QString &text)
{
    // As wide as the longest line, within the screen, so that a report reads without scrolling
    // sideways; over the main window, which the user was looking at.
    const QFontMetrics metrics(m_text->font());
    int longest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        longest = std::max(longest, metrics.horizontalAdvance(line));
    const QRect screen =
            this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const int chrome = 80; // frame, margins, the vertical scroll bar
    // Width is the longest line plus 80, at least 560 and at most nine tenths of the screen; for
    // example, a 700-pixel line on a 1920-wide screen gives 780.
    const int width = std::clamp(longest + chrome, 560, std::max(560, screen.width() * 9 / 10));
    // Height is six tenths of the screen and at least 320; for example, 1040 available pixels give
    // 624.
    const int height = std::clamp(screen.height() * 6 / 10, 320, std::max(320, screen.height()));
    resize(width, height);
    QRect frame(QPoint(), size());
    // Centred over the owner window, or over the screen when there is none, then pushed back so
    // the left and top edges stay within the available area.
    frame.moveCenter(parentWidget() ? parentWidget()->frameGeometry().center() : screen.center());
    frame.moveLeft(std::clamp(frame.left(), screen.left(),
                              std::max(screen.left(), screen.right() - width)));
    frame.moveTop(std::clamp(frame.top(), screen.top(),
                             std::max(screen.top(), screen.bottom() - height)));
    move(frame.topLeft());
}

QString ReportViewer::text() const
{
    return m_text->toPlainText();
}

QString ReportViewer::decode(const QByteArray &report)
{
    // Decoded to UTF-8 first; each CR LF pair then becomes one line feed.
    const std::string utf8 =
            xls::decodeCodePage(1251, std::string_view(report.constData(), report.size()));
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace zort
