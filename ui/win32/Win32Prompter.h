#pragma once

#include "Prompter.h"
#include "Win32Api.h"

namespace zort::win32 {

// The window's questions and messages as the system's own message boxes.
class Win32Prompter : public Prompter
{
public:
    // The window the questions belong to; until it is set, they belong to none.
    void setOwner(HWND owner) { m_owner = owner; }

    bool askYesNo(const std::string &caption, const std::string &text) override;
    void tell(const std::string &caption, const std::string &text) override;
    void warn(const std::string &text) override;
    void showMessage(const std::string &text) override;
    void showError(const std::string &message) override;

    // What each kind of box is made of, for the tests that drive the real boxes.
    static constexpr UINT questionStyle = MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_TASKMODAL;
    static constexpr UINT tellStyle = MB_OK | MB_ICONQUESTION | MB_TASKMODAL;
    static constexpr UINT warnStyle = MB_OK | MB_ICONWARNING | MB_TASKMODAL;
    static constexpr UINT plainStyle = MB_OK | MB_TASKMODAL;
    static constexpr UINT errorStyle = MB_OK | MB_ICONERROR | MB_TASKMODAL;

private:
    int show(HWND owner, const std::string &caption, const std::string &text, UINT style);

    HWND m_owner = nullptr;
};

} // namespace zort::win32
