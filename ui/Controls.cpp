#include "Controls.h"

#include "platform/Platform.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace stromarix::ui {

namespace {

// Well-known plain sans-serif faces, for a system that has none of the form
// font's families and no generic one.
const QStringList& KnownSansFamilies()
{
    static const QStringList families{
        QStringLiteral("Segoe UI"),        QStringLiteral("Arial"),
        QStringLiteral("Verdana"),         QStringLiteral("DejaVu Sans"),
        QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans"),
    };
    return families;
}

} // namespace

bool DrawsPlainText(const QString& family, int pixelSize)
{
    if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isSmoothlyScalable(family) ||
        !QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin))
        return false;
    QFont font(family);
    font.setPixelSize(pixelSize);
    if (QFontInfo(font).family().compare(family, Qt::CaseInsensitive) != 0)
        return false;
    // A field centres its text by the text's own height: digits that reach
    // far beyond the line, as in a mathematical face, end up outside it.
    const QFontMetrics metrics(font);
    const QRect digits = metrics.boundingRect(QStringLiteral("0123456789"));
    return !digits.isEmpty() && digits.height() <= metrics.height() + 1 &&
           digits.top() >= -metrics.ascent() - 1;
}

QFont FormFont(int pixelSize)
{
    QFont font;
    const QStringList installed = QFontDatabase::families();
    const QStringList wanted = platform::FormFontFamilies();
    const auto found = std::find_if(wanted.begin(), wanted.end(), [&](const QString& family) {
        return installed.contains(family);
    });
    if (found != wanted.end()) {
        font.setFamily(*found);
        font.setStyleHint(QFont::SansSerif);
    } else if (const QString generic = platform::GenericFormFamily(); !generic.isEmpty()) {
        font.setFamilies({generic});
    } else {
        // Any installed face that shows plain text, well-known sans-serif
        // faces first.
        const auto plain = [&](const QString& family) {
            return installed.contains(family) && DrawsPlainText(family, pixelSize);
        };
        const QStringList& known = KnownSansFamilies();
        if (const auto k = std::find_if(known.begin(), known.end(), plain); k != known.end())
            font.setFamily(*k);
        else if (const auto i = std::find_if(installed.begin(), installed.end(), plain);
                 i != installed.end())
            font.setFamily(*i);
        font.setStyleHint(QFont::SansSerif);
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
    // The client area, not the frame: move() places the frame once the
    // window system has told its size, so every showing after the first
    // would land lower by the caption's height.
    window->setGeometry(box);
}

bool ShowsWhole(const QWidget* control, const QRect& box)
{
    const QWidget* parent = control->parentWidget();
    if (!parent)
        return true;
    const QRect inParent = box.translated(control->pos());
    QRegion shown = QRegion(inParent) & parent->rect();
    // Children are stacked in the order of the parent's list, last on top.
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(control)) + 1; i < siblings.size();
         ++i) {
        const auto* sibling = qobject_cast<const QWidget*>(siblings[i]);
        if (sibling && !sibling->isWindow() && sibling->isVisibleTo(parent))
            shown -= sibling->geometry();
    }
    return shown == QRegion(inParent);
}

namespace {

// Shows the whole text in a tooltip, or none if the control shows it all.
bool ToolTipForCutText(QWidget* control, QEvent* event, const QString& text, bool whole)
{
    const auto* help = static_cast<QHelpEvent*>(event);
    if (whole || text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, control);
    }
    return true;
}

} // namespace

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
    if (m_fitted) // otherwise measured when first shown
        FitToText();
}

void TLabel::SetBackdropOverFields(bool on)
{
    m_backdropOverFields = on;
    update();
}

void TLabel::paintEvent(QPaintEvent* event)
{
    if (m_backdropOverFields && parentWidget()) {
        QRegion backdrop;
        for (const QObject* child : parentWidget()->children()) {
            if (child == this)
                break; // the ones above this label cover it anyway
            const auto* field = qobject_cast<const QLineEdit*>(child);
            if (field && field->isVisibleTo(parentWidget()))
                backdrop += field->geometry().intersected(geometry()).translated(-pos());
        }
        if (!backdrop.isEmpty()) {
            QPainter painter(this);
            painter.setClipRegion(backdrop);
            painter.fillRect(rect(), palette().color(QPalette::Window));
        }
    }
    QLabel::paintEvent(event);
}

