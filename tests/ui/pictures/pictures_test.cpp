// The program's pictures: where they paint, their colours, the way the
// arrows point, the greyed button forms, the icon sizes and the icon
// renderer's PNGs (its SVG: icon_svg_test.cpp). No golden images: the checks are properties
// that survive a redrawing but not a broken one.

#include "Pictures.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace stromarix::pictures;

// Measures the pictures pixel by pixel: how much is painted, where it lies and which colour it
// has. allPictures() gives the painting functions one signature, so a single test can run them all
// by index. The pixmap and icon tests turn their results into images with asImage() and judge them
// with isInk(), edgeHasInk() and reach(). The renderer tests start the tool as a separate process
// in a fresh temporary folder and compare the files it writes with pictures painted here.
Q_DECLARE_METATYPE(Arrow)
Q_DECLARE_METATYPE(ButtonPicture)

namespace {

// Pixels this opaque count as ink; softer ones are antialiased edges.
constexpr int inkAlpha = 64;

// One painting function under a common signature, so that the box test need not know which picture
// it paints.
struct Picture {
    QString name;
    // Side of the square the picture is designed on: 32 for the program icon, 16 for arrows and
    // buttons. The box test derives its boxes from it.
    qreal grid;
    std::function<void(QPainter&, const QRectF&)> paint;
};

// Builds the list once, on the first call, and hands out the same one afterwards. Test rows carry
// an index into it instead of a Picture, so the order must stay fixed during a run.
const std::vector<Picture>& allPictures()
{
    static const std::vector<Picture> pictures = [] {
        std::vector<Picture> list;
        list.push_back({"icon", 32, [](QPainter& p, const QRectF& r) { paintProgramIcon(p, r); }});
        // Walks the enumeration by number, which needs consecutive values from 0 with
        // DownThenRight last. An arrow added after it would be left out here and in
        // arrowsAreBlue_data().
        for (int a = 0; a <= int(Arrow::DownThenRight); ++a) {
            // The arrow number is captured by value because the function outlives the loop: it
            // stays in the static list.
            list.push_back({QStringLiteral("arrow %1").arg(a), 16,
                            [a](QPainter& p, const QRectF& r) { paintArrow(p, r, Arrow(a)); }});
        }
        // The same walk over the buttons, with CheckMark as the last one. Each gives two entries,
        // such as "button 0 on" and "button 0 off".
        for (int b = 0; b <= int(ButtonPicture::CheckMark); ++b) {
            for (const bool enabled : {true, false}) {
                list.push_back({QStringLiteral("button %1 %2").arg(b).arg(enabled ? "on" : "off"),
                                16, [b, enabled](QPainter& p, const QRectF& r) {
                                    paintButtonPicture(p, r, ButtonPicture(b), enabled);
                                }});
            }
        }
        return list;
    }();
    return pictures;
}

QImage blankImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Without the fill, leftover memory would count as paint
    // outside the box.
    image.fill(Qt::transparent);
    return image;
}

// Runs the icon renderer to its end: its exit code, or -1 when it did not
// end or did not end normally.
int renderIcons(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral(STROMARIX_RENDER_ICONS), args);
    // waitForFinished() is also false when the tool could not be started. The -1 passes neither a
    // check for 0 nor one for more than 0, so a crash is not mistaken for a refusal.
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
        return -1;
    return tool.exitCode();
}

