/*
 * Pins down the geometry rules of the drawing entities without painting: bounding boxes,
 * direction, closedness, start and end points, and the cut path made from them. Many tests build
 * an entity, transform it through its handle, check the type of the result and then read its
 * fields with as(). The type comes first because a transform hands back an entity that may be of
 * another kind, as when a circle scaled unevenly becomes an ellipse. The last two tests turn to
 * groups and how nested groups flatten into leaves.
 */
#include "entities/EntityFlatten.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityCustom.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "entities/KEntitySpline.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// The cast to a reference throws std::bad_cast if the entity is of another kind, so a wrong type
// fails the test. The reference points into the entity the handle owns: with a temporary handle it
// is valid only until the end of the full expression.
template <typename T>
const T &as(const KEntityHandle &h)
{
    return dynamic_cast<const T &>(*h);
}
// The constructor takes the start angle before the direction flag, the reverse of the order here.
// Double and bool convert into each other silently, so swapped arguments would still compile.
KEntityHandle circle(double r = 1, bool cw = false, double start = 0)
{
    return KEntityHandle(new KEntityCircle(0, 0, r, start, cw));
}
} // namespace

TEST(EntityKinds, LineDirectionSignAndTinyBox)
{
    // Swapping the ends flips the flag: going right and down is not clockwise, the same line going
    // left and up is.
    EXPECT_FALSE(KEntityLine(0, 1, 1, 0).isClockwise());
    EXPECT_TRUE(KEntityLine(1, 0, 0, 1).isClockwise());
    const KEntityLine v(2, 0, 2, 5);
    EXPECT_EQ(v.minX(), 2);
    // The maximum sides are padded by 1e-10, so the box of a vertical line still has a width. The
    // same sum is repeated here because the comparison is exact.
    EXPECT_EQ(v.maxX(), 2 + 1e-10);
    EXPECT_EQ(v.maxY(), 5 + 1e-10);
    EXPECT_FALSE(v.isClosed());
    const KCutPath p = KEntityLine(0, 0, 3, 4).toCutPath(0.01);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p.segments.front().length(), 5);
    KEntityHandle l(new KEntityLine(0, 0, 3, 4));
    EXPECT_EQ(l->startPoint(), QPointF(0, 0));
    EXPECT_EQ(l->endPoint(), QPointF(3, 4));
    EXPECT_EQ(as<KEntityLine>(l->reversed()).p1(), QPointF(3, 4));
}

