#include "entities/KEntityBarcode.h"

#include "documents/EntityCodec.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPainterPath>

namespace {

KEntityBarcode &barcode(const KEntityHandle &h)
{
    return *static_cast<KEntityBarcode *>(h.data());
}

KHatchParam enabledPass(double angle = 0.3)
{
    KHatchParam p;
    p.enable = true;
    p.penNo = 2;
    p.type = KHatchParam::OneWay;
    p.distance = 0.2;
    p.angle = angle;
    return p;
}

// The dark area of the code under the odd-even rule.
QPainterPath darkArea(const KEntityBarcode &b)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const KEntityHandle &o : b.outlines()) {
        const std::vector<QPointF> pts = o->toPoints(0.001);
        if (pts.empty())
            continue;
        path.moveTo(pts.front());
        for (size_t i = 1; i < pts.size(); ++i)
            path.lineTo(pts[i]);
        path.closeSubpath();
    }
    return path;
}

void leaves(const KEntityHandle &e, QList<KEntityHandle> *out)
{
    if (e->isContainer()) {
        for (const KEntityHandle &c : e->flattenChildren())
            leaves(c, out);
    } else {
        out->append(e);
    }
}

} // namespace

TEST(KEntityBarcodeHatch, SetHatchParamBoundsAndDirtyFlag)
{
    KEntityBarcode b;
    ASSERT_EQ(b.hatchParams().size(), 8);
    b.flatten();
    EXPECT_FALSE(b.flags() & KEntity::CutPathDirty);
    const QJsonObject before = b.hatchParams().at(7).toJson();
    for (int bad : {-1, 8, 1000}) {
        EXPECT_FALSE(b.setHatchParam(bad, enabledPass())) << bad;
        EXPECT_FALSE(b.flags() & KEntity::CutPathDirty) << bad;
    }
    EXPECT_EQ(b.hatchParams().at(7).toJson(), before);
    EXPECT_TRUE(b.hatchLines().isEmpty());

    EXPECT_TRUE(b.setHatchParam(7, enabledPass()));
    EXPECT_TRUE(b.flags() & KEntity::CutPathDirty);
    EXPECT_EQ(b.hatchParams().at(7).toJson(), enabledPass().toJson());
    const QList<KEntityHandle> flat = b.flatten();
    EXPECT_FALSE(b.flags() & KEntity::CutPathDirty);
    EXPECT_FALSE(b.hatchLines().isEmpty());
    EXPECT_EQ(flat.size(), b.outlines().size() + b.hatchLines().size());
}

TEST(KEntityBarcodeHatch, FlattenOrderFollowsTheSwitches)
{
    KEntityBarcode b;
    const QList<KEntityHandle> outlines = b.outlines();
    ASSERT_FALSE(outlines.isEmpty());
    // Every pass disabled: the outlines, whatever the switches say.
    b.hatchEnableContour = false;
    EXPECT_EQ(b.flatten(), outlines);

    ASSERT_TRUE(b.setHatchParam(0, enabledPass()));
    b.updateHatch();
    const QList<KEntityHandle> lines = b.hatchLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(b.flatten(), lines);
    b.hatchEnableContour = true;
    b.hatchContourFirst = false;
    EXPECT_EQ(b.flatten(), lines + outlines);
    b.hatchContourFirst = true;
    EXPECT_EQ(b.flatten(), outlines + lines);

    // The lines fill the dark modules only, on the pass's pen.
    const QPainterPath dark = darkArea(b);
    QList<KEntityHandle> segments;
    for (const KEntityHandle &l : lines)
        leaves(l, &segments);
    int checked = 0;
    for (const KEntityHandle &s : segments) {
        const std::vector<QPointF> pts = s->toPoints(0.001);
        for (size_t i = 1; i < pts.size(); ++i, ++checked)
            EXPECT_TRUE(dark.contains((pts[i - 1] + pts[i]) / 2)) << pts[i - 1].x() << "," << pts[i - 1].y();
    }
    EXPECT_GT(checked, 20);

    // setLayer moves the outlines, not the existing hatch lines.
    const int lineLayer = lines.first()->layer();
    b.setLayer(3);
    EXPECT_EQ(b.outlines().first()->layer(), 3);
    EXPECT_EQ(lines.first()->layer(), lineLayer);
}

