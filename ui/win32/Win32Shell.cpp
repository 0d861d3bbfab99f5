#include "Win32Shell.h"

#include "Win32Api.h"

namespace zort::win32 {

void Win32Shell::open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened)
{
    const int show = mode == ShowMode::Restore ? SW_RESTORE : SW_SHOWNORMAL;
    const HINSTANCE result = ShellExecuteW(m_owner, L"open", path.c_str(), nullptr, nullptr, show);
    // Values up to 32 are the shell's error codes.
    if (reinterpret_cast<INT_PTR>(result) <= 32 && notOpened)
        notOpened();
}

} // namespace zort::win32
