#include "PathRules.h"

#include "source/ConnectionString.h"

namespace zort {

namespace {

bool isSeparator(char c, PathStyle style)
{
    if (style == PathStyle::Windows)
        return c == '\\' || c == ':';
    return c == '/';
}

// Byte by byte: a separator is ASCII, and no byte of a longer UTF-8 sequence (nor of a name kept
// as its own bytes) is ASCII, so none is taken for one.
std::ptrdiff_t lastSeparator(const std::string &path, PathStyle style)
{
    for (std::ptrdiff_t i = std::ptrdiff_t(path.size()) - 1; i >= 0; --i) {
        if (isSeparator(path[std::size_t(i)], style))
            return i;
    }
    return -1;
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

char folderSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

std::string filePart(const std::string &path, PathStyle style)
{
    return path.substr(std::size_t(lastSeparator(path, style) + 1));
}

std::string folderPart(const std::string &path, PathStyle style)
{
    const std::ptrdiff_t last = lastSeparator(path, style);
    if (last < 0)
        return {};
    // A drive's ":" always stays; a folder separator stays only where it is the root itself.
    const std::size_t at = std::size_t(last);
    if (path[at] == folderSeparator(style) && at > 0 && !isSeparator(path[at - 1], style))
        return path.substr(0, at);
    return path.substr(0, at + 1);
}

std::string formConnectString(const std::string &shortFolder, const std::string &fileName,
                              PathStyle style)
{
    return ConnectionString::forWorkbook(shortFolder + folderSeparator(style) + fileName,
                                         shortFolder);
}

FormLocation locateForm(const std::string &path, PathStyle style,
                        const ShortFolderFunction &shortFolder)
{
    FormLocation location;
    location.fileName = filePart(path, style);
    location.shortDir = shortFolder(folderPart(path, style));
    location.connectString = formConnectString(location.shortDir, location.fileName, style);
    return location;
}

} // namespace zort
