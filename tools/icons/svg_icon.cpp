// The SVG form of the icon: QSvgGenerator records the very calls that paint
// the window's icon, so the two cannot drift apart.

#include "svg_icon.h"

#include "Pictures.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>

bool canWriteSvgIcon()
{
    return true;
}

bool writeSvgIcon(const QString& file, QString* error)
{
    constexpr int grid = 32;
    QBuffer svg;
    QSvgGenerator generator;
    generator.setOutputDevice(&svg);
    generator.setSize(QSize(grid, grid));
    generator.setViewBox(QRectF(0, 0, grid, grid));
    // Width and height are written in millimetres; at the CSS pixel's 96 dpi
    // they come to the grid's 32 pixels.
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Stromarix"));
    generator.setDescription(QStringLiteral("Stromarix program icon: a blue S under a white arch"));
    QPainter painter;
    if (!painter.begin(&generator)) {
        *error = QStringLiteral("cannot start the SVG painter");
        return false;
    }
    // The icon has no text; a font of a valid size keeps the attributes that
    // every group carries valid too.
    QFont font = painter.font();
    font.setFamily(QStringLiteral("sans-serif"));
    font.setPointSize(10);
    painter.setFont(font);
    stromarix::pictures::paintProgramIcon(painter, QRectF(0, 0, grid, grid));
    painter.end();

    // Complete or not at all, like the PNGs' save().
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(svg.data()) != svg.data().size() ||
        !out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}
