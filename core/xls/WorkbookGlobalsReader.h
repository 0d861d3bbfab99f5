#pragma once

#include "WorkbookGlobals.h"

#include <cstddef>
#include <span>

namespace zort::xls {

// Reads the globals substream at the start of a workbook stream: version, sheets, shared
// strings, cell formats, link tables and defined names. Throws FormatError: NotAWorkbook when
// the stream does not start with a BOF record, UnsupportedVersion for BIFF2-4,
// PasswordProtected at FILEPASS, Corrupt for damaged records.
// The returned object points into `stream`, which must outlive it.
// With scanStrings false the shared strings are left for SharedStrings::scan().
WorkbookGlobals readWorkbookGlobals(std::span<const std::byte> stream, bool scanStrings = true);

} // namespace zort::xls