TEST(KEntityBarcodeHatch, TransformsCarryThePasses)
{
    KEntityHandle h(new KEntityBarcode);
    barcode(h).setHatchParam(3, enabledPass(1.0));
    barcode(h).hatchContourFirst = false;
    const KEntityHandle moved = h->translated(5, 0);
    const KEntityBarcode &m = barcode(moved);
    EXPECT_EQ(m.hatchParams().at(3).toJson(), enabledPass(1.0).toJson());
    EXPECT_FALSE(m.hatchContourFirst);
    EXPECT_FALSE(m.flags() & KEntity::CutPathDirty); // generated before it is handed back
    ASSERT_FALSE(m.hatchLines().isEmpty());
    QRectF box;
    for (const KEntityHandle &l : m.hatchLines())
        box |= QRectF(QPointF(l->minX(), l->minY()), QPointF(l->maxX(), l->maxY()));
    EXPECT_GT(box.left(), -1e-6);
    EXPECT_LT(box.right(), 10.0 + 1e-6);
}

TEST(KEntityBarcodeHatch, HatchParamsJsonRoundTrip)
{
    // Made in the program: eight default passes are written.
    KEntityHandle h(new KEntityBarcode);
    const QJsonArray defaults = entityToJson(h)
                                    .value(QStringLiteral("d")).toArray().at(1).toObject()
                                    .value(QStringLiteral("hatchSetParams")).toArray();
    ASSERT_EQ(defaults.size(), 8);
    for (const QJsonValue &v : defaults)
        EXPECT_EQ(v.toObject(), KHatchParam().toJson());

    KHatchParam p = enabledPass(0.7);
    p.type = KHatchParam::Bow;
    p.insetCount = 2;
    p.averageSpace = true;
    p.spiralLoopCount = 4;
    p.hatchDir = 1;
    p.concShiftStartPos = true;
    p.startPosShiftAngle = 0.25;
    ASSERT_TRUE(barcode(h).setHatchParam(5, p));
    const QJsonObject json = entityToJson(h);
    const KEntityHandle back = entityFromJson(json);
    ASSERT_TRUE(back);
    ASSERT_EQ(barcode(back).hatchParams().size(), 8);
    EXPECT_EQ(barcode(back).hatchParams().at(5).toJson(), p.toJson());
    EXPECT_EQ(entityToJson(back), json);
    EXPECT_FALSE(barcode(back).flatten().isEmpty());
    EXPECT_FALSE(barcode(back).hatchLines().isEmpty());

    // Short lists keep the defaults after them; elements past the eighth are ignored.
    QJsonObject hatch{{QStringLiteral("hatchEnableContour"), true}};
    QJsonArray sets{QJsonObject{{QStringLiteral("enable"), true}, {QStringLiteral("type"), 1}}};
    QJsonArray many;
    for (int i = 0; i < 10; ++i)
        many.append(enabledPass(i).toJson());
    const QJsonObject props = json.value(QStringLiteral("d")).toArray().at(0).toObject();
    hatch.insert(QStringLiteral("hatchSetParams"), sets);
    const KEntityHandle shortList =
        entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props, hatch}}});
    ASSERT_TRUE(shortList);
    const QList<KHatchParam> s = barcode(shortList).hatchParams();
    ASSERT_EQ(s.size(), 8);
    EXPECT_TRUE(s.at(0).enable);
    EXPECT_EQ(s.at(0).type, 1);
    EXPECT_EQ(s.at(0).distance, 0.0); // a missing distance reads as 0
    EXPECT_EQ(s.at(1).toJson(), KHatchParam().toJson());
    EXPECT_EQ(barcode(shortList).flatten(), barcode(shortList).outlines()); // distance 0 makes no lines

    hatch.insert(QStringLiteral("hatchSetParams"), many);
    const KEntityHandle longList =
        entityFromJson(QJsonObject{{QStringLiteral("t"), 10}, {QStringLiteral("d"), QJsonArray{props, hatch}}});
    ASSERT_TRUE(longList);
    ASSERT_EQ(barcode(longList).hatchParams().size(), 8);
    EXPECT_EQ(barcode(longList).hatchParams().at(7).toJson(), enabledPass(7).toJson());
}
