#pragma once

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

// The part of the screen a control covers, as the window system shows it:
// not a fresh rendering, so a control that was not repainted keeps its old
// look here, and one that lies under another is hidden by it.
inline QImage OnScreen(QWidget* control)
{
    QTest::qWait(50); // painting and the window system catch up
    const QPoint at = control->mapTo(control->window(), QPoint(0, 0));
    return control->screen()
        ->grabWindow(control->window()->winId(), at.x(), at.y(), control->width(),
                     control->height())
        .toImage();
}
