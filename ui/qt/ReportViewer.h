#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace zort {

// The finished report in a window of our own, for a desktop that has no application to show
// it: the text read-only, the file's path as the title, a button to close it.
class ReportViewer : public QWidget
{
    Q_OBJECT
public:
    explicit ReportViewer(QWidget *owner);

    // Reads the report (Windows-1251) afresh and shows it. Throws ReportIoError with the
    // reason when the file cannot be read.
    void showReport(const QString &path);

    QString text() const;
    QPushButton *closeButton() const { return m_close; }

    // A report as the window shows it: decoded from Windows-1251, lines ended by line feeds.
    static QString decode(const QByteArray &report);

private:
    void placeFor(const QString &text);

    QPlainTextEdit *m_text;
    QPushButton *m_close;
};

} // namespace zort
