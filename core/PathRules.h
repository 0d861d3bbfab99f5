#pragma once

#include <functional>
#include <string>

namespace zort {

// Which characters separate the parts of a path: on Windows "\" and the drive's ":", elsewhere
// "/" alone.
enum class PathStyle { Windows, Posix };

// The style of the platform we run on.
PathStyle nativePathStyle();

// The separator put between a folder and a file name.
char folderSeparator(PathStyle style);

// Paths here are texts (platform::pathText), worked on byte by byte: every separator is ASCII.

// Everything after the last separator; the whole path when it has none.
std::string filePart(const std::string &path, PathStyle style);

// The path up to and including its last separator, where a final folder separator is dropped
// again unless it is the path's first character or follows ":" or another separator; empty
// when the path has no separator. C:\Forms\a.xls -> C:\Forms, C:\a.xls -> C:\, C:a.xls -> C:,
// \a.xls -> \; /home/a.xls -> /home, /a.xls -> /.
std::string folderPart(const std::string &path, PathStyle style);

// "DSN=DataVELT;DBQ=<folder><separator><file>;DefaultDir=<folder>;". A value that holds ";" or
// starts with "{" is written in braces with "}" doubled, as ODBC connection strings quote;
// ordinary paths are written as they are.
std::string formConnectString(const std::string &shortFolder, const std::string &fileName,
                              PathStyle style);

// The three texts a workbook's connection is built from, in the order they are made: the file
// part, the short form of the folder part, and the connection string over both.
struct FormLocation
{
    std::string fileName;
    std::string shortDir;
    std::string connectString;
};

using ShortFolderFunction = std::function<std::string(const std::string &folder)>;

FormLocation locateForm(const std::string &path, PathStyle style,
                        const ShortFolderFunction &shortFolder);

} // namespace zort
