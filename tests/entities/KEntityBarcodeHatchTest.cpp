/*
 * Exercises the hatch side of a barcode entity: eight parameter sets, the hatch lines generated
 * from them, and how those lines are mixed with the outlines. Storing a set raises CutPathDirty,
 * and flatten() generates the lines, clears the flag and returns outlines and lines in the order
 * the two contour switches ask for. The helpers turn the results into geometry: one builds the
 * dark area from the outlines, the other digs single segments out of nested containers, so that
 * each segment can be tested against the area.
 */
#include "entities/KEntityBarcode.h"
#include "tests/entities/EntityKindsSupport.h"


#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QPainterPath>

using namespace EntityKindsTest;

namespace {

// The dark area of the code under the odd-even rule.
QPainterPath darkArea(const KEntityBarcode &b)
{
    // A point inside one outline is dark, inside two it is light, inside three dark again, so
    // holes need no special handling.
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
    // Flattening first leaves the flag clear, so a refused index that still raised it would show
    // below.
    b.flatten();
    EXPECT_FALSE(b.flags() & KEntity::CutPathDirty);
    const QJsonObject before = b.hatchParams().at(7).toJson();
    for (int bad : {-1, 8, 1000}) {
        EXPECT_FALSE(b.setHatchParam(bad, oneWayPass())) << bad;
        EXPECT_FALSE(b.flags() & KEntity::CutPathDirty) << bad;
    }
    EXPECT_EQ(b.hatchParams().at(7).toJson(), before);
    EXPECT_TRUE(b.hatchLines().isEmpty());

    EXPECT_TRUE(b.setHatchParam(7, oneWayPass()));
    EXPECT_TRUE(b.flags() & KEntity::CutPathDirty);
    EXPECT_EQ(b.hatchParams().at(7).toJson(), oneWayPass().toJson());
    const QList<KEntityHandle> flat = b.flatten();
    EXPECT_FALSE(b.flags() & KEntity::CutPathDirty);
    EXPECT_FALSE(b.hatchLines().isEmpty());
    // Counts top-level entries: a hatch entry that is itself a container counts once.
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

    ASSERT_TRUE(b.setHatchParam(0, oneWayPass()));
    // Generates the lines before the list is copied; the comparisons below then need flatten() to
    // return these same entries.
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
    // Midpoints are tested because segment ends may lie on the edge of the dark area. The count
    // proves the loop really checked something.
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
    barcode(h).setHatchParam(3, oneWayPass(1.0));
    barcode(h).hatchContourFirst = false;
    const KEntityHandle moved = h->translated(5, 0);
    const KEntityBarcode &m = barcode(moved);
    EXPECT_EQ(m.hatchParams().at(3).toJson(), oneWayPass(1.0).toJson());
    EXPECT_FALSE(m.hatchContourFirst);
    EXPECT_FALSE(m.flags() & KEntity::CutPathDirty); // generated before it is handed back
    ASSERT_FALSE(m.hatchLines().isEmpty());
    // Uniting a null rectangle with another gives the other, so the origin does not get into the
    // box by itself.
    QRectF box;
    for (const KEntityHandle &l : m.hatchLines())
        box |= QRectF(QPointF(l->minX(), l->minY()), QPointF(l->maxX(), l->maxY()));
    // The default code spans -5 to 5 in x, so moved by 5 its lines must stay within 0 to 10.
    EXPECT_GT(box.left(), -1e-6);
    EXPECT_LT(box.right(), 10.0 + 1e-6);
}

