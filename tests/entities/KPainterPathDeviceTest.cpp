// Path-recording paint device and the text utility functions.
#include "VarnokTest.h"
#include "entities/dxftext/KPainterPathDevice.h"
#include "entities/dxftext/KPainterPathEngine.h"
#include "entities/dxftext/KTextUtils.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A closed sub-path ends where it starts.
bool allSubpathsClosed(const QPainterPath &path)
{
    // toSubpathPolygons() starts a new polygon at each move, so each outline of a letter is judged
    // by itself. A path without outlines passes, so it is the bounds checks in the caller that
    // rule out an empty recording.
    for (const QPolygonF &poly : path.toSubpathPolygons()) {
        if (poly.size() < 3 || poly.first() != poly.last())
            return false;
    }
    return true;
}

} // namespace

TEST(KPainterPathDevice, TextIsRecordedAsClosedOutlinesWithThePenColourAsBrush)
{
    KPainterPathDevice device;
    QPainter painter(&device);
    painter.setPen(QColor(200, 10, 20));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.drawText(QPointF(100, 200), QStringLiteral("Hi"));
    painter.end();

    // The two letters arrive as a single record: one drawText() call gives one item, whatever the
    // number of glyphs in the string.
    const QList<KPainterPath> items = device.paths();
    ASSERT_EQ(items.size(), 1);
    const KPainterPath &text = items.first();
    // Text is stored as a filled shape, so the painter's pen colour has to move into the brush and
    // the item must carry no pen. With a pen left on it, the letters would be stroked as well as
    // filled.
    EXPECT_EQ(text.brush().color(), QColor(200, 10, 20));
    EXPECT_TRUE(text.flags() & KPainterPath::BrushColorValid);
    EXPECT_EQ(text.pen().style(), Qt::NoPen);
    EXPECT_EQ(text.path().fillRule(), Qt::WindingFill);
    EXPECT_TRUE(allSubpathsClosed(text.path()));
    const QRectF r = text.boundingRect();
    // The baseline is at y = 200 and neither letter hangs below it, so the bottom stays under 201.
    // Letters from a 40 pixel font rise less than 40, which keeps the top above 160.
    EXPECT_GT(r.left(), 100);
    EXPECT_LT(r.left(), 110);
    EXPECT_LT(r.bottom(), 201);
    EXPECT_GT(r.top(), 160);
}

TEST(KPainterPathDevice, TransformIsBakedIn)
{
    KPainterPathDevice device;
    QPainter painter(&device);
    painter.translate(10, 20);
    painter.rotate(90);
    painter.scale(2, 2);
    // Qt applies the last call first. Scaling makes the rectangle 10 x 2, the quarter turn maps
    // (x, y) to (-y, x) and gives x -2..0, y 0..10, and the shift by (10, 20) gives x 8..10, y
    // 20..30.
    painter.drawRect(QRectF(0, 0, 5, 1));
    painter.resetTransform();
    painter.translate(-5000, -7000); // far outside the 640 x 480 surface
    painter.drawRect(QRectF(0, 0, 1, 1));
    painter.end();

    const QList<KPainterPath> items = device.paths();
    ASSERT_EQ(items.size(), 2);
    const QRectF first = items[0].boundingRect();
    EXPECT_NEAR(first.left(), 8, 1e-9);
    EXPECT_NEAR(first.right(), 10, 1e-9);
    EXPECT_NEAR(first.top(), 20, 1e-9);
    EXPECT_NEAR(first.bottom(), 30, 1e-9);
    // QPainter starts with a solid black pen, yet the recorded rectangle has none: filled shapes
    // drop the pen, while the line in the next test keeps its own.
    EXPECT_EQ(items[0].pen().style(), Qt::NoPen);
    EXPECT_EQ(items[0].path().fillRule(), Qt::WindingFill);
    // The item is recorded at its full place and size, so nothing is clipped to the surface. A
    // pure shift by whole numbers is exact, hence no tolerance.
    EXPECT_EQ(items[1].boundingRect(), QRectF(-5000, -7000, 1, 1));
}

