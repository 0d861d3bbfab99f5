/*
 * Turns a FormatError thrown inside the reader into the sentence a user reads, naming the
 * workbook's path once and adding a lead-in chosen by the error kind; allocation failures are
 * worded the same way as Unreadable.
 */
#include "ReaderErrors.h"

namespace zort::xls {

namespace {

// " \"path\"" to follow a noun, or nothing for a workbook without a file.
std::string named(const std::string &path)
{
    // With path a.xls, "Книга" + named gives Книга "a.xls"; an empty path gives plain Книга.
    return path.empty() ? std::string() : " \"" + path + "\"";
}

} // namespace

FormatError describedError(const FormatError &error, const std::string &path)
{
    const std::string detail = error.what();
    switch (error.kind()) {
    case ErrorKind::FileNotFound:
    case ErrorKind::Unreadable:
    case ErrorKind::NameNotFound:
        return error; // whole sentences already, naming the file where there is one
    case ErrorKind::NotATable:
        // The reason is already a full sentence, so the path goes after it in parentheses, and
        // only when there is one.
        if (path.empty())
            return error;
        return {error.kind(), detail + " (книга" + named(path) + ")"};
    case ErrorKind::NotAWorkbook:
        return {error.kind(), "Файл" + named(path) + " не является книгой Excel: " + detail};
    case ErrorKind::UnsupportedVersion:
        return {error.kind(),
                "Книга" + named(path) + " записана в неподдерживаемом формате: " + detail};
    case ErrorKind::PasswordProtected:
        // The detail is added in parentheses only when it is non-empty.
        return {error.kind(), "Книга" + named(path) + " защищена паролем"
                                      + (detail.empty() ? std::string() : " (" + detail + ")")};
    case ErrorKind::Corrupt:
        return {error.kind(), "Книга" + named(path) + " повреждена: " + detail};
    }
    // Reached only for a value outside the enumerators, which is returned unchanged.
    return error;
}

FormatError outOfMemoryError(const std::string &path)
{
    return {ErrorKind::Unreadable, "Не хватает памяти, чтобы прочитать книгу" + named(path)};
}

} // namespace zort::xls