// Brings each picture to one format with colours not multiplied by alpha, so that whole images can
// be compared and colour limits hold for half-transparent pixels too.
QImage asImage(const QPixmap& pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The limit itself is not ink: alpha 64 gives false, 65 gives true.
bool isInk(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() > inkAlpha;
}

// The sides go clockwise, and the arithmetic on them depends on that order: one step is the
// neighbouring side, two steps the opposite one.
enum class Side { Top, Right, Bottom, Left };

Side opposite(Side side)
{
    // Left is 3, so 3 + 2 = 5, and 5 % 4 = 1 is Right.
    return Side((int(side) + 2) % 4);
}

// Whether any pixel in the outermost row or column on this side is inked.
bool edgeHasInk(const QImage& image, Side side)
{
    // The width serves for rows and columns alike, so the image must be square.
    const int last = image.width() - 1;
    for (int i = 0; i <= last; ++i) {
        // The index runs along the chosen edge while the other coordinate stays at 0 or at the
        // last pixel.
        const QPoint p = side == Side::Top      ? QPoint(i, 0)
                         : side == Side::Bottom ? QPoint(i, last)
                         : side == Side::Left   ? QPoint(0, i)
                                                : QPoint(last, i);
        if (isInk(image, p.x(), p.y())) {
            return true;
        }
    }
    return false;
}

// How far the ink reaches from the centre towards a side, in pixels.
int reach(const QImage& image, Side side)
{
    const int size = image.width();
    // Starts at 0, so ink that lies wholly on the other half gives 0 and never a negative reach.
    int best = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!isInk(image, x, y)) {
                continue;
            }
            // The + 1 makes opposite sides count alike. In a 16-pixel image row 0 reaches 8 - 0 =
            // 8 to the top, and row 15 reaches 15 + 1 - 8 = 8 to the bottom.
            const int r = side == Side::Top      ? size / 2 - y
                          : side == Side::Bottom ? y + 1 - size / 2
                          : side == Side::Left   ? size / 2 - x
                                                 : x + 1 - size / 2;
            best = std::max(best, r);
        }
    }
    return best;
}

} // namespace

// Has to stand outside the unnamed namespace, because the macro specialises a Qt template at
// global scope. It lets Side be a column of test data.
Q_DECLARE_METATYPE(Side)

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: it runs a slot ending in _data first, then the slot
    // without that ending once for each row. Renaming one of a pair breaks the link.
    void paintsOnlyInsideItsBox_data();
    void paintsOnlyInsideItsBox();
    void arrowsAreBlue_data();
    void arrowsAreBlue();
    void arrowPointsTheWayOfItsMovement_data();
    void arrowPointsTheWayOfItsMovement();
    void disabledButtonIsTheGreyedPicture_data();
    void disabledButtonIsTheGreyedPicture();
    void checkMarkIsGreen();
    void iconIsBlueLetterUnderWhiteArch();
    void iconHasAllSizes();
    void pixmapsHaveDevicePixelsForTheirRatio_data();
    void pixmapsHaveDevicePixelsForTheirRatio();
    void rendererWritesPngPerSize();
    void rendererWritesOneIcoWithEverySize();
    void rendererWritesSetupPanel();
    void rendererRejectsBadPanelSize_data();
    void rendererRejectsBadPanelSize();
    void rendererRejectsBadArguments_data();
    void rendererRejectsBadArguments();
};

void PicturesTest::paintsOnlyInsideItsBox_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<QRectF>("box");
    // At design size, and scaled up into a box that is not at the origin.
    for (int i = 0; i < int(allPictures().size()); ++i) {
        const Picture& picture = allPictures()[std::size_t(i)];
        const qreal g = picture.grid;
        // The largest box here is 32 wide at (20, 12), so it ends at 52 by 44, well inside the 80
        // by 80 image.
        QTest::addRow("%s at design size", qPrintable(picture.name)) << i << QRectF(20, 12, g, g);
        // The icon becomes 1.5 * 32 = 48 wide and ends at 55 by 57, which leaves room on every
        // side for stray paint to show.
        QTest::addRow("%s scaled 1.5", qPrintable(picture.name))
            << i << QRectF(7, 9, 1.5 * g, 1.5 * g);
    }
}

