#pragma once

#include <QString>

class QMessageBox;

namespace zort {

// The width a window needs for the window manager to show `caption` whole in its title bar:
// the caption in a bold title font, and room for the title bar's buttons and frame.
int captionWidth(const QString &caption);

// Qt sizes a message box by its text and leaves the title bar little room beside the caption,
// so the window manager cuts it ("Модуль пр… ки по ЗОРТ"). Widens the box to captionWidth of its
// title; text, icon and buttons stay as they are.
void fitCaption(QMessageBox &box);

} // namespace zort
