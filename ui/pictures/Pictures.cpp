#include "Pictures.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace stromarix::pictures {

namespace {

// Runs draw() with the painter mapped from a grid x grid design onto box.
// The painter's state is restored afterwards, so callers keep their pen.
template <typename Draw>
void onDesignGrid(QPainter& painter, const QRectF& box, qreal grid, Draw&& draw)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / grid, box.height() / grid);
    draw();
    painter.restore();
}

// The greyed form of a button picture keeps the drawing but maps every
// colour to a light grey of similar brightness, the way a disabled button
// looks on the silver window.
class Tone {
public:
    explicit Tone(bool enabled) : m_enabled(enabled) {}

    QColor operator()(const QColor& colour) const
    {
        if (m_enabled) {
            return colour;
        }
        const int grey = 112 + qGray(colour.rgb()) * 112 / 255;
        return QColor(grey, grey, grey, colour.alpha());
    }

private:
    bool m_enabled;
};

QPen outlinePen(const QColor& colour, qreal width = 1.0)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A stroke with a darker rim: the rim is the same path drawn wider below.
void strokeWithRim(QPainter& painter, const QPainterPath& path, const QColor& fill,
                   const QColor& rim, qreal width, qreal rimWidth)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outlinePen(rim, width + 2 * rimWidth));
    painter.drawPath(path);
    painter.setPen(outlinePen(fill, width));
    painter.drawPath(path);
}

// Program icon, 32 x 32 design. The icon files (PNG, SVG, ICO) are rendered
// from this painting by tools/icons, so it is the icon's only source.

QPainterPath iconArch()
{
    // A band between two half circles around (16, 17.5), with short legs.
    QPainterPath arch;
    arch.moveTo(1.5, 21.5);
    arch.lineTo(1.5, 17.5);
    arch.arcTo(QRectF(1.5, 3.0, 29.0, 29.0), 180.0, -180.0);
    arch.lineTo(30.5, 21.5);
    arch.lineTo(25.5, 21.5);
    arch.lineTo(25.5, 17.5);
    arch.arcTo(QRectF(6.5, 8.0, 19.0, 19.0), 0.0, 180.0);
    arch.lineTo(6.5, 21.5);
    arch.closeSubpath();
    return arch;
}

QPainterPath iconLetterS()
{
    // Centre line of the letter: two stacked bowls of 10 x 8.25, each turned
    // through 240 degrees, meeting at (16, 20.25).
    QPainterPath s;
    const QRectF upper(11.0, 12.0, 10.0, 8.25);
    const QRectF lower(11.0, 20.25, 10.0, 8.25);
    s.arcMoveTo(upper, 30.0);
    s.arcTo(upper, 30.0, 240.0);
    s.arcTo(lower, 90.0, -240.0);
    return s;
}

// Arrows, 16 x 16 design, drawn travelling up and turned into place.

const QColor arrowBlue(0, 0, 255);

enum class Turn { None, Right, Left };

struct ArrowForm {
    qreal rotation; // degrees clockwise from travelling up
    Turn turn;
};

ArrowForm arrowForm(Arrow arrow)
{
    switch (arrow) {
    case Arrow::LeftThenUp:
        return {270.0, Turn::Right};
    case Arrow::Left:
        return {270.0, Turn::None};
    case Arrow::LeftThenDown:
        return {270.0, Turn::Left};
    case Arrow::UpThenRight:
        return {0.0, Turn::Right};
    case Arrow::Up:
        return {0.0, Turn::None};
    case Arrow::UpThenLeft:
        return {0.0, Turn::Left};
    case Arrow::RightThenDown:
        return {90.0, Turn::Right};
    case Arrow::Right:
        return {90.0, Turn::None};
    case Arrow::RightThenUp:
        return {90.0, Turn::Left};
    case Arrow::DownThenLeft:
        return {180.0, Turn::Right};
    case Arrow::Down:
        return {180.0, Turn::None};
    case Arrow::DownThenRight:
        return {180.0, Turn::Left};
    }
    return {0.0, Turn::None};
}

