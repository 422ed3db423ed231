#pragma once

// Makers and checks shared by the tests of the text, barcode and hatch
// entities and of their job-file form.

#include "entities/KEntityBarcode.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "entities/text/KEntityText.h"
#include "tests/entities/BarcodeTestSupport.h"

#include <gtest/gtest.h>

#include <QPolygonF>

#include <initializer_list>

namespace EntityKindsTest {

inline KTextFields trueType(const QString &text, double height = 10, double width = 10, double space = 1)
{
    KTextFields f;
    f.text = text;
    f.fontName = QStringLiteral("DejaVu Sans");
    f.charHeightScale = height;
    f.charWidthScale = width;
    f.charSpace = space;
    return f;
}

inline QSharedPointer<KEntityText> make(const KTextFields &f)
{
    return QSharedPointer<KEntityText>(new KEntityText(f));
}

inline const KEntityText &asText(const KEntityHandle &h)
{
    return *static_cast<const KEntityText *>(h.data());
}

inline KBarcodeParams qr(const QString &text = QStringLiteral("TEXT"))
{
    KBarcodeParams p;
    p.text = text;
    return p;
}

inline KEntityBarcode &barcode(const KEntityHandle &h)
{
    return *static_cast<KEntityBarcode *>(h.data());
}

// The vertices of a barcode's outlines, in order.
inline QList<QPointF> vertexPoints(const KEntityBarcode &b)
{
    QList<QPointF> out;
    for (const KEntityHandle &h : b.outlines())
        for (const KPolylineVertex &v : static_cast<const KEntityPolyline *>(h.data())->vertices())
            out << QPointF(v.x, v.y);
    return out;
}

// The outlines of a barcode as one path, each closed.
inline QPainterPath outlinePath(const KEntityBarcode &b)
{
    QPainterPath path;
    for (const KEntityHandle &h : b.outlines()) {
        const auto *poly = dynamic_cast<const KEntityPolyline *>(h.data());
        EXPECT_TRUE(poly);
        if (!poly)
            continue;
        const QList<KPolylineVertex> v = poly->vertices();
        for (int i = 0; i < v.size(); ++i) {
            if (i == 0)
                path.moveTo(v[i].x, v[i].y);
            else
                path.lineTo(v[i].x, v[i].y);
        }
        path.closeSubpath();
    }
    return path;
}

// What a reader decodes from the barcode's outlines.
inline QString decode(const KEntityBarcode &b, ZXing::BarcodeFormat format = ZXing::BarcodeFormat::QRCode)
{
    const QRectF box = b.boundingRect();
    return BarcodeTest::decodeZxing(BarcodeTest::rasterise(outlinePath(b), box, 100.0 / box.width(), 40), format);
}

inline void expectNear(const QList<QPointF> &a, const QList<QPointF> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i].x(), b[i].x(), 1e-6) << i;
        ASSERT_NEAR(a[i].y(), b[i].y(), 1e-6) << i;
    }
}

inline void expectRectNear(const QRectF &a, const QRectF &b, double tol = 1e-6)
{
    EXPECT_NEAR(a.left(), b.left(), tol);
    EXPECT_NEAR(a.top(), b.top(), tol);
    EXPECT_NEAR(a.right(), b.right(), tol);
    EXPECT_NEAR(a.bottom(), b.bottom(), tol);
}

inline KEntityHandle square(double x1, double y1, double x2, double y2)
{
    return KEntityHandle(new KEntityPolyline({{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}}));
}

// An enabled pass of parallel lines on pen 3.
inline KHatchParam lines(int type, double distance)
{
    KHatchParam p;
    p.enable = true;
    p.type = type;
    p.distance = distance;
    p.penNo = 3;
    return p;
}

// An enabled one-way pass on pen 2, 0.2 apart, at the angle.
inline KHatchParam oneWayPass(double angle = 0.3)
{
    KHatchParam p = lines(KHatchParam::OneWay, 0.2);
    p.penNo = 2;
    p.angle = angle;
    return p;
}

// An enabled two-way pass on pen 3.
inline KHatchParam twoWayPass(double distance, double angle = 0)
{
    KHatchParam p = lines(KHatchParam::TwoWay, distance);
    p.angle = angle;
    return p;
}

inline QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

} // namespace EntityKindsTest
