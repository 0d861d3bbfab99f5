#pragma once

#include <filesystem>
#include <functional>

namespace zort {

// How the application the shell starts should show its window.
enum class ShowMode { Normal, Restore };

// The desktop's "open": hands a file to the application registered for it.
class Shell
{
public:
    // Runs when the desktop could not open the file: no application is registered for it, or
    // the one started failed. It runs at most once, at once or later from the event loop, and
    // never when the file was opened.
    using NotOpened = std::function<void()>;

    virtual ~Shell() = default;
    virtual void open(const std::filesystem::path &path, ShowMode mode, NotOpened notOpened) = 0;
};

} // namespace zort
