/*
 * Checks that a barcode entity derives its outlines from its parameters, by decoding the drawn
 * code back to text and by comparing vertices and boxes. Transforms return a new entity whose
 * centre and matrix have changed while the nominal width and height stay, and whose outlines match
 * the mapped vertices of the source. Layer, user values and the encoding-failed mark travel with
 * it. Failed or oversized encodings must still leave an entity that can be queried, and must be
 * refused within a time limit.
 */
#include "entities/KEntityBarcode.h"

#include "BarcodeTestSupport.h"
#include "entities/KEntityPolyline.h"
#include "tests/entities/EntityKindsSupport.h"
#include "tests/entities/TestViewPort.h"
#include "tests/support/VarnokTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

using namespace EntityKindsTest;

namespace {

// Compares position and size with a small slack, since the boxes come from floating-point
// coordinates that have been through a matrix.
void expectRect(const QRectF &a, const QRectF &b)
{
    EXPECT_NEAR(a.left(), b.left(), 1e-6);
    EXPECT_NEAR(a.top(), b.top(), 1e-6);
    EXPECT_NEAR(a.width(), b.width(), 1e-6);
    EXPECT_NEAR(a.height(), b.height(), 1e-6);
}

} // namespace

TEST(KEntityBarcode, DefaultIsATenMillimetreQrCodeOfText)
{
    const KEntityBarcode b;
    EXPECT_EQ(b.type(), KEntity::Barcode);
    EXPECT_EQ(b.barcodeParams().format, 8192);
    // Centred on the origin with side 10, hence -5 to 5 on both axes.
    expectRect(b.boundingRect(), QRectF(-5, -5, 10, 10));
    EXPECT_FALSE(b.isEncodingFailed());
    EXPECT_EQ(decode(b), QStringLiteral("TEXT"));
    EXPECT_TRUE(b.hatchEnableContour && b.hatchContourFirst);
    EXPECT_TRUE(b.params().isEmpty());
    // The entity gives no points of its own; its geometry is reached through outlines() or
    // flatten().
    EXPECT_TRUE(b.toPoints(0.01).empty());
    for (const KEntityHandle &o : b.outlines()) {
        EXPECT_FALSE(o->isSelected());
        EXPECT_EQ(o->type(), KEntity::Polyline);
    }
    EXPECT_EQ(b.flatten(), b.outlines());
}

TEST(KEntityBarcode, TransformsRebuildFromTheParameters)
{
    // The centre lies away from the origin, so a transform taken about the wrong point changes the
    // result.
    KBarcodeParams p = qr(QStringLiteral("transform me"));
    p.cx = 20;
    p.cy = 10;
    KEntityHandle src(new KEntityBarcode(p));
    src->setLayer(4);
    src->setUserValue(QStringLiteral("rc"), 42);
    const KEntityBarcode &s = barcode(src);

    const KEntityHandle tHandle = src->translated(5, 0);
    // The reference points into the entity the handle owns, so the handle is kept in a local
    // variable for as long as the reference is used.
    const KEntityBarcode &t = barcode(tHandle);
    EXPECT_EQ(t.barcodeParams().cx, 25);
    QList<QPointF> moved = vertexPoints(s);
    for (QPointF &q : moved)
        q += QPointF(5, 0);
    expectNear(vertexPoints(t), moved);
    EXPECT_EQ(t.layer(), 4);
    EXPECT_EQ(t.outlines().first()->layer(), 4);

    const KEntityHandle scHandle = src->scaled(QPointF(20, 10), 2, 1);
    const KEntityBarcode &sc = barcode(scHandle);
    // The stretch is held in the matrix, not in the size: width stays 10, but the box is 20 wide,
    // from 20 - 10 = 10 to 30.
    EXPECT_EQ(sc.barcodeParams().width, 10);
    EXPECT_EQ(sc.barcodeParams().height, 10);
    EXPECT_EQ(sc.barcodeParams().transform, QTransform::fromScale(2, 1));
    expectRect(sc.boundingRect(), QRectF(10, 5, 20, 10));
    EXPECT_EQ(decode(sc), QStringLiteral("transform me"));

    const QPointF ref(0, 0);
    const KEntityHandle rHandle = src->rotated(ref, 90);
    const KEntityBarcode &r = barcode(rHandle);
    // A quarter turn about the origin sends (x, y) to (-y, x), so the centre (20, 10) goes to
    // (-10, 20).
    EXPECT_NEAR(r.barcodeParams().cx, -10, 1e-9);
    EXPECT_NEAR(r.barcodeParams().cy, 20, 1e-9);
    QTransform rot;
    rot.rotate(90);
    QList<QPointF> turned;
    for (const QPointF &q : vertexPoints(s))
        turned << rot.map(q);
    expectNear(vertexPoints(r), turned);

    const KEntityHandle shHandle = src->sheared(QPointF(20, 0), 0.5, 0);
    const KEntityBarcode &sh = barcode(shHandle);
    // The centre lies 10 above the reference in y, so it moves by 0.5 * 10 in x: 20 + 5 = 25.
    EXPECT_NEAR(sh.barcodeParams().cx, 25, 1e-9);
    EXPECT_EQ(sh.barcodeParams().transform, QTransform().shear(0.5, 0));

    // transforms accumulate: scale, then rotate
    const KEntityHandle srHandle = src->scaled(QPointF(20, 10), 2, 1)->rotated(QPointF(20, 10), 90);
    const KEntityBarcode &sr = barcode(srHandle);
    // In a QTransform product the left factor is applied first, so this reads scale, then rotate;
    // the other order gives a different matrix.
    EXPECT_EQ(sr.barcodeParams().transform, QTransform::fromScale(2, 1) * rot);
    // The 20 by 10 box turns about its own centre (20, 10) and becomes 10 by 20: x from 15 to 25,
    // y from 0 to 20.
    expectRect(sr.boundingRect(), QRectF(15, 0, 10, 20));

    const KEntityHandle rev = src->reversed();
    // Reversing leaves the vertices where they were, unlike the other transforms.
    expectNear(vertexPoints(barcode(rev)), vertexPoints(s));
    EXPECT_EQ(rev->userValue(QStringLiteral("rc")).toInt(), 42);
    EXPECT_EQ(barcode(src).barcodeParams().cx, 20); // the source never changes
}

