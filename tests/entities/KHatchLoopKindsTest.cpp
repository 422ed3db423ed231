// Concentric loops (kind 3) and contour offsets (kind 4) on general outlines,
// boundary offsets, and outlines joined from open pieces.

#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "VarnokTest.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>

namespace {

KEntityHandle square(double x1, double y1, double x2, double y2)
{
    return KEntityHandle(new KEntityPolyline({{x1, y1, 0}, {x2, y1, 0}, {x2, y2, 0}, {x1, y2, 0}, {x1, y1, 0}}));
}

// A circle that does not take the lone-circle shortcut: inside a group.
KEntityHandle circleInGroup(double r)
{
    return KEntityHandle(new KEntityGroup({KEntityHandle(new KEntityCircle(0, 0, r, 0, false))}));
}

KHatchParam pass(int type, double distance, int insetCount = 0)
{
    KHatchParam p;
    p.enable = true;
    p.type = type;
    p.distance = distance;
    p.insetCount = insetCount;
    p.penNo = 5;
    return p;
}

// Least and greatest distance of a loop's points from the origin.
std::pair<double, double> radialRange(const KEntityHandle &e)
{
    double lo = 1e300, hi = 0;
    for (const QPointF &q : e->toPoints(0.0001)) {
        lo = std::min(lo, std::hypot(q.x(), q.y()));
        hi = std::max(hi, std::hypot(q.x(), q.y()));
    }
    return {lo, hi};
}

void expectBox(const KEntityHandle &e, double lo, double hi, double tol = 1e-6)
{
    const QRectF r = e->boundingRect();
    EXPECT_NEAR(r.left(), lo, tol);
    EXPECT_NEAR(r.top(), lo, tol);
    EXPECT_NEAR(r.right(), hi, tol);
    EXPECT_NEAR(r.bottom(), hi, tol);
}

// No point of any line lies inside the open box (lo, hi)².
void expectOutside(const QList<KEntityHandle> &lines, double lo, double hi)
{
    for (const KEntityHandle &e : flattenEntities(lines))
        for (const QPointF &q : e->toPoints(0.001))
            EXPECT_FALSE(q.x() > lo + 1e-6 && q.x() < hi - 1e-6 && q.y() > lo + 1e-6 && q.y() < hi - 1e-6)
                << q.x() << ", " << q.y();
}

} // namespace