TEST(EntityKinds, PointAndCustom)
{
    KEntityHandle p(new KEntityPoint(3, 4));
    EXPECT_EQ(p->maxX(), 3 + 1e-10);
    EXPECT_EQ(p->reversed()->params(), (QList<double>{3, 4}));
    // The distance does not matter: a point is its own nearest point from anywhere.
    EXPECT_EQ(p->nearestPoint(QPointF(100, 100)), QPointF(3, 4));
    const KCutPath path = p->toCutPath(0.1);
    ASSERT_EQ(path.size(), 1);
    // A point still yields one segment, of length zero, so the cut path is not empty.
    EXPECT_EQ(path.segments.front().length(), 0);
    EXPECT_EQ(path.segments.front().endPoint(), QPointF(3, 4));
    KEntityHandle c(new KEntityCustom(5, 5));
    EXPECT_EQ(c->boundingRect(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(c->translated(1, 1)->type(), KEntity::Custom);
    EXPECT_EQ(c->translated(1, 1)->params(), (QList<double>{6, 6}));
    KEntityHandle l(new KEntityLine(0, 0, 10, 5));
    // A null box adds nothing to the union, and a list without a real box gives the null
    // rectangle.
    EXPECT_EQ(entitiesBoundingRect({l, c}), QRectF(QPointF(0, 0), QPointF(10 + 1e-10, 5 + 1e-10)));
    EXPECT_EQ(entitiesBoundingRect({c}), QRectF(0, 0, 0, 0));
    EXPECT_EQ(entitiesBoundingRect({}), QRectF(0, 0, 0, 0));
}

TEST(EntityKinds, RectangleShapes)
{
    // The first two arguments are the centre and the sign of the width is dropped: -10 by 4 around
    // (0, 0) spans (-5, -2) to (5, 2).
    const KEntityRectangle neg(0, 0, -10, 4, 0, 0, false, 0);
    EXPECT_EQ(neg.width(), 10);
    EXPECT_EQ(neg.boundingRect(), QRectF(-5, -2, 10, 4));
    EXPECT_TRUE(neg.isClosed());
    // A radius above half the shorter side is ignored: 6 on 20 by 10 leaves four corners and the
    // repeated start, 5 vertices. Exactly half, 5, still rounds, with two vertices per corner and
    // the repeat, 9.
    EXPECT_EQ(KEntityRectangle(0, 0, 20, 10, 6, 0, false, 0).outline().vertexCount(), 5);
    EXPECT_EQ(KEntityRectangle(0, 0, 20, 10, 5, 0, false, 0).outline().vertexCount(), 9);
    KEntityHandle r(new KEntityRectangle(0, 0, 10, 4, 2, 1, false, 0));
    const KEntityHandle big = r->scaled(QPointF(0, 0), 3, 3);
    ASSERT_EQ(big->type(), KEntity::Rectangle);
    // Scaling triples the sides but keeps the corner radius at 2.
    EXPECT_EQ(as<KEntityRectangle>(big).cornerRadius(), 2);
    EXPECT_EQ(as<KEntityRectangle>(big).width(), 30);
    KEntityHandle r0(new KEntityRectangle(0, 0, 10, 4, 0, 0, false, 0));
    const KEntityHandle wide = r0->scaled(QPointF(0, 0), 2, 1);
    ASSERT_EQ(wide->type(), KEntity::Rectangle);
    EXPECT_EQ(as<KEntityRectangle>(wide).width(), 20);
    // At 30 degrees an uneven scale slants the corners, so the result can't stay a rectangle:
    // straight sides give a polyline, rounded corners a spline. At 90 degrees the sides lie on the
    // axes again, and the x factor doubles the height, 4 to 8.
    KEntityHandle r30(new KEntityRectangle(0, 0, 10, 4, 0, 0, false, M_PI / 6));
    EXPECT_EQ(r30->scaled(QPointF(0, 0), 2, 1)->type(), KEntity::Polyline);
    KEntityHandle r30round(new KEntityRectangle(0, 0, 10, 4, 1, 0, false, M_PI / 6));
    EXPECT_EQ(r30round->scaled(QPointF(0, 0), 2, 1)->type(), KEntity::Spline);
    KEntityHandle r90(new KEntityRectangle(0, 0, 10, 4, 0, 0, false, M_PI / 2));
    EXPECT_EQ(as<KEntityRectangle>(r90->scaled(QPointF(0, 0), 2, 1)).height(), 8);
    EXPECT_EQ(r->sheared(QPointF(0, 0), 0.2, 0)->type(), KEntity::Spline);
    EXPECT_TRUE(r->reversed()->isClockwise());
    EXPECT_NEAR(as<KEntityRectangle>(r->rotated(QPointF(0, 0), 90)).angle(), M_PI / 2, 1e-12);
    // A degenerate rectangle has an empty outline but answers safely.
    KEntityHandle flat(new KEntityRectangle(0, 0, 10, 0, 0, 0, false, 0.3));
    EXPECT_TRUE(flat->toPoints(0.1).empty());
    EXPECT_TRUE(isNoNearestPoint(flat->nearestPoint(QPointF(1, 1))));
    EXPECT_TRUE(flat->scaled(QPointF(0, 0), 2, 1));
    EXPECT_TRUE(flat->sheared(QPointF(0, 0), 1, 0));
}

TEST(EntityKinds, RectangleMirrorsKeepTheStartCornerOnTheGeometry)
{
    for (double angle : {0.0, 0.5, M_PI / 2}) {
        for (int corner = 0; corner < 4; ++corner) {
            KEntityHandle r(new KEntityRectangle(3, 1, 10, 4, 0, corner, false, angle));
            for (auto s : {QPointF(-1, 1), QPointF(1, -1), QPointF(-1, -1)}) {
                const KEntityHandle m = r->scaled(QPointF(2, 2), s.x(), s.y());
                ASSERT_EQ(m->type(), KEntity::Rectangle);
                // The old start is taken relative to the pivot (2, 2), scaled and moved back. A
                // start at the corner (8, 3) mirrored by (-1, 1) goes through (6, 1) and (-6, 1)
                // to (-4, 3).
                const QPointF want = QTransform::fromScale(s.x(), s.y()).map(r->toPoints(0.01).front() - QPointF(2, 2)) + QPointF(2, 2);
                const QPointF got = m->toPoints(0.01).front();
                EXPECT_NEAR(got.x(), want.x(), 1e-9) << angle << " " << corner;
                EXPECT_NEAR(got.y(), want.y(), 1e-9) << angle << " " << corner;
                // One mirror reverses the direction; two together are a half turn and keep it.
                EXPECT_EQ(m->isClockwise(), s.x() * s.y() < 0);
            }
        }
    }
}

TEST(EntityKinds, ArcFlagsAndBulge)
{
    EXPECT_TRUE(KEntityArc(0, 0, 1, 0, 2 * M_PI).isClosed());
    // The gap counts as a length, not as an angle: 0.0005 rad is 0.0005 long at radius 1 and
    // closes, but 0.005 at radius 10 and stays open.
    EXPECT_TRUE(KEntityArc(0, 0, 1, 0, 2 * M_PI - 0.0005).isClosed());
    EXPECT_FALSE(KEntityArc(0, 0, 10, 0, 2 * M_PI - 0.0005).isClosed());
    const KEntityArc cw(0, 0, 1, 1.0, 0.5);
    EXPECT_TRUE(cw.isClockwise());
    // The bulge is the tangent of a quarter of the signed sweep: (0.5 - 1.0) / 4 = -0.125.
    EXPECT_NEAR(cw.bulge(), std::tan(-0.125), 1e-15);
    KEntityHandle a(new KEntityArc(0, 0, 5, 0, M_PI / 2));
    // The query lies just below angle 0, outside the quarter's sweep. The arc then reports no
    // nearest point instead of falling back to its end at (5, 0).
    EXPECT_TRUE(isNoNearestPoint(a->nearestPoint(QPointF(6, -0.01))));
    const KEntityHandle rot = a->rotated(QPointF(0, 0), 90);
    EXPECT_NEAR(as<KEntityArc>(rot).startAngle(), M_PI / 2, 1e-12);
    EXPECT_EQ(as<KEntityArc>(a->reversed()).startAngle(), M_PI / 2);
}

TEST(EntityKinds, CircleParamsAndScaling)
{
    EXPECT_EQ(circle()->params(), (QList<double>{0, 0, 1, 0, 2 * M_PI}));
    EXPECT_EQ(circle()->reversed()->params(), (QList<double>{0, 0, 1, 0, -2 * M_PI}));
    const KCutPath cw = circle(1, true)->toCutPath(0.01);
    ASSERT_EQ(cw.size(), 1);
    EXPECT_NEAR(cw.segments.front().sweep(), -2 * M_PI, 1e-15);
    EXPECT_NEAR(cw.segments.front().endPoint().x(), 1, 1e-12);
    // The end angle is not wrapped into one turn: it stays at -2π, and the clockwise tangent lies
    // a further π/2 back.
    EXPECT_NEAR(cw.segments.front().endTangentAngle(), -2 * M_PI - M_PI / 2, 1e-12);

    const KEntityHandle two = circle(3)->scaled(QPointF(0, 0), 2, 2);
    ASSERT_EQ(two->type(), KEntity::Circle);
    EXPECT_EQ(as<KEntityCircle>(two).radius(), 6);
    const KEntityHandle wide = circle(3)->scaled(QPointF(0, 0), 2, 1);
    ASSERT_EQ(wide->type(), KEntity::Ellipse);
    EXPECT_EQ(as<KEntityEllipse>(wide).geometry().major, QPointF(6, 0));
    EXPECT_EQ(as<KEntityEllipse>(wide).geometry().ratio, 0.5);
    const KEntityHandle tall = circle(3)->scaled(QPointF(0, 0), 1, 2);
    // The major vector follows the x axis even when y is longer, so the ratio can exceed 1: here 6
    // / 3 = 2.
    EXPECT_EQ(as<KEntityEllipse>(tall).geometry().major, QPointF(3, 0));
    EXPECT_EQ(as<KEntityEllipse>(tall).geometry().ratio, 2);

    const double t = 0.3;
    // Mirroring x sends t to π - t, mirroring y sends it to -t, expected here as 2π - t because
    // the start angle is kept within one turn.
    const struct { double sx, sy, angle; bool flips; } mirrors[] = {
        {-1, 1, M_PI - t, true}, {1, -1, 2 * M_PI - t, true}, {-1, -1, t + M_PI, false}};
    for (const auto &m : mirrors) {
        const KEntityHandle r = circle(1, false, t)->scaled(QPointF(0, 0), m.sx, m.sy);
        EXPECT_NEAR(as<KEntityCircle>(r).startAngle(), m.angle, 1e-12);
        EXPECT_EQ(r->isClockwise(), m.flips);
    }
}

TEST(EntityKinds, EllipseScalingBackToCircle)
{
    KEntityHandle e(new KEntityEllipse(1, 1, 4, 0, 0.5, 0, 2 * M_PI));
    // The half axes are 4 and 4 * 0.5 = 2; doubling y makes both 4.
    const KEntityHandle c = e->scaled(QPointF(1, 1), 1, 2);
    ASSERT_EQ(c->type(), KEntity::Circle);
    EXPECT_NEAR(as<KEntityCircle>(c).radius(), 4, 1e-12);
    KEntityHandle part(new KEntityEllipse(1, 1, 4, 0, 0.5, 0.2, 1.5));
    const KEntityHandle a = part->scaled(QPointF(1, 1), 1, 2);
    ASSERT_EQ(a->type(), KEntity::Arc);
    EXPECT_NEAR(as<KEntityArc>(a).radius(), 4, 1e-12);
    EXPECT_TRUE(KEntityEllipse(0, 0, 1, 0, 0.5, 1, 0).isClockwise());
    EXPECT_TRUE(KEntityEllipse(0, 0, 1, 0, 0.5, 0, 2 * M_PI).isClosed());
}

TEST(EntityKinds, PartialEllipseBoxHoldsOnlyTheArc)
{
    // From π/2 to π the curve runs from (0, 5) to (-10, 0), so the box must not reach the full
    // ellipse's right or lower side.
    const KEntityEllipse quarter(0, 0, 10, 0, 0.5, M_PI / 2, M_PI);
    EXPECT_NEAR(quarter.minX(), -10, 1e-12);
    EXPECT_NEAR(quarter.maxX(), 0, 1e-12);
    EXPECT_NEAR(quarter.minY(), 0, 1e-12);
    EXPECT_NEAR(quarter.maxY(), 5, 1e-12);
    const KEntityEllipse tilted(0, 0, 10 * std::cos(0.5), 10 * std::sin(0.5), 0.3, 0, 2 * M_PI);
    QRectF sampled;
    // QRectF's union skips null rectangles, so a sample of zero size would be lost; the tiny size
    // keeps it.
    for (const QPointF &p : tilted.toPoints(0.0001))
        sampled |= QRectF(p, QSizeF(1e-12, 1e-12));
    EXPECT_NEAR(tilted.minX(), sampled.left(), 1e-4);
    EXPECT_NEAR(tilted.maxY(), sampled.bottom(), 1e-4);
    // The box may be slightly larger than the samples but must not cut any off.
    EXPECT_LE(tilted.minX(), sampled.left());
    EXPECT_GE(tilted.maxY(), sampled.bottom());
}

TEST(EntityKinds, ShearsBecomeSplinesFromTheStartInTheDirection)
{
    for (bool cw : {false, true}) {
        // A zero shear moves nothing, so start and direction can be compared with the circle's
        // own, yet the result is still a spline.
        const KEntityHandle s = circle(2, cw, 0.7)->sheared(QPointF(0, 0), 0, 0);
        ASSERT_EQ(s->type(), KEntity::Spline);
        const QPainterPath &p = as<KEntitySpline>(s).path();
        EXPECT_NEAR(p.elementAt(0).x, 2 * std::cos(0.7), 1e-9);
        EXPECT_NEAR(p.elementAt(0).y, 2 * std::sin(0.7), 1e-9);
        EXPECT_TRUE(s->isClosed());
        EXPECT_EQ(s->isClockwise(), cw);
    }
}

TEST(EntityKinds, GroupSemantics)
{
    KEntityHandle small = circle(1, true);
    KEntityHandle rect(new KEntityRectangle(0, 0, 10, 10, 0, 0, false, 0));
    small->setFlag(KEntity::Selected);
    small->setLayer(2);
    KEntityHandle g(new KEntityGroup({small, rect}));
    EXPECT_FALSE(small->isSelected()) << "members are deselected in place";
    EXPECT_TRUE(g->isClosed());
    EXPECT_FALSE(g->isClockwise()) << "the larger rectangle decides";
    KEntityHandle line(new KEntityLine(0, 0, 1, 1));
    EXPECT_FALSE(KEntityHandle(new KEntityGroup({small, line}))->isClosed());
    g->setLayer(3);
    EXPECT_EQ(g->layer(), 3);
    EXPECT_EQ(small->layer(), 2);
    EXPECT_TRUE(g->params().isEmpty());
    EXPECT_TRUE(g->toPoints(0.1).empty());
    // The start comes from the first member and the end from the last.
    EXPECT_EQ(g->startPoint(), small->startPoint());
    EXPECT_EQ(g->endPoint(), rect->endPoint());
    EXPECT_TRUE(g->toCutPath(0.01).isEmpty());
    const KEntityHandle wide = g->scaled(QPointF(0, 0), 2, 1);
    // Members are scaled one by one, so each may change kind while keeping its own layer.
    EXPECT_EQ(as<KEntityGroup>(wide).members()[0]->type(), KEntity::Ellipse);
    EXPECT_EQ(as<KEntityGroup>(wide).members()[0]->layer(), 2);
    EXPECT_EQ(wide->layer(), 3);
    // The circle's top at (0, 1) is 0.5 away, the rectangle's nearest side at y = 5 is 3.5 away.
    const QPointF n = g->nearestPoint(QPointF(0, 1.5));
    EXPECT_NEAR(n.y(), 1, 1e-9);
}

TEST(EntityKinds, FlattenSharesLeavesAndSkipsEmptyContainers)
{
    KEntityHandle l1(new KEntityLine(0, 0, 1, 0)), l2(new KEntityLine(1, 0, 2, 0)), c = circle();
    KEntityHandle inner(new KEntityGroup({l1, l2}));
    KEntityHandle outer(new KEntityGroup({inner, c}));
    const QList<KEntityHandle> flat = flattenEntity(outer);
    ASSERT_EQ(flat.size(), 3);
    // Comparing handles compares pointers: the leaves are the original entities, not copies, in
    // depth-first order.
    EXPECT_EQ(flat[0], l1);
    EXPECT_EQ(flat[1], l2);
    EXPECT_EQ(flat[2], c);
    EXPECT_EQ(flattenEntity(c), QList<KEntityHandle>{c});
    EXPECT_TRUE(flattenEntities({}).isEmpty());
    KEntityHandle empty(new KEntityGroup({}));
    EXPECT_TRUE(flattenEntity(empty).isEmpty());
    EXPECT_TRUE(flattenEntity(KEntityHandle()).isEmpty());
    // An empty group is harmless to every operation.
    EXPECT_TRUE(empty->translated(1, 1));
    EXPECT_TRUE(isNoNearestPoint(empty->nearestPoint(QPointF())));
    EXPECT_EQ(empty->startPoint(), QPointF());
}