void PicturesTest::paintsOnlyInsideItsBox()
{
    QFETCH(int, picture);
    QFETCH(QRectF, box);
    QImage image = blankImage({80, 80});
    QPainter painter(&image);
    // An unusual pen, so that a painting function that leaves its own pen behind, or a default
    // one, is noticed.
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    // Gives the painter a transform of its own. A function that resets the transform instead of
    // restoring it then fails the comparison below.
    painter.translate(1, 2);
    const QTransform before = painter.transform();
    // The box is moved back by the same amount, so the paint still lands on the box in image
    // coordinates: (20, 12) is passed as (19, 10) and shifted by (1, 2).
    allPictures()[std::size_t(picture)].paint(painter, box.translated(-1, -2));
    // The caller's painter comes back as it was handed over.
    QCOMPARE(painter.transform(), before);
    QCOMPARE(painter.pen(), pen);
    painter.end();

    const QRect inside = box.toAlignedRect();
    // Counts ink inside the box only. A 16 by 16 box has 256 pixels and needs more than 25 of them
    // inked, a 32 by 32 box more than 102.
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            if (inside.contains(x, y)) {
                // The two sides of the box are judged differently: inside, only pixels above the
                // ink limit count, while outside even the faintest antialiased pixel fails the
                // test.
                ink += alpha > inkAlpha ? 1 : 0;
            } else if (alpha != 0) {
                QFAIL(qPrintable(QStringLiteral("paint outside the box at %1, %2").arg(x).arg(y)));
            }
        }
    }
    // A picture worth the name covers more than a few pixels of its box.
    QVERIFY2(ink > inside.width() * inside.height() / 10, qPrintable(QString::number(ink)));
}

void PicturesTest::arrowsAreBlue_data()
{
    QTest::addColumn<Arrow>("arrow");
    // Device pixels per logical pixel. At 2x the arrow is drawn on twice as many pixels each way,
    // so its edges fall differently.
    QTest::addColumn<qreal>("ratio");
    for (int a = 0; a <= int(Arrow::DownThenRight); ++a) {
        QTest::addRow("arrow %d at 1x", a) << Arrow(a) << 1.0;
        QTest::addRow("arrow %d at 2x", a) << Arrow(a) << 2.0;
    }
}

void PicturesTest::arrowsAreBlue()
{
    QFETCH(Arrow, arrow);
    QFETCH(qreal, ratio);
    const QImage image = asImage(arrowPixmap(arrow, ratio));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A fully transparent pixel has no colour worth judging.
            if (c.alpha() == 0) {
                continue;
            }
            // Antialiased edges are blue too, only less opaque.
            QVERIFY2(c.red() == 0 && c.green() == 0, qPrintable(c.name(QColor::HexArgb)));
            // The strength of the blue is checked on ink only. At low alpha, colours kept
            // multiplied by alpha are rounded coarsely and may come back somewhat off, whereas a
            // zero red or green stays zero.
            if (c.alpha() > inkAlpha) {
                QVERIFY2(c.blue() > 240, qPrintable(c.name(QColor::HexArgb)));
            }
        }
    }
}

void PicturesTest::arrowPointsTheWayOfItsMovement_data()
{
    // tail: the side the movement comes from, where the shaft meets the
    // edge of the picture; head: the way the arrow points at its end.
    QTest::addColumn<Arrow>("arrow");
    QTest::addColumn<Side>("tail");
    QTest::addColumn<Side>("head");
    // Tail and head lie on neighbouring sides for a turn and on opposite sides for a straight
    // arrow. The test picks its check from that, so a row needs no separate mark for it.
    QTest::newRow("leftwards, then up") << Arrow::LeftThenUp << Side::Right << Side::Top;
    QTest::newRow("leftwards") << Arrow::Left << Side::Right << Side::Left;
    QTest::newRow("leftwards, then down") << Arrow::LeftThenDown << Side::Right << Side::Bottom;
    QTest::newRow("upwards, then right") << Arrow::UpThenRight << Side::Bottom << Side::Right;
    QTest::newRow("upwards") << Arrow::Up << Side::Bottom << Side::Top;
    QTest::newRow("upwards, then left") << Arrow::UpThenLeft << Side::Bottom << Side::Left;
    QTest::newRow("rightwards, then down") << Arrow::RightThenDown << Side::Left << Side::Bottom;
    QTest::newRow("rightwards") << Arrow::Right << Side::Left << Side::Right;
    QTest::newRow("rightwards, then up") << Arrow::RightThenUp << Side::Left << Side::Top;
    QTest::newRow("downwards, then left") << Arrow::DownThenLeft << Side::Top << Side::Left;
    QTest::newRow("downwards") << Arrow::Down << Side::Top << Side::Bottom;
    QTest::newRow("downwards, then right") << Arrow::DownThenRight << Side::Top << Side::Right;
}

