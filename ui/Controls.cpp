#include "Controls.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <utility>

namespace stromarix::ui {

QFont FormFont(int pixelSize)
{
    QFont font;
    const QString wanted = QStringLiteral("MS Sans Serif");
    if (QFontDatabase::families().contains(wanted)) {
        font.setFamily(wanted);
        font.setStyleHint(QFont::SansSerif);
    } else {
        // Same family and hint as Qt's default font, so that where the sizes
        // meet the two share one loaded font.
        font.setFamilies({QStringLiteral("Sans Serif")});
    }
    font.setPixelSize(pixelSize);
    return font;
}

void CentreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect box(QPoint(0, 0), window->size());
    box.moveCenter(screen->availableGeometry().center());
    window->move(box.topLeft());
}

TLabel::TLabel(const QString& text, const QPoint& topLeft, bool rightAligned, const QFont& font,
               QWidget* parent)
    : QLabel(text, parent), m_rightAligned(rightAligned), m_firstText(text)
{
    setFont(font);
    setTextFormat(Qt::PlainText);
    setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    move(topLeft);
    // Measured when first shown, not here: the info window's labels would
    // otherwise load the bold font at start-up, for a window that may never
    // open. (Polish is too early; it reaches hidden child windows too.)
}

void TLabel::SetCaption(const QString& text)
{
    if (text == this->text())
        return;
    setText(text);
    if (!m_fitted)
        return; // measured when first shown
    // Held only while nothing can paint the label before FitHeld().
    if (m_holdFit && !updatesEnabled())
        m_fitPending = true;
    else
        FitToText();
}

void TLabel::HoldFit(bool hold)
{
    m_holdFit = hold;
    if (!hold)
        FitHeld();
}

void TLabel::FitHeld()
{
    if (std::exchange(m_fitPending, false))
        FitToText();
}

bool TLabel::event(QEvent* event)
{
    if (event->type() == QEvent::Show && !m_fitted) {
        // A right-aligned label's right edge is where its first text ends,
        // whatever it holds by now.
        if (m_rightAligned)
            m_rightEdge = x() + TextSize(m_firstText).width() - 1;
        m_firstText.clear();
        FitToText();
        m_fitted = true;
    }
    return QLabel::event(event);
}

QSize TLabel::TextSize(const QString& text) const
{
    const QFontMetrics metrics(font());
    return {std::max(1, metrics.horizontalAdvance(text)), metrics.height()};
}

void TLabel::FitToText()
{
    const QSize size = TextSize(text());
    if (m_rightAligned && m_rightEdge != 0)
        setGeometry(m_rightEdge - size.width() + 1, y(), size.width(), size.height());
    else
        resize(size);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_fitted)
        FitToText();
}

TArrowImage::TArrowImage(pictures::Arrow arrow, QWidget* parent) : QWidget(parent), m_arrow(arrow)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(16, 16);
}

void TArrowImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    pictures::paintArrow(painter, QRectF(rect()), m_arrow);
}

TIconImage::TIconImage(QWidget* parent) : QWidget(parent)
{
    resize(36, 36);
}

void TIconImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    pictures::paintProgramIcon(painter, QRectF(2, 2, 32, 32));
}

void TIconImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

namespace {

enum class Shape { Rectangle, Circle };

struct GreenShape {
    Shape shape;
    QRect box;
};

// Per corner its circle, then its square and its rectangle.
constexpr std::array<GreenShape, 12> kCorners{{
    {Shape::Circle, {50, 5, 81, 86}},
    {Shape::Rectangle, {85, 0, 46, 46}},
    {Shape::Rectangle, {0, 0, 91, 88}},
    {Shape::Circle, {335, 5, 80, 86}},
    {Shape::Rectangle, {335, 0, 46, 46}},
    {Shape::Rectangle, {375, 0, 91, 88}},
    {Shape::Circle, {50, 210, 81, 86}},
    {Shape::Rectangle, {0, 212, 91, 88}},
    {Shape::Rectangle, {85, 255, 46, 45}},
    {Shape::Circle, {335, 210, 81, 86}},
    {Shape::Rectangle, {335, 255, 46, 45}},
    {Shape::Rectangle, {375, 212, 91, 88}},
}};

const QColor kRoad(128, 128, 128);

} // namespace

TRoadPanel::TRoadPanel(QWidget* parent) : QWidget(parent) {}

void TRoadPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kRoad);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGreen);
    for (const GreenShape& s : kCorners) {
        if (s.shape == Shape::Rectangle) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRect(s.box);
        } else {
            // The largest circle that fits the box, centred in it.
            const qreal d = std::min(s.box.width(), s.box.height());
            const QRectF circle(s.box.x() + (s.box.width() - d) / 2.0,
                                s.box.y() + (s.box.height() - d) / 2.0, d, d);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawEllipse(circle);
        }
    }
}

} // namespace stromarix::ui
