#include "EntryList.h"

#include "Platform.h"

#include <QDir>

#include <algorithm>

namespace zort::cli {

namespace {

bool isFormWorkbook(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView suffix = QStringView(name).mid(dot + 1);
    return suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0
           || suffix.compare(QLatin1String("xlt"), Qt::CaseInsensitive) == 0;
}

// Name order regardless of case; names that differ in case alone keep a fixed order.
bool nameOrder(const QString &a, const QString &b)
{
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

} // namespace

QString absolutePath(const QString &path)
{
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path);
    return QDir::cleanPath(platform::currentFolder() + u'/' + path);
}

std::vector<DocumentEntry> entriesFor(const QStringList &paths)
{
    std::vector<DocumentEntry> entries;
    for (const QString &path : paths) {
        if (!platform::isFolder(path)) {
            entries.push_back({absolutePath(path), true});
            continue;
        }
        QStringList names = platform::filesInFolder(path);
        std::sort(names.begin(), names.end(), nameOrder);
        const QString folder = absolutePath(path);
        for (const QString &name : names) {
            if (isFormWorkbook(name))
                entries.push_back({QDir::cleanPath(folder + u'/' + name), true});
        }
    }
    return entries;
}

} // namespace zort::cli
