#pragma once

#include "CheckRun.h"

#include <QStringList>

#include <vector>

namespace zort::cli {

// The run's entries for the command line's paths, each ticked and made absolute, in the order
// given. A folder stands for its ".xls" and ".xlt" files (extension in any case, hidden files
// left out), in name order; anything else, a missing path included, is one entry as it stands.
// Names are taken as the system has them, bytes that are not UTF-8 included
// (platform::pathFromNative), so no form is skipped or renamed.
std::vector<DocumentEntry> entriesFor(const QStringList &paths);

// The path made absolute against the working folder and cleaned of "." and "..", as text only:
// links are not followed, so it names what the user named.
QString absolutePath(const QString &path);

} // namespace zort::cli