TEST(KPainterPathDevice, LinesPolygonsAndImages)
{
    KPainterPathDevice device;
    QPainter painter(&device);
    const QPen pen(QColor(0, 0, 255), 3);
    painter.setPen(pen);
    painter.drawLine(QPointF(1, 2), QPointF(30, 40));
    ASSERT_EQ(device.paths().size(), 1);
    const KPainterPath line = device.paths().first();
    // A line has no area to fill, so it must keep the whole pen, width 3 included.
    EXPECT_EQ(line.pen(), pen);
    ASSERT_EQ(line.elementCount(), 2);
    EXPECT_EQ(line.path().elementAt(0).type, QPainterPath::MoveToElement);
    EXPECT_EQ(QPointF(line.path().elementAt(1)), QPointF(30, 40));

    painter.drawImage(QPointF(0, 0), QImage(8, 8, QImage::Format_ARGB32));
    painter.drawPixmap(QPointF(0, 0), QPixmap(8, 8));
    // Images and pixmaps are accepted but leave no record, so the count stays at the one line
    // drawn before.
    EXPECT_EQ(device.paths().size(), 1);

    // Direct engine calls: no point records nothing, one point a single move.
    QPaintEngine *engine = painter.paintEngine();
    const QPointF one(7, 8);
    // The count decides, not the pointer: with a count of 0 the valid point behind it must not be
    // recorded.
    engine->drawPolygon(&one, 0, QPaintEngine::OddEvenMode);
    EXPECT_EQ(device.paths().size(), 1);
    engine->drawPolygon(&one, 1, QPaintEngine::WindingMode);
    ASSERT_EQ(device.paths().size(), 2);
    EXPECT_EQ(device.paths().last().elementCount(), 1);
    EXPECT_EQ(device.paths().last().path().fillRule(), Qt::WindingFill);

    const QPointF tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    painter.setBrush(QBrush(QColor()));
    // The fill rule follows the mode: WindingMode gave a winding fill above, while ConvexMode
    // falls to odd-even.
    engine->drawPolygon(tri, 3, QPaintEngine::ConvexMode);
    const KPainterPath poly = device.paths().last();
    EXPECT_EQ(poly.path().fillRule(), Qt::OddEvenFill);
    EXPECT_EQ(poly.pen().style(), Qt::NoPen);
    // One move and two lines. A reader of the path must not expect the first corner to be repeated
    // at the end.
    EXPECT_EQ(poly.elementCount(), 3); // no closing segment
    painter.end();
    // The engine pointer is used after painter.end(), so the engine has to live on with the device
    // and not with the painting session.
    EXPECT_EQ(engine->type(), QPaintEngine::User);
}

TEST(KPainterPathDevice, MetricsAndItemHelpers)
{
    // metric() is protected in QPaintDevice, so a derived type is needed to call it. Taking an int
    // lets the test pass 13, which has no answer of its own.
    struct Probe : KPainterPathDevice
    {
        int ask(int m) const { return metric(PaintDeviceMetric(m)); }
    } probe;
    // The millimetre sizes equal the pixel sizes and do not follow from the resolution: 640 pixels
    // at 72 dpi would be about 226 mm.
    const QList<QPair<int, int>> answers = {{QPaintDevice::PdmWidth, 640}, {QPaintDevice::PdmHeight, 480},
        {QPaintDevice::PdmWidthMM, 640}, {QPaintDevice::PdmHeightMM, 480}, {QPaintDevice::PdmNumColors, -1},
        {QPaintDevice::PdmDepth, 32}, {QPaintDevice::PdmDpiX, 72}, {QPaintDevice::PdmPhysicalDpiY, 72},
        {QPaintDevice::PdmDevicePixelRatio, 1}, {QPaintDevice::PdmDevicePixelRatioScaled, 1}};
    for (const auto &a : answers)
        EXPECT_EQ(probe.ask(a.first), a.second) << a.first;
    VarnokTest::MessageCapture log;
    EXPECT_EQ(probe.ask(13), 0);
    EXPECT_TRUE(log.contains("KPainterPathDevice::metric(), unhandled metric 13"));
    EXPECT_NE(probe.paintEngine(), nullptr);

    KPainterPath item;
    EXPECT_TRUE(item.isEmpty());
    EXPECT_EQ(item.auxValue(), -1.0);
    item.addPoint(QPointF(5, 5));
    // The bounds of a lone point reach back to the origin, so (5, 5) gives a 5 x 5 rectangle and
    // not an empty one.
    EXPECT_EQ(item.boundingRect(), QRectF(0, 0, 5, 5));
    item.setTag(3);
    KPainterPath copy(item);
    copy.applyTransform(QTransform::fromTranslate(1, 1));
    EXPECT_EQ(copy.points().first(), QPointF(6, 6));
    EXPECT_EQ(item.points().first(), QPointF(5, 5));
    EXPECT_EQ(copy.tag(), 3);
    KPainterPath rect;
    // The corners are given in reverse, so width and height are negative. addRect() puts them in
    // order: the path starts at (1, 1), has (4, 3) opposite, and its fifth element returns to the
    // start.
    rect.addRect(QRectF(QPointF(4, 3), QPointF(1, 1)));
    ASSERT_EQ(rect.elementCount(), 5);
    EXPECT_EQ(QPointF(rect.path().elementAt(0)), QPointF(1, 1));
    EXPECT_EQ(QPointF(rect.path().elementAt(2)), QPointF(4, 3));
    rect.scalePath(2, -1);
    // x 1..4 doubles to 2..8, and y 1..3 is mirrored to -3..-1.
    EXPECT_EQ(rect.boundingRect(), QRectF(QPointF(2, -3), QPointF(8, -1)));
}