void PicturesTest::arrowPointsTheWayOfItsMovement()
{
    QFETCH(Arrow, arrow);
    QFETCH(Side, tail);
    QFETCH(Side, head);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = asImage(arrowPixmap(arrow, ratio));
        // Only the tail runs out to the edge; the head stays inside.
        for (const Side side : {Side::Top, Side::Right, Side::Bottom, Side::Left}) {
            // An equality, not just a check of the tail: ink is required on the tail's side and
            // forbidden on the other three.
            QCOMPARE(edgeHasInk(image, side), side == tail);
        }
        // For an arrow to the left, head is 3, so across is (3 + 1) % 4 = 0: the reach to the top
        // is compared with the reach to the bottom. A turn is measured along the head's own axis
        // and needs a lead of 1.5 logical pixels, which is 3 device pixels at 2x.
        if (head == opposite(tail)) {
            // Straight on: the head is symmetric across the shaft.
            const Side across = Side((int(head) + 1) % 4);
            // One logical pixel of difference is allowed, since a shaft need not fall exactly on
            // the middle of an even number of pixels.
            QVERIFY(std::abs(reach(image, across) - reach(image, opposite(across))) <= ratio);
        } else {
            // A turn: the head reaches out further to the side it turns to.
            QVERIFY2(reach(image, head) >= reach(image, opposite(head)) + 1.5 * ratio,
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(reach(image, head))
                                    .arg(reach(image, opposite(head)))));
        }
    }
}

void PicturesTest::disabledButtonIsTheGreyedPicture_data()
{
    QTest::addColumn<ButtonPicture>("picture");
    QTest::addColumn<qreal>("ratio");
    // Written out by name instead of by number, so that a failing row tells which picture it was.
    const std::pair<const char*, ButtonPicture> buttons[] = {
        {"pointing hand", ButtonPicture::PointingHand}, {"gears", ButtonPicture::Gears},
        {"question mark", ButtonPicture::QuestionMark}, {"door", ButtonPicture::Door},
        {"check mark", ButtonPicture::CheckMark},
    };
    for (const auto& [name, picture] : buttons) {
        QTest::addRow("%s at 1x", name) << picture << 1.0;
        QTest::addRow("%s at 2x", name) << picture << 2.0;
    }
}

void PicturesTest::disabledButtonIsTheGreyedPicture()
{
    QFETCH(ButtonPicture, picture);
    QFETCH(qreal, ratio);
    const QIcon icon = buttonIcon(picture);
    // The size is in logical pixels and the ratio multiplies it: at 2x the pixmap is 32 by 32.
    const QPixmap normalPixmap = icon.pixmap(QSize(16, 16), ratio, QIcon::Normal);
    const QPixmap disabledPixmap = icon.pixmap(QSize(16, 16), ratio, QIcon::Disabled);
    const QSize devicePixels = QSize(16, 16) * ratio;
    // The sizes are settled before the pixels, because the loop below takes its bounds from the
    // normal image and reads both images with them.
    QCOMPARE(normalPixmap.size(), devicePixels);
    QCOMPARE(disabledPixmap.size(), devicePixels);

    const QImage normal = asImage(normalPixmap);
    const QImage disabled = asImage(disabledPixmap);
    // Pixels of the enabled picture with a strong colour. Without this count, a picture that is
    // grey in both states would pass as properly greyed.
    int colourful = 0;
    for (int y = 0; y < normal.height(); ++y) {
        for (int x = 0; x < normal.width(); ++x) {
            const QColor n = normal.pixelColor(x, y);
            const QColor d = disabled.pixelColor(x, y);
            // The same outline, so the button keeps its picture.
            QCOMPARE(d.alpha(), n.alpha());
            if (d.alpha() > inkAlpha) {
                // Pure grey has saturation 0. The limit of 16 out of 255 leaves room for rounding.
                QVERIFY2(d.hsvSaturation() < 16, qPrintable(d.name()));
            }
            if (n.alpha() > inkAlpha && n.hsvSaturation() > 96) {
                ++colourful;
            }
        }
    }
    // At 1x more than 256 / 20 = 12 colourful pixels are needed, at 2x more than 1024 / 20 = 51.
    QVERIFY2(colourful > normal.width() * normal.height() / 20,
             qPrintable(QString::number(colourful)));
}

