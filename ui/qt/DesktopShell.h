#pragma once

#include "Shell.h"

#include <memory>

class QObject;

namespace zort {

// The desktop's own "open": the application registered for the file's type shows it.
class DesktopShell : public Shell
{
public:
    DesktopShell();
    ~DesktopShell() override;

    void open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened) override;

private:
    // Parent of the openers still running: their exit status says whether the file opened.
    std::unique_ptr<QObject> m_openers;
};

} // namespace zort