TEST(KEntityBarcode, LayerPointsAndPainting)
{
    KEntityHandle h(new KEntityBarcode(qr()));
    // 67 does not fit in six bits; 67 - 64 = 3 is what remains, on the entity and on its outlines.
    h->setLayer(3 + 64);
    EXPECT_EQ(h->layer(), 3);
    for (const KEntityHandle &o : barcode(h).outlines())
        EXPECT_EQ(o->layer(), 3);
    const KEntityBarcode &b = barcode(h);
    EXPECT_EQ(h->startPoint(), b.outlines().first()->startPoint());
    EXPECT_EQ(h->endPoint(), b.outlines().last()->endPoint());
    const QPointF near = h->nearestPoint(QPointF(-7, 7));
    // The query point lies diagonally outside the corner (-5, 5), so that corner is the nearest
    // point of the code.
    EXPECT_NEAR(near.x(), -5, 1e-9);
    EXPECT_NEAR(near.y(), 5, 1e-9);
    // At 20 pixels per millimetre the cells are large enough to be drawn as outlines.
    TestViewPort::instance()->setFactor(20);
    QImage image(300, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Puts the origin at pixel 150, so the corner at -5 lands on 150 - 5 * 20 = 50. The loop below
    // looks one pixel to each side of it to allow for rasterising.
    painter.translate(150, 150);
    painter.scale(20, 20);
    h->paint(&painter);
    painter.end();
    bool drawn = false;
    for (int y = 49; y <= 51; ++y)
        for (int x = 49; x <= 51; ++x)
            drawn |= image.pixel(x, y) != QColor(Qt::white).rgb();
    EXPECT_TRUE(drawn); // the corner (-5, -5) of the finder pattern
}

TEST(KEntityBarcode, FailedEncodingsAreMarked)
{
    // Must exist before the entity is built, because the encoding and its message happen in the
    // constructor.
    VarnokTest::MessageCapture log;
    KBarcodeParams p = qr();
    p.format = 2048; // MaxiCode: the writer has none
    const KEntityBarcode maxi(p);
    EXPECT_TRUE(maxi.isEncodingFailed());
    // A failure here leaves three outlines with the full nominal box, so the entity can still be
    // found and drawn.
    EXPECT_EQ(maxi.outlines().size(), 3);
    expectRect(maxi.boundingRect(), QRectF(-5, -5, 10, 10));
    EXPECT_TRUE(log.contains(QStringLiteral("exception: ")));

    p.format = KEntityBarcode::Code16K;
    p.text.clear();
    const KEntityBarcode empty16k(p);
    EXPECT_TRUE(empty16k.isEncodingFailed());
    // This failure leaves no outlines at all, so the box, start point and flattened list have to
    // come back empty or zero instead of relying on a first outline.
    EXPECT_TRUE(empty16k.outlines().isEmpty());
    EXPECT_EQ(empty16k.boundingRect(), QRectF());
    EXPECT_EQ(const_cast<KEntityBarcode &>(empty16k).startPoint(), QPointF());
    EXPECT_TRUE(empty16k.flatten().isEmpty());

    p.format = KEntityBarcode::Code49;
    p.text = QStringLiteral("CODE 49");
    const KEntityBarcode c49(p);
    EXPECT_FALSE(c49.isEncodingFailed());
    EXPECT_FALSE(c49.outlines().isEmpty());

    // the marker follows the entity through its transforms
    KEntityHandle failed(new KEntityBarcode(qr(QString())));
    // An empty text also fails for this format; the second check shows that a good code does not
    // pick up the mark by being moved.
    EXPECT_TRUE(barcode(KEntityHandle(failed->translated(1, 1))).isEncodingFailed());
    EXPECT_FALSE(barcode(KEntityHandle(new KEntityBarcode(qr()))->translated(1, 1)).isEncodingFailed());
}

TEST(KEntityBarcode, OversizedJobValuesAreRefusedQuickly)
{
    QElapsedTimer timer;
    // Started before the first construction and read after the last, so the limit covers both
    // cases together.
    timer.start();
    KBarcodeParams p = qr();
    // Version 40 is the largest QR size, 177 modules a side, or 31329 modules.
    p.version = 40;
    p.cellGeomNumber = 1000;
    const KEntityBarcode big(p);
    EXPECT_TRUE(big.isEncodingFailed());
    EXPECT_EQ(big.outlines().size(), 3);
    p = qr();
    p.inverted = true;
    // This value still fits a 32-bit int, but twice it, one margin on each side, is 4000000000 and
    // does not.
    p.margin = 2000000000;
    p.cellGeomNumber = 2000000000;
    EXPECT_TRUE(KEntityBarcode(p).isEncodingFailed());
    EXPECT_LT(timer.elapsed(), kHangBoundMs);
}
