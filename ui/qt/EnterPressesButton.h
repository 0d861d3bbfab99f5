#pragma once

class QPushButton;

namespace zort {

// On Windows, Enter presses the push button that has the focus, as Space does. Qt presses a
// button on Enter only when it is a dialog's default or auto-default button, and making them so
// would give the window a default button, which it has none of. Installed on a button, this
// presses it on Enter (either key) and changes nothing else.
void pressOnEnter(QPushButton *button);

} // namespace zort
