#pragma once

#include "MainWindowServices.h"

namespace zort {

// The real dialogs, message boxes, desktop shell, workbook source and report location.
MainWindowServices defaultServices();

} // namespace zort