TEST(KHatchLoopKinds, ConcentricLoopsOfACircleOutline)
{
    struct Case
    {
        const char *name;
        int insetCount;
        double boundaryOffset;
        std::vector<double> radii;
    };
    const std::vector<Case> cases = {
        {"until nothing is left", 0, 0, {4, 3, 2, 1}},
        {"two loops", 2, 0, {4, 3}},
        // The outline is first moved in by 0.5; the loops start one step inside it.
        {"boundary offset", 0, 0.5, {3.5, 2.5, 1.5, 0.5}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        KHatchParam p = pass(KHatchParam::Concentric, 1, tc.insetCount);
        p.boundaryOffset = tc.boundaryOffset;
        KEntityHatch h({circleInGroup(5)});
        h.setHatchParam(0, p);
        h.flatten();
        const QList<KEntityHandle> loops = flattenEntities(h.hatchLines());
        ASSERT_EQ(loops.size(), int(tc.radii.size()));
        for (int i = 0; i < loops.size(); ++i) {
            EXPECT_EQ(loops[i]->type(), KEntity::Polyline);
            EXPECT_TRUE(loops[i]->isClosed());
            EXPECT_EQ(loops[i]->layer(), 5);
            // The circle is sampled at 0.001 mm before it is offset.
            const auto range = radialRange(loops[i]);
            EXPECT_NEAR(range.first, tc.radii[size_t(i)], 0.002);
            EXPECT_NEAR(range.second, tc.radii[size_t(i)], 0.002);
        }
    }
}

TEST(KHatchLoopKinds, ConcentricLoopsOfASquareWithAnIsland)
{
    // Plain square: nested squares 1..9, 2..8, 3..7, 4..6.
    const QList<KEntityHandle> plain = buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::Concentric, 1), 0.001);
    ASSERT_EQ(plain.size(), 4);
    for (int k = 0; k < 4; ++k)
        expectBox(plain[k], k + 1, 9 - k);

    // Island 9..11 in 0..20: the outer loops shrink, the island's grow with
    // round corners, until they meet; nothing enters the island.
    const QList<KEntityHandle> boundaries = {square(0, 0, 20, 20), square(9, 9, 11, 11)};
    const QList<KEntityHandle> loops = buildHatchLines(boundaries, pass(KHatchParam::Concentric, 1), 0.001);
    ASSERT_GE(loops.size(), 8);
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expectBox(loops[2 * k], k + 1, 19 - k);     // outer loop of cycle k + 1
        expectBox(loops[2 * k + 1], 8 - k, 12 + k); // grown island of cycle k + 1
        EXPECT_FALSE(loops[2 * k]->isClockwise());
        EXPECT_TRUE(loops[2 * k + 1]->isClockwise());
    }
    expectOutside(loops, 9, 11);
    for (const KEntityHandle &e : loops) {
        const QRectF r = e->boundingRect();
        EXPECT_TRUE(QRectF(1 - 1e-6, 1 - 1e-6, 18 + 2e-6, 18 + 2e-6).contains(r));
    }

    // insetCount and boundary offset together: two cycles from 0.5 inside.
    KHatchParam p = pass(KHatchParam::Concentric, 1, 2);
    p.boundaryOffset = 0.5;
    const QList<KEntityHandle> two = buildHatchLines(boundaries, p, 0.001);
    ASSERT_EQ(two.size(), 4);
    expectBox(two[0], 1.5, 18.5);
    expectBox(two[1], 7.5, 12.5);
    expectBox(two[2], 2.5, 17.5);
    expectBox(two[3], 6.5, 13.5);
}

TEST(KHatchLoopKinds, BoundaryOffsetMovesScanLinesInwardAndAroundIslands)
{
    KHatchParam p = pass(KHatchParam::OneWay, 1);
    p.boundaryOffset = 0.5;
    const QList<KEntityHandle> lines = buildHatchLines({square(0, 0, 10, 10), square(4, 4, 6, 6)}, p, 0.001);
    ASSERT_FALSE(lines.isEmpty());
    for (const KEntityHandle &l : lines) {
        const QRectF r = l->boundingRect();
        EXPECT_GE(r.left(), 0.5 - 1e-9);
        EXPECT_LE(r.right(), 9.5 + 1e-9);
        EXPECT_GE(r.top(), 0.5 - 1e-9);
    }
    // Lines run at 0.5, 1.5, ...; the island grew by 0.5 (round corners), so
    // y 5.5 is cut from 3.5 to 6.5.
    bool found = false;
    for (const KEntityHandle &l : lines) {
        const QRectF r = l->boundingRect();
        if (std::fabs(r.top() - 5.5) < 1e-9 && r.left() < 1) {
            EXPECT_NEAR(r.right(), 3.5, 1e-6);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    expectOutside(lines, 3.5, 6.5);
}

TEST(KHatchLoopKinds, ContourOffsetsPerLoop)
{
    // One square, three loops: one group at 1, 2 and 3 inside.
    const QList<KEntityHandle> one = buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::ContourOffsets, 1, 3), 0.001);
    ASSERT_EQ(one.size(), 1);
    ASSERT_EQ(one[0]->type(), KEntity::Group);
    const QList<KEntityHandle> loops = flattenEntity(one[0]);
    ASSERT_EQ(loops.size(), 3);
    for (int i = 0; i < 3; ++i) {
        expectBox(loops[i], i + 1, 9 - i);
        EXPECT_EQ(loops[i]->layer(), 5);
    }

    // Asked for more loops than fit: the loops stop where the square is used up.
    const QList<KEntityHandle> many = buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::ContourOffsets, 1, 9), 0.001);
    ASSERT_EQ(many.size(), 1);
    EXPECT_EQ(flattenEntity(many[0]).size(), 4);

    // With an island the island's group (smaller) comes first and runs
    // outward; offsets of neighbouring loops may overlap.
    const QList<KEntityHandle> both =
        buildHatchLines({square(0, 0, 10, 10), square(4.5, 4.5, 5.5, 5.5)}, pass(KHatchParam::ContourOffsets, 1, 3), 0.001);
    ASSERT_EQ(both.size(), 2);
    const QList<KEntityHandle> island = flattenEntity(both[0]);
    ASSERT_EQ(island.size(), 3);
    for (int i = 0; i < 3; ++i)
        expectBox(island[i], 4.5 - (i + 1), 5.5 + (i + 1));
    const QList<KEntityHandle> outer = flattenEntity(both[1]);
    ASSERT_EQ(outer.size(), 3);
    for (int i = 0; i < 3; ++i)
        expectBox(outer[i], i + 1, 9 - i);

    EXPECT_TRUE(buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::ContourOffsets, 1, 0), 0.001).isEmpty());

    // In the entity the pass group holds the per-loop groups.
    KEntityHatch h({square(0, 0, 10, 10)});
    h.setHatchParam(2, pass(KHatchParam::ContourOffsets, 1, 2));
    ASSERT_EQ(h.flatten().size(), 2);
    const auto *all = static_cast<const KEntityGroup *>(h.hatchLines()[0].data());
    const auto *passGroup = static_cast<const KEntityGroup *>(all->members()[0].data());
    ASSERT_EQ(passGroup->members().size(), 1);
    EXPECT_EQ(passGroup->members()[0]->type(), KEntity::Group);
}