void PicturesTest::checkMarkIsGreen()
{
    const QImage image = asImage(buttonIcon(ButtonPicture::CheckMark).pixmap(QSize(16, 16), 2.0));
    int green = 0;
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > inkAlpha) {
                ++ink;
                // Green is hue 120, so hues from 91 to 149 count. A grey pixel has hue -1 and
                // falls outside, and the saturation limit keeps pale pixels out as well.
                green += (c.hsvSaturation() > 128 && std::abs(c.hsvHue() - 120) < 30) ? 1 : 0;
            }
        }
    }
    // More than half, and strictly so: an empty picture gives 0 > 0 and fails.
    QVERIFY2(green > ink / 2, qPrintable(QStringLiteral("%1 of %2").arg(green).arg(ink)));
}

void PicturesTest::iconIsBlueLetterUnderWhiteArch()
{
    const QImage image = asImage(programIconPixmap(32, 2.0));
    const int size = image.width();
    // Transparent corners; white mostly in the upper half, blue mostly below.
    QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
    QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
    int whiteTop = 0, whiteBottom = 0, blueTop = 0, blueBottom = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Only fully opaque pixels are sorted by colour, since soft edges would blur the
            // count.
            if (c.alpha() < 255) {
                continue;
            }
            const bool top = y < size / 2;
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                // The condition chooses which counter is raised. Pixels that are neither near
                // white nor strong blue go into no counter.
                ++(top ? whiteTop : whiteBottom);
            } else if (c.red() < 40 && c.green() < 40 && c.blue() > 200) {
                ++(top ? blueTop : blueBottom);
            }
        }
    }
    // The image is 64 pixels wide, so the area is 4096: white needs more than 409 pixels above the
    // middle, blue more than 204 below it.
    const int area = size * size;
    QVERIFY2(whiteTop > area / 10 && whiteTop > 3 * whiteBottom,
             qPrintable(QStringLiteral("white %1 above, %2 below").arg(whiteTop).arg(whiteBottom)));
    QVERIFY2(blueBottom > area / 20 && blueBottom > blueTop,
             qPrintable(QStringLiteral("blue %1 above, %2 below").arg(blueTop).arg(blueBottom)));
}

void PicturesTest::iconHasAllSizes()
{
    const QIcon icon = programIcon();
    const QList<QSize> available = icon.availableSizes();
    for (const int size : {16, 32, 48, 64}) {
        // Asked before any pixmap is fetched, because QIcon may scale a larger picture down and so
        // hide a missing size.
        QVERIFY2(available.contains(QSize(size, size)), qPrintable(QString::number(size)));
        // Each size is drawn for that size, not an empty placeholder.
        const QImage image = asImage(icon.pixmap(QSize(size, size)));
        QCOMPARE(image.size(), QSize(size, size));
        // A quarter of the square must be inked: more than 64 pixels at size 16, more than 1024 at
        // size 64.
        int ink = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                ink += isInk(image, x, y) ? 1 : 0;
            }
        }
        QVERIFY2(ink > size * size / 4, qPrintable(QStringLiteral("%1: %2").arg(size).arg(ink)));
    }
}

