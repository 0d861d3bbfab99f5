/*
 * Runs an OpenFileDialog and turns its choice into absolute paths with native separators. It
 * remembers the first file and the filter as the starting point of the next call.
 */
#include "QtFileChooser.h"

#include "OpenFileDialog.h"
#include "QtText.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace zort {

QtFileChooser::QtFileChooser()
    : m_lastFilter(OpenFileDialog::nameFilterList().front())
{ }

std::vector<std::filesystem::path> QtFileChooser::choose()
{
    OpenFileDialog dialog(QApplication::activeWindow());
    dialog.selectNameFilter(m_lastFilter);
    if (!m_lastFileName.isEmpty())
        dialog.selectFile(m_lastFileName);
    // Cancel, or a choice with no files, returns empty and keeps the remembered file and filter.
    if (dialog.exec() != QDialog::Accepted)
        return {};

    QStringList files;
    const QStringList selected = dialog.chosenFiles();
    for (const QString &file : selected)
        files.append(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    if (files.isEmpty())
        return {};
    m_lastFileName = files.front();
    // fullFilter maps a shown filter name back to a full entry from nameFilterList.
    m_lastFilter = OpenFileDialog::fullFilter(dialog.selectedNameFilter());
    std::vector<std::filesystem::path> paths;
    paths.reserve(size_t(files.size()));
    for (const QString &file : files)
        paths.push_back(qt::path(file));
    return paths;
}

} // namespace zort