TEST(KHatchLoopKinds, OpenPiecesOfAnOutlineAreJoined)
{
    // Two open halves of the square 0..10, each closed by its own chord: the
    // halves meet along x = 5 and fill as one square.
    const QList<KEntityHandle> halves = {
        KEntityHandle(new KEntityPolyline({{5, 0, 0}, {0, 0, 0}, {0, 10, 0}, {5, 10, 0}})),
        KEntityHandle(new KEntityPolyline({{5, 10, 0}, {10, 10, 0}, {10, 0, 0}, {5, 0, 0}})),
    };
    const QList<KEntityHandle> lines = buildHatchLines(halves, pass(KHatchParam::OneWay, 1), 0.001);
    ASSERT_EQ(lines.size(), 10);
    for (const KEntityHandle &l : lines) {
        EXPECT_NEAR(l->boundingRect().left(), 0, 1e-9);
        EXPECT_NEAR(l->boundingRect().right(), 10, 1e-9);
    }
}

TEST(KHatchLoopKinds, HostileLoopCountsAreRefusedQuickly)
{
    QElapsedTimer timer;
    timer.start();
    // 2 km at 0.001 mm: a million cycles and more.
    EXPECT_TRUE(buildHatchLines({square(0, 0, 2000, 2000)}, pass(KHatchParam::Concentric, 0.001), 0.001).isEmpty());
    // 101 loops of 10 000 offsets each.
    QList<KEntityHandle> squares;
    for (int i = 0; i < 101; ++i)
        squares.append(square(i * 3, 0, i * 3 + 1, 1));
    EXPECT_TRUE(buildHatchLines(squares, pass(KHatchParam::ContourOffsets, 0.001, 10000), 0.001).isEmpty());
    EXPECT_TRUE(buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::ContourOffsets, 1, 10001), 0.001).isEmpty());
    EXPECT_TRUE(buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::Concentric, 1, 10001), 0.001).isEmpty());
    // An outline of a million points (a circle 2 km wide at 0.001 mm).
    EXPECT_TRUE(buildHatchLines({circleInGroup(1e9)}, pass(KHatchParam::ContourOffsets, 1, 1), 0.001).isEmpty());
    EXPECT_LT(timer.elapsed(), kHangBoundMs);

    // A loop count within the limit on a small square ends when the square is used up.
    timer.restart();
    EXPECT_EQ(buildHatchLines({square(0, 0, 10, 10)}, pass(KHatchParam::Concentric, 0.01, 10000), 0.001).size(), 499);
}
