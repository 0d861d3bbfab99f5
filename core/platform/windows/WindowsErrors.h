#pragma once

#include "Platform.h"

namespace zort::platform {

// A Windows error number (GetLastError) as the report's: 2 file not found; 3 invalid name or
// path (a missing folder among them); 4 too many open files; 5 access denied; 32 locked by
// another program (a sharing or lock violation); 112 disk full (either of Windows' two codes).
// Any other keeps its own number, not mapped.
IoStatus ioStatusFromError(unsigned long error);

} // namespace zort::platform
