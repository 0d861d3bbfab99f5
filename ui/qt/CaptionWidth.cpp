#include "CaptionWidth.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace zort {

namespace {

// Window managers draw the caption in their own font, most often a bold one a little larger
// than the window text, with up to three buttons (minimise, maximise, close) and often an icon
// beside it. Qt knows neither; these are generous figures of common desktops.
constexpr int titleBarButton = 28;
constexpr int titleBarButtons = 4;
constexpr int titleBarPadding = 24;

int boldTextWidth(QFont font, const QString &text)
{
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(text);
}

} // namespace

int captionWidth(const QString &caption)
{
    const int text = std::max(boldTextWidth(QApplication::font("QMdiSubWindowTitleBar"), caption),
                              boldTextWidth(QApplication::font(), caption));
    return text + titleBarButtons * titleBarButton + titleBarPadding;
}

void fitCaption(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // The box fixes its size from its layout's minimum width when shown: a spacer as wide as
    // the caption needs, across every column below the buttons, sets that minimum.
    const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
    const int width = std::max(0, captionWidth(box.windowTitle()) - margins);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

} // namespace zort
