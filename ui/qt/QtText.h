#pragma once

#include "Platform.h"

#include <QString>

#include <filesystem>
#include <string>

// Where the window's UTF-8 texts and filesystem paths meet Qt's strings.
namespace zort::qt {

inline QString text(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

inline std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A path as the user reads it: its text as the checking core and the report write it (Qt decodes
// file names as UTF-8 too, so a name Qt gave back comes out as it went in).
inline QString pathText(const std::filesystem::path &path)
{
    return text(platform::pathText(path));
}

// The path a name from Qt (a dialog, a dropped file) stands for.
inline std::filesystem::path path(const QString &name)
{
    return platform::pathFromText(name.toStdString());
}

} // namespace zort::qt
