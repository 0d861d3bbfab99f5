/*
 * Pumps messages until WM_QUIT and returns its exit code, or 1 if GetMessageW fails. The window's
 * dialog keys see each message before it is dispatched.
 */
#include "MessageLoop.h"

#include "MainWindow.h"

namespace zort::win32 {

int runMessageLoop(MainWindow &window)
{
    MSG message {};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0)
            return static_cast<int>(message.wParam);
        if (got == -1)
            return 1;
        if (!window.translate(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace zort::win32
