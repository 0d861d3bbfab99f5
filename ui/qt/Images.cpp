/*
 * Renders the program's SVG resources into icons: each requested side is drawn at scale 1 and at
 * scale 2, and every pixmap that rendered goes into one QIcon. An unreadable image adds nothing,
 * which leaves the icon empty.
 */
#include "Images.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace zort {

namespace {

QPixmap render(const QString &path, int side, qreal scale)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const int pixels = qRound(side * scale);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    // With side 24 and scale 2, the pixmap is 48 pixels a side but counts as 24 logical pixels.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QIcon iconFrom(const QString &path, std::initializer_list<int> sides)
{
    QIcon icon;
    for (int side : sides) {
        for (qreal scale : {1.0, 2.0}) {
            const QPixmap pixmap = render(path, side, scale);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
    }
    return icon;
}

} // namespace

QString imagePath(const QString &name)
{
    return QStringLiteral(":/images/%1.svg").arg(name);
}

QIcon programIcon()
{
    return iconFrom(imagePath(QStringLiteral("zort")), {16, 32, 48, 64});
}

QIcon buttonImage(const QString &name)
{
    return iconFrom(imagePath(name), {24});
}

} // namespace zort
