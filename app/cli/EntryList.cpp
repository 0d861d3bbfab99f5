/*
 * Turns the command line's paths into the run's ticked, absolute entries, expanding each folder
 * into its workbook files. Those files are sorted by a case-insensitive order: code points are
 * compared after folding capitals with folded, and nameOrder breaks ties by bytes so the sort is
 * total. absoluteIn holds the text-only cleaning shared by absolutePath and entriesFor.
 */
#include "EntryList.h"

#include "Platform.h"
#include "Utf8Text.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zort::cli {

namespace {

bool isFormWorkbook(std::string_view name)
{
    // The suffix after the last dot, with ASCII letters lowered. "A.XLS" matches, while
    // "x.xls.bak" and a name with no dot do not.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string suffix(name.substr(dot + 1));
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return suffix == "xls" || suffix == "xlt";
}

// The small letter of a capital; any other character as it is.
char32_t folded(char32_t c)
{
    // Ranges whose small letters lie 0x20 above; for example, 'Q' (0x51) becomes 0x71.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    // Capital and small letters in pairs, the capital first.
    const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)
                             || (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)
                             || (c >= 0x4D0 && c <= 0x4FF);
    const bool oddCapital =
            (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E) || (c >= 0x4C1 && c <= 0x4CE);
    // In pair ranges the capital is the even (or odd) member and its small letter follows it. For
    // example, 0x100 becomes 0x101, while 0x101 is left as it is.
    if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1))
        return c + 1;
    if (c == 0x178)
        return 0xFF;
    if (c == 0x4C0)
        return 0x4CF;
    return c;
}

int compareFolded(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const Utf8Step x = utf8StepAt(a, i);
        const Utf8Step y = utf8StepAt(b, j);
        const char32_t fx = folded(x.codePoint);
        const char32_t fy = folded(y.codePoint);
        if (fx != fy)
            return fx < fy ? -1 : 1;
        i += x.length;
        j += y.length;
    }
    // When one name is a folded prefix of the other, the shorter sorts first.
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

} // namespace

bool nameOrder(std::string_view a, std::string_view b)
{
    const int order = compareFolded(a, b);
    // Names equal after folding fall back to byte order, so "A.xls" comes before "a.xls".
    return order != 0 ? order < 0 : a < b;
}

namespace {

std::filesystem::path absoluteIn(const std::filesystem::path &path,
                                 const std::filesystem::path &current)
{
    // Text only: "docs/../a.xls" becomes ".../a.xls" without touching the disk.
    std::filesystem::path whole = (path.is_absolute() ? path : current / path).lexically_normal();
    // "folder/" names the folder itself.
    if (!whole.has_filename() && whole.has_relative_path())
        whole = whole.parent_path();
    return whole;
}

} // namespace

std::filesystem::path absolutePath(const std::filesystem::path &path)
{
    return absoluteIn(path,
                      path.is_absolute() ? std::filesystem::path() : platform::currentFolder());
}

std::vector<DocumentEntry> entriesFor(const std::vector<std::filesystem::path> &paths)
{
    std::vector<DocumentEntry> entries;
    entries.reserve(paths.size());
    // The working folder is asked once: it does not change while the list is made.
    std::optional<std::filesystem::path> current;
    const auto absolute = [&current](const std::filesystem::path &path) {
        // The working folder is fetched only when a relative path first appears.
        if (!path.is_absolute() && !current)
            current = platform::currentFolder();
        return absoluteIn(path, path.is_absolute() ? std::filesystem::path() : *current);
    };
    for (const std::filesystem::path &path : paths) {
        // A missing path or plain file is kept as given, so the run itself reports it.
        if (!platform::isFolder(path)) {
            entries.push_back({absolute(path), true});
            continue;
        }
        std::vector<std::string> names;
        for (const std::filesystem::path &file : platform::filesInFolder(path)) {
            std::string name = platform::pathText(file.filename());
            if (isFormWorkbook(name))
                names.push_back(std::move(name));
        }
        std::sort(names.begin(), names.end(), nameOrder);
        const std::filesystem::path folder = absolute(path);
        for (const std::string &name : names)
            entries.push_back({folder / platform::pathFromText(name), true});
    }
    return entries;
}

} // namespace zort::cli