bool TLabel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return ToolTipForCutText(this, event, text(), ShowsWhole(this, rect()));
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

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    // textEdited comes before textChanged for what the user does; what is
    // left is the program writing the field.
    connect(this, &QLineEdit::textEdited, this, [this] { m_userEdit = true; });
    connect(this, &QLineEdit::textChanged, this, &TEdit::TextChanged);
}

QRect TEdit::TextBox() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect box = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    box = box.marginsRemoved(textMargins());
    // The line edit's own margin on either side of the text.
    box.adjust(2, 0, -2, 0);
    const int width = fontMetrics().horizontalAdvance(displayText());
    if (width < box.width())
        box.setWidth(width);
    return box;
}

bool TEdit::TextFits() const
{
    return fontMetrics().horizontalAdvance(displayText()) <= TextBox().width();
}

bool TEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip)
        return ToolTipForCutText(this, event, text(), TextFits() && ShowsWhole(this, TextBox()));
    return QLineEdit::event(event);
}

void TEdit::TextChanged()
{
    if (std::exchange(m_userEdit, false))
        return;
    // A number the program wrote shows from its start, as after a Windows
    // edit field's text is set.
    setCursorPosition(0);
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool returning =
        std::exchange(m_keepOnReturn, false) &&
        (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason);
    if (returning)
        return;
    selectAll();
    m_selectOnRelease = reason == Qt::MouseFocusReason;
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_selectOnRelease = false;
    QLineEdit::focusOutEvent(event);
    // Another window or a context menu takes the focus for a while; this
    // field stays its window's focus and keeps its selection meanwhile.
    m_keepOnReturn = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    if (!m_keepOnReturn)
        setCursorPosition(0);
}

void TEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (std::exchange(m_selectOnRelease, false) && event->button() == Qt::LeftButton &&
        !hasSelectedText())
        selectAll();
}

TBitBtn::TBitBtn(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{}

void TBitBtn::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TBitBtn::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    // Styles that draw a focus frame of their own draw this same one.
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    frame.backgroundColor = palette().color(QPalette::Button);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

TGroupBox::TGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

void TGroupBox::paintEvent(QPaintEvent* event)
{
    QGroupBox::paintEvent(event);
    if (!hasFocus())
        return;
    QStyleOptionGroupBox box;
    initStyleOption(&box);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    frame.rect = style()->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxLabel, this);
    // Shown whether or not the keyboard moved the focus here: the info
    // window puts it here itself on every showing.
    frame.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    frame.backgroundColor = palette().color(backgroundRole());
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void TGroupBox::focusInEvent(QFocusEvent* event)
{
    QGroupBox::focusInEvent(event);
    // A group box that takes no focus by Tab hands it on to a child and
    // repaints nothing; with no child to take it, the frame must be drawn.
    if (hasFocus())
        update();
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

TRoadPanel::TRoadPanel(std::span<const TGreenShape> shapes, QWidget* parent)
    : QWidget(parent), m_shapes(shapes)
{}

void TRoadPanel::paintEvent(QPaintEvent* event)
{
    // Drawn once into a picture of its own: labels that change size during
    // a calibration expose the surface many times a second, and the shaded
    // circles cost far more than copying their pixels.
    const qreal ratio = devicePixelRatioF();
    if (m_surface.isNull() || m_surface.deviceIndependentSize() != QSizeF(size()) ||
        m_surface.devicePixelRatio() != ratio) {
        m_surface = QPixmap((QSizeF(size()) * ratio).toSize());
        m_surface.setDevicePixelRatio(ratio);
        QPainter painter(&m_surface);
        PaintSurface(painter);
    }
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawPixmap(r, m_surface,
                           QRectF(QRectF(r).topLeft() * ratio, QSizeF(r.size()) * ratio));
}

void TRoadPanel::PaintSurface(QPainter& painter) const
{
    painter.fillRect(rect(), kRoadGrey);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kGreen);
    for (const TGreenShape& s : m_shapes) {
        if (s.kind == TGreenShape::Kind::Rectangle) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRect(s.box);
        } else {
            // The largest circle that fits the box, centred in it on whole
            // pixels: at a half pixel its edge would spill a faint seam past
            // the rectangle it rounds off.
            const int d = std::min(s.box.width(), s.box.height());
            const QRect circle(s.box.x() + (s.box.width() - d) / 2,
                               s.box.y() + (s.box.height() - d) / 2, d, d);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.drawEllipse(QRectF(circle));
        }
    }
}

} // namespace stromarix::ui