void drawArrowTravellingUp(QPainter& painter, Turn turn)
{
    // Shafts are 2 wide on whole grid lines, so they stay sharp at 100 %.
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrowBlue);
    if (turn == Turn::None) {
        painter.drawRect(QRectF(7.0, 6.0, 2.0, 10.0));
        painter.drawPolygon(QPolygonF({{8.0, 1.0}, {13.0, 7.0}, {3.0, 7.0}}));
        return;
    }
    // Turning right; a left turn is its mirror image.
    if (turn == Turn::Left) {
        painter.translate(16.0, 0.0);
        painter.scale(-1.0, 1.0);
    }
    QPainterPath shaft;
    shaft.moveTo(4.0, 16.0);
    shaft.lineTo(4.0, 10.0);
    shaft.arcTo(QRectF(4.0, 6.0, 8.0, 8.0), 180.0, -90.0);
    shaft.lineTo(10.0, 6.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(arrowBlue, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(shaft);
    painter.setPen(Qt::NoPen);
    painter.setBrush(arrowBlue);
    painter.drawPolygon(QPolygonF({{15.0, 6.0}, {9.0, 11.0}, {9.0, 1.0}}));
}

// Button pictures, 16 x 16 design.

void drawPointingHand(QPainter& painter, const Tone& tone)
{
    const QColor skin = tone(QColor(255, 222, 173));
    const QColor line = tone(QColor(96, 56, 16));

    // Cuff.
    painter.setPen(outlinePen(tone(QColor(0, 0, 96))));
    painter.setBrush(tone(QColor(64, 96, 224)));
    painter.drawRect(QRectF(0.5, 5.5, 3.0, 8.0));

    // Back of the hand with the index finger pointing right.
    QPainterPath hand;
    hand.moveTo(3.5, 6.5);
    hand.lineTo(6.0, 4.5);
    hand.lineTo(14.0, 4.5);
    hand.arcTo(QRectF(12.5, 4.5, 3.0, 3.0), 90.0, -180.0);
    hand.lineTo(9.5, 7.5);
    hand.lineTo(9.5, 13.5);
    hand.lineTo(5.5, 13.5);
    hand.lineTo(3.5, 12.5);
    hand.closeSubpath();
    painter.setPen(outlinePen(line));
    painter.setBrush(skin);
    painter.drawPath(hand);

    // Three folded fingers under the index finger.
    for (const qreal top : {7.5, 9.5, 11.5}) {
        painter.drawRoundedRect(QRectF(6.5, top, 4.5, 2.0), 1.0, 1.0);
    }
    // The thumb lies across the folded fingers.
    QPainterPath thumb;
    thumb.moveTo(4.5, 8.0);
    thumb.quadTo(6.0, 7.5, 8.5, 7.5);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(thumb);
}

QPainterPath gearWheel(QPointF centre, qreal outer, qreal root, int teeth, qreal hole)
{
    // Each tooth is a trapezoid: narrower at the tip than at the root.
    QPolygonF rim;
    const qreal step = 2.0 * std::numbers::pi / teeth;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * step;
        const std::array<std::pair<qreal, qreal>, 4> corners{{
            {a - 0.30 * step, root},
            {a - 0.17 * step, outer},
            {a + 0.17 * step, outer},
            {a + 0.30 * step, root},
        }};
        for (const auto& [angle, radius] : corners) {
            rim << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
    }
    QPainterPath wheel;
    wheel.addPolygon(rim);
    wheel.closeSubpath();
    wheel.addEllipse(centre, hole, hole);
    wheel.setFillRule(Qt::OddEvenFill);
    return wheel;
}

void drawGears(QPainter& painter, const Tone& tone)
{
    painter.setPen(outlinePen(tone(QColor(48, 48, 64)), 0.8));
    painter.setBrush(tone(QColor(168, 172, 188)));
    painter.drawPath(gearWheel({6.0, 6.0}, 5.5, 4.0, 8, 1.6));
    painter.setPen(outlinePen(tone(QColor(112, 72, 0)), 0.8));
    painter.setBrush(tone(QColor(240, 192, 48)));
    painter.save();
    painter.translate(11.5, 11.5);
    painter.rotate(15.0);
    painter.drawPath(gearWheel({0.0, 0.0}, 4.0, 2.8, 7, 1.1));
    painter.restore();
}

void drawQuestionMark(QPainter& painter, const Tone& tone)
{
    QPainterPath hook;
    const QRectF bowl(4.8, 2.2, 6.4, 6.4);
    hook.arcMoveTo(bowl, 160.0);
    hook.arcTo(bowl, 160.0, -250.0);
    hook.lineTo(8.0, 10.4);
    strokeWithRim(painter, hook, tone(QColor(0, 0, 224)), tone(QColor(0, 0, 96)), 2.2, 0.8);

    painter.setPen(outlinePen(tone(QColor(0, 0, 96)), 0.8));
    painter.setBrush(tone(QColor(0, 0, 224)));
    painter.drawEllipse(QPointF(8.0, 13.6), 1.5, 1.5);
}

void drawDoor(QPainter& painter, const Tone& tone)
{
    const QColor line = tone(QColor(64, 32, 8));

    // Frame with the dark room behind the half-open door.
    painter.setPen(outlinePen(line));
    painter.setBrush(tone(QColor(40, 40, 48)));
    painter.drawRect(QRectF(4.5, 1.5, 9.0, 14.0));

    // The door swings towards us on hinges at the left of the frame.
    QPainterPath leaf;
    leaf.moveTo(4.5, 1.5);
    leaf.lineTo(10.5, 0.5);
    leaf.lineTo(10.5, 15.5);
    leaf.lineTo(4.5, 15.5);
    leaf.closeSubpath();
    painter.setBrush(tone(QColor(184, 112, 48)));
    painter.drawPath(leaf);

    painter.setPen(outlinePen(tone(QColor(128, 72, 24)), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(QPolygonF({{6.0, 3.0}, {9.0, 2.5}, {9.0, 7.5}, {6.0, 7.5}}));
    painter.drawRect(QRectF(6.0, 9.5, 3.0, 4.5));

    painter.setPen(outlinePen(tone(QColor(128, 96, 0)), 0.6));
    painter.setBrush(tone(QColor(255, 220, 64)));
    painter.drawEllipse(QPointF(9.2, 8.6), 0.8, 0.8);
}

void drawCheckMark(QPainter& painter, const Tone& tone)
{
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.0, 12.0);
    tick.lineTo(13.5, 3.5);
    strokeWithRim(painter, tick, tone(QColor(0, 176, 0)), tone(QColor(0, 80, 0)), 2.6, 0.8);
}

QPixmap transparentPixmap(QSizeF logicalSize, qreal devicePixelRatio)
{
    QPixmap pixmap((logicalSize * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An icon painted when Qt asks for it, at the size and pixel ratio it asks
// for: nothing is drawn up front, and every size is crisp.
class PaintedIconEngine final : public QIconEngine {
public:
    using Paint = std::function<void(QPainter&, const QRectF&, QIcon::Mode)>;

    PaintedIconEngine(Paint paint, QList<QSize> sizes)
        : m_paint(std::move(paint)), m_sizes(std::move(sizes))
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        m_paint(*painter, QRectF(rect), mode);
    }
    // Qt asks in device pixels, so the picture is drawn at full resolution.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap = transparentPixmap(QSizeF(size), 1.0);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }
    QIconEngine* clone() const override { return new PaintedIconEngine(m_paint, m_sizes); }

private:
    Paint m_paint;
    QList<QSize> m_sizes;
};

} // namespace

void paintProgramIcon(QPainter& painter, const QRectF& box)
{
    onDesignGrid(painter, box, 32.0, [&] {
        painter.setPen(outlinePen(QColor(64, 64, 64)));
        painter.setBrush(Qt::white);
        painter.drawPath(iconArch());
        strokeWithRim(painter, iconLetterS(), QColor(0, 0, 255), QColor(0, 0, 128), 3.6, 0.8);
    });
}

void paintArrow(QPainter& painter, const QRectF& box, Arrow arrow)
{
    const ArrowForm form = arrowForm(arrow);
    onDesignGrid(painter, box, 16.0, [&] {
        painter.translate(8.0, 8.0);
        painter.rotate(form.rotation);
        painter.translate(-8.0, -8.0);
        drawArrowTravellingUp(painter, form.turn);
    });
}

void paintButtonPicture(QPainter& painter, const QRectF& box, ButtonPicture picture, bool enabled)
{
    const Tone tone(enabled);
    onDesignGrid(painter, box, 16.0, [&] {
        switch (picture) {
        case ButtonPicture::PointingHand:
            drawPointingHand(painter, tone);
            break;
        case ButtonPicture::Gears:
            drawGears(painter, tone);
            break;
        case ButtonPicture::QuestionMark:
            drawQuestionMark(painter, tone);
            break;
        case ButtonPicture::Door:
            drawDoor(painter, tone);
            break;
        case ButtonPicture::CheckMark:
            drawCheckMark(painter, tone);
            break;
        }
    });
}

QIcon programIcon()
{
    // The sizes a window manager picks its icon from; each is painted for
    // itself when asked.
    return QIcon(new PaintedIconEngine(
        [](QPainter& painter, const QRectF& box, QIcon::Mode) { paintProgramIcon(painter, box); },
        {{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
}

QIcon buttonIcon(ButtonPicture picture)
{
    return QIcon(new PaintedIconEngine(
        [picture](QPainter& painter, const QRectF& box, QIcon::Mode mode) {
            paintButtonPicture(painter, box, picture, mode != QIcon::Disabled);
        },
        {{16, 16}}));
}

QPixmap arrowPixmap(Arrow arrow, qreal devicePixelRatio)
{
    QPixmap pixmap = transparentPixmap({16, 16}, devicePixelRatio);
    QPainter painter(&pixmap);
    paintArrow(painter, QRectF(0, 0, 16, 16), arrow);
    return pixmap;
}

QPixmap programIconPixmap(int logicalSize, qreal devicePixelRatio)
{
    QPixmap pixmap = transparentPixmap(QSizeF(logicalSize, logicalSize), devicePixelRatio);
    QPainter painter(&pixmap);
    paintProgramIcon(painter, QRectF(0, 0, logicalSize, logicalSize));
    return pixmap;
}

} // namespace stromarix::pictures