void PicturesTest::pixmapsHaveDevicePixelsForTheirRatio_data()
{
    // The pixmaps are made while the rows are built. That works because the application object
    // already exists by then.
    QTest::addColumn<QPixmap>("pixmap");
    QTest::addColumn<QSize>("logicalSize");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("arrow at 1x") << arrowPixmap(Arrow::Left, 1.0) << QSize(16, 16) << 1.0;
    QTest::newRow("arrow at 2x") << arrowPixmap(Arrow::Left, 2.0) << QSize(16, 16) << 2.0;
    // A ratio that is not whole: 16 * 1.5 gives 24 device pixels.
    QTest::newRow("arrow at 1.5x") << arrowPixmap(Arrow::Left, 1.5) << QSize(16, 16) << 1.5;
    QTest::newRow("info picture at 1x") << programIconPixmap(36, 1.0) << QSize(36, 36) << 1.0;
    QTest::newRow("info picture at 2x") << programIconPixmap(36, 2.0) << QSize(36, 36) << 2.0;
}

void PicturesTest::pixmapsHaveDevicePixelsForTheirRatio()
{
    QFETCH(QPixmap, pixmap);
    QFETCH(QSize, logicalSize);
    QFETCH(qreal, ratio);
    QCOMPARE(pixmap.devicePixelRatio(), ratio);
    // The pixmap's own size is in device pixels, 72 for the info picture at 2x, while the size
    // without the ratio must come back as 36.
    QCOMPARE(pixmap.size(), (QSizeF(logicalSize) * ratio).toSize());
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(logicalSize));
}

void PicturesTest::rendererWritesPngPerSize()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // Neither folder exists in the fresh temporary one, so the renderer has to create the whole
    // path.
    const QString outDir = out.filePath(QStringLiteral("icons/hicolor"));
    QCOMPARE(
        renderIcons({outDir, QStringLiteral("32"), QStringLiteral("48"), QStringLiteral("256")}),
        0);

    for (const int size : {32, 48, 256}) {
        // Both %2 places take the same number, giving 32x32/stromarix.png for size 32.
        const QImage image(QStringLiteral("%1/%2x%2/stromarix.png").arg(outDir).arg(size));
        // A file that is missing or cannot be read gives a null image of size 0 by 0, which fails
        // here before its pixels are asked for.
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(image.pixelColor(0, size - 1).alpha(), 0);
        // The same drawing the window shows at that size.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32), asImage(programIconPixmap(size)));
    }
}

void PicturesTest::rendererWritesOneIcoWithEverySize()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString file = out.filePath(QStringLiteral("stromarix.ico"));
    QCOMPARE(renderIcons({QStringLiteral("--ico"), file, QStringLiteral("16"), QStringLiteral("48"),
                          QStringLiteral("256")}),
             0);

    QImageReader reader(file, "ico");
    QCOMPARE(reader.imageCount(), 3);
    QList<int> sizes;
    // The reader starts at the first image, so it reads before it moves on. Testing for the next
    // image first would skip one.
    do {
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // The width that was read picks the picture to compare with, so the order of the images in
        // the file does not matter; sorting the sizes afterwards serves the same end.
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                 asImage(programIconPixmap(image.width())));
        sizes.append(image.width());
    } while (reader.jumpToNextImage());
    std::sort(sizes.begin(), sizes.end());
    QCOMPARE(sizes, (QList<int>{16, 48, 256}));

    // An icon file cannot hold more than 256 pixels a side.
    QVERIFY(renderIcons({QStringLiteral("--ico"), file, QStringLiteral("512")}) > 0);
}

