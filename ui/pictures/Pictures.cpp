// Placeholder until the pictures are drawn: empty pictures of the right size.
#include "Pictures.h"

#include <QPainter>

namespace stromarix::pictures {

void paintProgramIcon(QPainter&, const QRectF&) {}
void paintArrow(QPainter&, const QRectF&, Arrow) {}
void paintButtonPicture(QPainter&, const QRectF&, ButtonPicture, bool) {}

QIcon programIcon()
{
    return QIcon(programIconPixmap(32));
}

QIcon buttonIcon(ButtonPicture)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return QIcon(pm);
}

QPixmap arrowPixmap(Arrow, qreal dpr)
{
    QPixmap pm(QSize(16, 16) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

QPixmap programIconPixmap(int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace stromarix::pictures
