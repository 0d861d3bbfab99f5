#pragma once

#include "CheckRun.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace zort::cli {

// The run's entries for the command line's paths, each ticked and made absolute, in the order
// given. A folder stands for its ".xls" and ".xlt" files (extension in any case, hidden files
// left out), in name order; anything else, a missing path included, is one entry as it stands.
// Names are taken as the system has them, bytes that are not UTF-8 included, so no form is
// skipped or renamed.
std::vector<DocumentEntry> entriesFor(const std::vector<std::filesystem::path> &paths);

// The path made absolute against the working folder and cleaned of ".", ".." and a trailing
// separator, as text only: links are not followed, so it names what the user named.
std::filesystem::path absolutePath(const std::filesystem::path &path);

// The order of names in a folder: regardless of case (Latin, Greek and Cyrillic letters), and
// names that differ in case alone in a fixed order.
bool nameOrder(std::string_view a, std::string_view b);

} // namespace zort::cli
