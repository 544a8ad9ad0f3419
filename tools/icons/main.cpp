// stromarix-render-icons <outdir> <size|scalable>...
// stromarix-render-icons --ico <file.ico> <size>...
// stromarix-render-icons --panel <file.bmp> <width>x<height>
// Writes the program icon as <outdir>/<size>x<size>/stromarix.png for each
// size, and as <outdir>/scalable/stromarix.svg for "scalable", or all sizes in
// one Windows icon file, or as the upright picture at the side of the Windows
// setup program's first and last pages, from the same
// painting the window uses: the painting is the icon's one source. It paints
// into plain QImages and an SVG generator, so it needs neither a display nor
// a platform plugin.

#include "Pictures.h"
#include "svg_icon.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <QtEndian>

#include <cstdio>

namespace {

constexpr int largestSize = 4096;

const QString scalable = QStringLiteral("scalable");

void printUsage()
{
    std::fputs("usage: stromarix-render-icons <outdir> <size|scalable>...\n"
               "       stromarix-render-icons --ico <file.ico> <size>...\n"
               "       stromarix-render-icons --panel <file.bmp> <width>x<height>\n"
               "writes <outdir>/<size>x<size>/stromarix.png for each size (1 to 4096),\n"
               "or one icon file with every size (1 to 256),\n"
               "or the setup program's side picture as a 24-bit bitmap\n",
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

// The icon on a pale blue ground that deepens downwards, with the icon as
// wide as the picture allows near the top; the ground stays lighter than the
// icon's letter and darker than its white arch. A plain 24-bit bitmap, which
// is what the setup program's pages take.
bool writePanel(const QString& file, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0.0, QColor(208, 216, 255));
    ground.setColorAt(1.0, QColor(96, 112, 224));
    painter.fillRect(image.rect(), ground);
    const qreal side = size.width() * 0.75;
    const QRectF box((size.width() - side) / 2, size.width() / 8.0, side, side);
    stromarix::pictures::paintProgramIcon(painter, box);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888).save(file, "BMP");
}

template <typename T> void append(QByteArray& bytes, T value)
{
    const T little = qToLittleEndian(value);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// A Windows icon file whose images are PNGs, as Windows reads them since
// Vista: a directory of 16-byte entries followed by the images.
bool writeIco(const QString& file, const QList<int>& sizes)
{
    QList<QByteArray> pngs;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!renderIcon(size).save(&buffer, "PNG"))
            return false;
        pngs.append(png);
    }
    constexpr int headerSize = 6;
    constexpr int entrySize = 16;
    QByteArray ico;
    append<quint16>(ico, 0); // reserved
    append<quint16>(ico, 1); // icon, not cursor
    append<quint16>(ico, static_cast<quint16>(sizes.size()));
    quint32 offset = headerSize + entrySize * static_cast<quint32>(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const auto side = static_cast<quint8>(sizes[i] == 256 ? 0 : sizes[i]); // 0 means 256
        append<quint8>(ico, side);
        append<quint8>(ico, side);
        append<quint8>(ico, 0);   // not a palette image
        append<quint8>(ico, 0);   // reserved
        append<quint16>(ico, 1);  // colour planes
        append<quint16>(ico, 32); // bits per pixel
        append<quint32>(ico, static_cast<quint32>(pngs[i].size()));
        append<quint32>(ico, offset);
        offset += static_cast<quint32>(pngs[i].size());
    }
    for (const QByteArray& png : pngs)
        ico.append(png);
    QFile out(file);
    return out.open(QIODevice::WriteOnly) && out.write(ico) == ico.size() && out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--panel") {
        const QStringList side =
            argc == 4 ? QString::fromLocal8Bit(argv[3]).split(QLatin1Char('x')) : QStringList();
        bool wide = false;
        bool high = false;
        const QSize size =
            side.size() == 2 ? QSize(side[0].toInt(&wide), side[1].toInt(&high)) : QSize();
        if (!wide || !high || size.width() < 1 || size.height() < 1 || size.width() > largestSize ||
            size.height() > largestSize) {
            printUsage();
            return 2;
        }
        if (!writePanel(QString::fromLocal8Bit(argv[2]), size)) {
            std::fprintf(stderr, "stromarix-render-icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const bool ico = argc > 1 && QByteArray(argv[1]) == "--ico";
    const int first = ico ? 2 : 1;
    if (argc < first + 2) {
        printUsage();
        return 2;
    }
    // Check every size before writing anything, so a typo leaves no half set.
    QList<int> sizes;
    bool svg = false;
    for (int i = first + 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!ico && arg == scalable && canWriteSvgIcon()) {
            svg = true;
            continue;
        }
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size < 1 || size > (ico ? 256 : largestSize)) {
            std::fprintf(stderr, "stromarix-render-icons: not a size: %s\n", argv[i]);
            printUsage();
            return 2;
        }
        sizes.append(size);
    }

    if (ico) {
        const QString file = QString::fromLocal8Bit(argv[first]);
        if (!writeIco(file, sizes)) {
            std::fprintf(stderr, "stromarix-render-icons: cannot write %s\n",
                         qPrintable(QDir::toNativeSeparators(file)));
            return 1;
        }
        return 0;
    }
    const QDir outDir(QString::fromLocal8Bit(argv[first]));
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
