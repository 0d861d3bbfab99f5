#pragma once

#include <string>

namespace zort {

// Every question and message the window puts to the user goes through here, so that a test can
// answer in the user's place and see exactly what was asked. Texts are UTF-8.
class Prompter
{
public:
    virtual ~Prompter() = default;

    // Yes and No with the question icon, Yes the default. True when the answer is Yes.
    virtual bool askYesNo(const std::string &caption, const std::string &text) = 0;
    // OK alone with the question icon; the answer carries no meaning.
    virtual void tell(const std::string &caption, const std::string &text) = 0;
    // Something the user asked for could not be done: the warning icon, the application title
    // as caption, one OK.
    virtual void warn(const std::string &text) = 0;
    // The plain message: no icon, the application title as caption, one OK.
    virtual void showMessage(const std::string &text) = 0;
    // The default error display for an error that ended a handler.
    virtual void showError(const std::string &message) = 0;
};

} // namespace zort
