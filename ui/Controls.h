#pragma once

// The controls the two windows are built from, where Qt's own do not behave
// as the windows must: a label that sizes itself to its text, an edit field,
// a button and a group box that act and show their focus as on Windows, the
// arrow and icon pictures, and the painted road surface. Also the form font
// and the centring of a window.

#include <QColor>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <span>

#include "Pictures.h"

namespace stromarix::ui {

// The green of the grass corners, also behind the pass counter and the web
// address.
inline const QColor kGreen(0, 128, 0);
// The road surface's grey.
inline const QColor kRoadGrey(128, 128, 128);

// "MS Sans Serif" (on Windows its TrueType twin) where it exists, otherwise
// the system's sans-serif at the same pixel size, or else an installed face
// that draws plain text.
QFont FormFont(int pixelSize);

// True if the installed family draws Latin text, digits included, within its
// own line at this size.
bool DrawsPlainText(const QString& family, int pixelSize);

// Centres a top-level window's client area on the screen it is on.
void CentreOnScreen(QWidget* window);

// True if every pixel of box (in the control's coordinates) shows: inside
// the control's parent and under none of the siblings stacked above it.
bool ShowsWhole(const QWidget* control, const QRect& box);

// A label that sizes itself to its text. A right-aligned label keeps its
// right edge and grows to the left. Reports clicks and double clicks. Where
// its text does not show whole, hovering shows it in a tooltip.
class TLabel final : public QLabel {
    Q_OBJECT
public:
    TLabel(const QString& text, const QPoint& topLeft, bool rightAligned, const QFont& font,
           QWidget* parent);

    void SetCaption(const QString& text);
    bool RightAligned() const noexcept { return m_rightAligned; }
    // Stacked above edit fields, the label fills the part of its box that
    // covers one with its palette's window colour, so that its text stays
    // readable there.
    void SetBackdropOverFields(bool on);

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QSize TextSize(const QString& text) const;
    void FitToText();

    bool m_rightAligned;
    bool m_backdropOverFields = false;
    int m_rightEdge = 0;
    QString m_firstText; // until first shown
    bool m_fitted = false;
};

// A single-line field that behaves as a Windows edit field: whenever it does
// not have the focus it shows the start of its text, and taking the focus by
// any means (start-up, Tab, a click, the program) selects the whole text, so
// that typing replaces it. Where its text does not show whole (too long for
// the field, or partly under a control stacked above it), hovering shows it
// in a tooltip.
class TEdit final : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget* parent);

    // Where the text lies, as far as the field shows it, and whether the
    // field has room for all of it.
    QRect TextBox() const;
    bool TextFits() const;

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void TextChanged();

    bool m_userEdit = false;
    // The focus left with the window or for a context menu and comes back
    // to the same place: the selection stays as it was.
    bool m_keepOnReturn = false;
    // A click gave the focus: the text is selected when the button comes up,
    // unless the user dragged a selection of his own.
    bool m_selectOnRelease = false;
};

// A button that Enter presses as well as Space when it has the focus, as on
// Windows, without becoming a default button. With the focus it shows a
// focus frame inside its edge, also in styles where a default button
// otherwise looks the same as a focused one.
class TBitBtn final : public QPushButton {
    Q_OBJECT
public:
    TBitBtn(const QIcon& icon, const QString& text, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A group box that shows when it has the focus: a focus frame around its
// caption, as Windows draws it.
class TGroupBox final : public QGroupBox {
    Q_OBJECT
public:
    TGroupBox(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};

// One of the twelve movement arrows, painted at the widget's own scale.
class TArrowImage final : public QWidget {
    Q_OBJECT
public:
    TArrowImage(pictures::Arrow arrow, QWidget* parent);
    pictures::Arrow Arrow() const noexcept { return m_arrow; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    pictures::Arrow m_arrow;
};

// The program icon, 32 x 32 in the middle of the widget.
class TIconImage final : public QWidget {
    Q_OBJECT
public:
    explicit TIconImage(QWidget* parent);
    QSize sizeHint() const override { return {36, 36}; }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// One green shape of the road surface: a filled rectangle, or the largest
// circle that fits its box, centred in it.
struct TGreenShape {
    enum class Kind { Rectangle, Circle };
    Kind kind;
    QRect box;
};

// The grey road surface with green shapes on it; the window's layout gives
// them (the four corners, each a rectangle, a square and a circle).
class TRoadPanel final : public QWidget {
    Q_OBJECT
public:
    // The shapes must outlive the panel.
    TRoadPanel(std::span<const TGreenShape> shapes, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintSurface(QPainter& painter) const;

    std::span<const TGreenShape> m_shapes;
    QPixmap m_surface; // as last painted, at the widget's pixel ratio
};

} // namespace stromarix::ui
