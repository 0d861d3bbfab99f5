#include "Win32Prompter.h"

#include "ErrorDisplayText.h"
#include "UiTexts.h"
#include "WideText.h"

namespace zort::win32 {

bool Win32Prompter::askYesNo(const std::string &caption, const std::string &text)
{
    return show(m_owner, caption, text, questionStyle) == IDYES;
}

void Win32Prompter::tell(const std::string &caption, const std::string &text)
{
    show(m_owner, caption, text, tellStyle);
}

void Win32Prompter::warn(const std::string &text)
{
    show(m_owner, ui_text::applicationTitle(), text, warnStyle);
}

void Win32Prompter::showMessage(const std::string &text)
{
    // The plain message stands on its own in the middle of the screen, not over the window.
    show(nullptr, ui_text::applicationTitle(), text, plainStyle);
}

void Win32Prompter::showError(const std::string &message)
{
    show(m_owner, ui_text::applicationTitle(), errorDisplayText(message), errorStyle);
}

int Win32Prompter::show(HWND owner, const std::string &caption, const std::string &text, UINT style)
{
    // A window being destroyed, or gone, can own no box.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    return MessageBoxW(owner, wide(text).c_str(), wide(caption).c_str(), style);
}

} // namespace zort::win32
