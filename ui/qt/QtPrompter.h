#pragma once

#include "Prompter.h"

#include <QString>

namespace zort {

// The real message boxes, modal to the whole program and owned by whichever window is active.
class QtPrompter : public Prompter
{
public:
    bool askYesNo(const std::string &caption, const std::string &text) override;
    void tell(const std::string &caption, const std::string &text) override;
    void warn(const std::string &text) override;
    void showMessage(const std::string &text) override;
    void showError(const std::string &message) override;

    // A line feed followed by a carriage return is one line break to the user; a label would
    // show the stray carriage return.
    static QString displayText(const QString &text);
};

} // namespace zort