TEST(KTextUtils, Table)
{
    EXPECT_TRUE(isShxFontName("Romans.SHX"));
    EXPECT_TRUE(isShxFontName("a.shx.ttf"));
    EXPECT_TRUE(isShxFontName("bigfont.SHX"));
    EXPECT_FALSE(isShxFontName("romans"));
    EXPECT_FALSE(isShxFontName("ARIAL.TTF"));

    // The third row shows that decoded text is scanned again: U+005C is a backslash, which joins
    // the following U+0041 to form a new escape, and that becomes "A". Too few digits or a missing
    // backslash leaves the text as it was.
    const QList<QPair<QString, QString>> escapes = {
        {QStringLiteral("\\u+4e2d"), QStringLiteral("\u4e2d")},
        {QStringLiteral("a\\U+00B0b"), QStringLiteral("a\u00b0b")},
        {QStringLiteral("\\U+005CU+0041"), QStringLiteral("A")},
        {QStringLiteral("\\U+12"), QStringLiteral("\\U+12")},
        {QStringLiteral("U+0041"), QStringLiteral("U+0041")},
        {QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto &e : escapes)
        EXPECT_EQ(decodeUnicodeEscapes(e.first), e.second) << e.first.toStdString();

    // The flag says whether the first rectangle counts. QRectF::united() would ignore one without
    // width and height, but here a counted empty rectangle still pulls the result to the origin.
    // Negative sizes are put in order first: (2, 2, -2, -2) covers 0..2.
    EXPECT_EQ(unitedRect(QRectF(0, 0, 0, 0), true, QRectF(5, 5, 1, 1)), QRectF(0, 0, 6, 6));
    EXPECT_EQ(unitedRect(QRectF(0, 0, 9, 9), false, QRectF(5, 5, 1, 1)), QRectF(5, 5, 1, 1));
    EXPECT_EQ(unitedRect(QRectF(2, 2, -2, -2), true, QRectF(5, 5, 1, 1)), QRectF(0, 0, 6, 6));
    EXPECT_EQ(unitedRectPoint(QRectF(), false, QPointF(3, 4)), QRectF(3, 4, 0, 0));
    EXPECT_EQ(unitedRectPoint(QRectF(0, 0, 1, 1), true, QPointF(-1, 4)), QRectF(-1, 0, 2, 4));

    EXPECT_FALSE(isValidCoordinate(1e12));
    EXPECT_TRUE(isValidCoordinate(-999999999999.0));
    EXPECT_FALSE(isValidCoordinate(std::nan("")));
    EXPECT_FALSE(isValidCoordinate(INFINITY));
    EXPECT_TRUE(isNotFinite(-INFINITY));
    EXPECT_TRUE(isNanValue(std::nan("")));

    // A value within the tolerance of a bound is treated as lying on it, so the flag alone decides
    // whether 1.00001 is in the range. The bounds may come in either order.
    EXPECT_FALSE(inRangeWithTolerance(1.00001, 1, 2, false, 0.001));
    EXPECT_TRUE(inRangeWithTolerance(1.00001, 1, 2, true, 0.001));
    EXPECT_TRUE(inRangeWithTolerance(1.5, 2, 1, false, 0.001));
    EXPECT_FALSE(inRangeWithTolerance(2.5, 2, 1, true, 0.001));
    EXPECT_TRUE(fuzzyEqual(1.0, 1.00009));
    EXPECT_FALSE(fuzzyEqual(1.0, 1.0001));
    EXPECT_TRUE(nearlyEqual(1.0, 1.4, 0.5));

    EXPECT_DOUBLE_EQ(degreesToRadians(180), 3.141592653589793);
    EXPECT_DOUBLE_EQ(radiansToDegrees(3.141592653589793), 180);
    EXPECT_DOUBLE_EQ(radiansToGradians(3.141592653589793), 200);
    EXPECT_DOUBLE_EQ(gradiansToDegrees(100), 90);
}
