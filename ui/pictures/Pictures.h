#pragma once

// The program's own pictures, painted in logical coordinates so that they
// stay crisp at any device pixel ratio.

#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace stromarix::pictures {

// The twelve movement arrows; the name is the direction of travel.
enum class Arrow {
    LeftThenUp,
    Left,
    LeftThenDown, // entering from the east
    UpThenRight,
    Up,
    UpThenLeft, // from the south
    RightThenDown,
    Right,
    RightThenUp, // from the west
    DownThenLeft,
    Down,
    DownThenRight, // from the north
};

enum class ButtonPicture { PointingHand, Gears, QuestionMark, Door, CheckMark };

// Designed on a 32 x 32 grid, scaled to fill box.
void paintProgramIcon(QPainter& painter, const QRectF& box);
// Designed on a 16 x 16 grid: a blue arrow on a transparent background.
void paintArrow(QPainter& painter, const QRectF& box, Arrow arrow);
// Designed on a 16 x 16 grid; disabled gives the greyed form.
void paintButtonPicture(QPainter& painter, const QRectF& box, ButtonPicture picture, bool enabled);

// Ready-made forms. The icons are painted when Qt asks for them, at the size
// and pixel ratio it asks for: the program icon offers 16 to 64 pixels, a
// button icon 16 with a greyed Disabled mode. The pixmaps are painted at
// once, at a pixel ratio.
QIcon programIcon();
QIcon buttonIcon(ButtonPicture picture);
QPixmap arrowPixmap(Arrow arrow, qreal devicePixelRatio = 1.0);
QPixmap programIconPixmap(int logicalSize, qreal devicePixelRatio = 1.0);

} // namespace stromarix::pictures
