// stromarix-render-icons <outdir> <size|scalable>...
// Writes the program icon as <outdir>/<size>x<size>/stromarix.png for each
// size, and as <outdir>/scalable/stromarix.svg for "scalable", from the same
// painting the window uses: the painting is the icon's one source. It paints
// into plain QImages and an SVG generator, so it needs neither a display nor
// a platform plugin.

#include "Pictures.h"
#include "svg_icon.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

namespace {

constexpr int largestSize = 4096;

const QString scalable = QStringLiteral("scalable");

void printUsage()
{
    std::fputs("usage: stromarix-render-icons <outdir> <size|scalable>...\n"
               "writes <outdir>/<size>x<size>/stromarix.png for each size (1 to 4096)\n",
               stderr);
    if (canWriteSvgIcon())
        std::fputs("and <outdir>/scalable/stromarix.svg for \"scalable\"\n", stderr);
}

QImage renderIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    stromarix::pictures::paintProgramIcon(painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        printUsage();
        return 2;
    }
    // Check every size before writing anything, so a typo leaves no half set.
    QList<int> sizes;
    bool svg = false;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == scalable && canWriteSvgIcon()) {
            svg = true;
            continue;
        }
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 1 || size > largestSize) {
            std::fprintf(stderr, "stromarix-render-icons: not a size: %s\n", argv[i]);
            printUsage();
            return 2;
        }
        sizes.append(size);
    }

    const QDir outDir(QString::fromLocal8Bit(argv[1]));
    for (const int size : sizes) {
        const QString folder = QStringLiteral("%1x%1").arg(size);
        const QString file = outDir.filePath(folder + QStringLiteral("/stromarix.png"));
        if (!outDir.mkpath(folder) || !renderIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "stromarix-render-icons: cannot write %s\n",
                         qPrintable(QDir::toNativeSeparators(file)));
            return 1;
        }
    }
    if (svg) {
        const QString file = outDir.filePath(scalable + QStringLiteral("/stromarix.svg"));
        QString error;
        if (!outDir.mkpath(scalable) || !writeSvgIcon(file, &error)) {
            std::fprintf(stderr, "stromarix-render-icons: cannot write %s: %s\n",
                         qPrintable(QDir::toNativeSeparators(file)), qPrintable(error));
            return 1;
        }
    }
    return 0;
}
