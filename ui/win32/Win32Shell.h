#pragma once

#include "Shell.h"
#include "Win32Api.h"

namespace zort::win32 {

// The desktop's "open" through ShellExecuteW: no parameters, no working folder, the window as
// owner of whatever the shell asks.
class Win32Shell : public Shell
{
public:
    void setOwner(HWND owner) { m_owner = owner; }
    void open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened) override;

private:
    HWND m_owner = nullptr;
};

} // namespace zort::win32
