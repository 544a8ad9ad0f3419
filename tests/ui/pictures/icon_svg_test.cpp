// The icon's SVG form, which the renderer writes at build time from the
// painting: a valid vector drawing that shows what the painting shows.

#include "Pictures.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace {

QImage blankImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

class IconSvgTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void isAVectorDrawingOnTheDesignGrid();
    void drawsWhatThePaintingDraws_data();
    void drawsWhatThePaintingDraws();

private:
    QTemporaryDir m_out;
    QString m_svg;
};

void IconSvgTest::initTestCase()
{
    QVERIFY(m_out.isValid());
    QProcess tool;
    tool.start(QStringLiteral(STROMARIX_RENDER_ICONS), {m_out.path(), QStringLiteral("scalable")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    m_svg = m_out.filePath(QStringLiteral("scalable/stromarix.svg"));
    QVERIFY(QFile::exists(m_svg));
}

void IconSvgTest::isAVectorDrawingOnTheDesignGrid()
{
    QSvgRenderer svg(m_svg);
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBoxF(), QRectF(0, 0, 32, 32));

    QFile file(m_svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("<title>Stromarix</title>"));
    QVERIFY(text.contains("<path"));
    // Shapes, not a picture of them: an icon theme scales it.
    QVERIFY(!text.contains("<image"));
}

void IconSvgTest::drawsWhatThePaintingDraws_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("design size") << 32;
    QTest::newRow("twice") << 64;
    QTest::newRow("large") << 256;
}

void IconSvgTest::drawsWhatThePaintingDraws()
{
    QFETCH(int, size);
    QSvgRenderer svg(m_svg);
    QImage fromSvg = blankImage(size);
    QImage painted = blankImage(size);
    {
        QPainter painter(&fromSvg);
        svg.render(&painter, QRectF(0, 0, size, size));
    }
    {
        QPainter painter(&painted);
        stromarix::pictures::paintProgramIcon(painter, QRectF(0, 0, size, size));
    }
    // The SVG's numbers are rounded to a few decimals, so an antialiased edge
    // pixel may differ a little; a shape moved or recoloured shows up as
    // many pixels far apart.
    int farApart = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = fromSvg.pixel(x, y);
            const QRgb b = painted.pixel(x, y);
            const int diff =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            farApart += diff > 32 ? 1 : 0;
        }
    }
    QVERIFY2(farApart <= size * size / 400, qPrintable(QString::number(farApart)));
}

QTEST_MAIN(IconSvgTest)
#include "icon_svg_test.moc"