void PicturesTest::rendererWritesSetupPanel()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString file = out.filePath(QStringLiteral("panel.bmp"));
    QCOMPARE(renderIcons({QStringLiteral("--panel"), file, QStringLiteral("164x314")}), 0);

    QImageReader reader(file, "bmp");
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(164, 314));
    // The setup program's pages take a plain bitmap: no alpha.
    QVERIFY(!image.hasAlphaChannel());
    // A blue ground, not white: the only white is the icon's arch, in the upper half.
    for (const QPoint corner : {QPoint(0, 0), QPoint(163, 0), QPoint(0, 313), QPoint(163, 313)}) {
        // Blue must lead both other colours by at least 30, so neither grey nor black passes for
        // the ground.
        const QColor c = image.pixelColor(corner);
        QVERIFY2(
            c.blue() - std::max(c.red(), c.green()) >= 30 && c.red() < 240 && c.green() < 240,
            qPrintable(QStringLiteral("%1,%2: %3").arg(corner.x()).arg(corner.y()).arg(c.name())));
    }
    int whiteAbove = 0;
    int whiteBelow = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                // The middle of 314 rows is 157: rows 0 to 156 count as above.
                ++(y < image.height() / 2 ? whiteAbove : whiteBelow);
            }
        }
    }
    // 164 * 3 / 4 is 123, and 123 * 123 = 15129, so more than 1512 white pixels are needed in the
    // upper half. The lower half may have none.
    constexpr int iconSide = 164 * 3 / 4; // as wide as the renderer paints it
    QVERIFY2(
        whiteAbove > iconSide * iconSide / 10 && whiteBelow == 0,
        qPrintable(QStringLiteral("white %1 above, %2 below").arg(whiteAbove).arg(whiteBelow)));
}

void PicturesTest::rendererRejectsBadPanelSize_data()
{
    // A list, because the number of arguments is itself part of what is tested: none, one or two.
    QTest::addColumn<QStringList>("size");
    QTest::newRow("no size") << QStringList{};
    QTest::newRow("one number") << QStringList{"164"};
    QTest::newRow("no height") << QStringList{"164x"};
    QTest::newRow("zero width") << QStringList{"0x314"};
    QTest::newRow("too large") << QStringList{"164x100000"};
    QTest::newRow("two sizes") << QStringList{"164x314", "328x628"};
}

void PicturesTest::rendererRejectsBadPanelSize()
{
    QFETCH(QStringList, size);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString file = out.filePath(QStringLiteral("panel.bmp"));
    // More than 0 means the tool itself refused. The -1 of renderIcons() for a crash or a timeout
    // would not pass.
    QVERIFY(renderIcons(QStringList{QStringLiteral("--panel"), file} + size) > 0);
    // The refusal has to come before the file is opened, or an empty one would be left behind.
    QVERIFY(!QFile::exists(file));
}

void PicturesTest::rendererRejectsBadArguments_data()
{
    QTest::addColumn<QStringList>("sizes");
    QTest::newRow("no size") << QStringList{};
    // A good size comes first on purpose: a renderer that checks each size only when its turn
    // comes would already have written the picture for 32.
    QTest::newRow("zero") << QStringList{"32", "0"};
    QTest::newRow("negative") << QStringList{"-16"};
    QTest::newRow("not a number") << QStringList{"32", "big"};
    QTest::newRow("too large") << QStringList{"100000"};
    QTest::newRow("not a size or scalable") << QStringList{"svg"};
}

void PicturesTest::rendererRejectsBadArguments()
{
    QFETCH(QStringList, sizes);
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess tool;
    // Started here and not through renderIcons(), because the error output is needed as well as
    // the exit code.
    tool.start(QStringLiteral(STROMARIX_RENDER_ICONS), QStringList{out.path()} + sizes);
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY(tool.exitCode() != 0);
    // A refusal must also say something on the error output, not only return a code.
    QVERIFY(!tool.readAllStandardError().isEmpty());
    // Nothing is written when any size is wrong.
    QVERIFY(QDir(out.path()).isEmpty());
}

// Creates the application before any test runs, which QPixmap needs. The moc file is included
// after it because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(PicturesTest)
#include "pictures_test.moc"
