#pragma once

// The handlers' fakes for the Qt window's tests, with the conversions those tests compare in.

#include "MainWindow.h"
#include "QtText.h"
#include "WindowFakes.h"

#include <QString>
#include <QStringList>

namespace zort::test {

inline Paths toPaths(const QStringList &names)
{
    Paths paths;
    for (const QString &name : names)
        paths.push_back(qt::path(name));
    return paths;
}

inline QStringList toNames(const Paths &paths)
{
    QStringList names;
    for (const std::filesystem::path &path : paths)
        names.append(qt::pathText(path));
    return names;
}

inline QString qtext(const std::string &text)
{
    return qt::text(text);
}

} // namespace zort::test
