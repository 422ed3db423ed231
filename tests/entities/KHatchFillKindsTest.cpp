/*
 * Fills circles with concentric circles or spirals and checks radii, point counts and start
 * angles. Concentric fills are called directly or through a hatch entity, spirals directly or
 * through buildHatchLines(), which also handles nested contours. The last test passes counts and
 * sizes far out of range and expects an empty result within a time limit, then shows that a fine
 * but normal fill is left alone.
 */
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

KEntityHandle circle(double cx, double cy, double r)
{
    return KEntityHandle(new KEntityCircle(cx, cy, r, 0, false));
}

KHatchParam pass(int type, double distance)
{
    KHatchParam p;
    p.enable = true;
    p.type = type;
    p.distance = distance;
    return p;
}

// The cast is unchecked, so the list may hold circles only. The order is kept, which lets the
// tests check that the fill runs from the outside in.
std::vector<double> radii(const QList<KEntityHandle> &list)
{
    std::vector<double> r;
    for (const KEntityHandle &e : list)
        r.push_back(static_cast<const KEntityCircle *>(e.data())->radius());
    return r;
}

std::vector<double> hatchRadii(const KHatchParam &p)
{
    KEntityHatch h({circle(0, 0, 5)});
    h.setHatchParam(0, p);
    h.flatten();
    return radii(flattenEntities(h.hatchLines()));
}

} // namespace

TEST(KHatchFillKinds, ConcentricCirclesInACircle)
{
    KHatchParam p = pass(KHatchParam::Concentric, 1);
    p.penNo = 2;
    // The first circle lies one step inside the edge, 5 - 1 = 4, and the fill ends before the
    // radius reaches 0. An inset count of 0, as used again below, means no limit.
    EXPECT_EQ(hatchRadii(p), (std::vector<double>{4, 3, 2, 1}));
    p.insetCount = 2;
    EXPECT_EQ(hatchRadii(p), (std::vector<double>{4, 3}));
    p.insetCount = 0;
    p.boundaryOffset = 0.5;
    // With an edge offset the first circle lies at the offset itself, 5 - 0.5 = 4.5, and not a
    // full step further in. Steps of 1 then lead to 0.5.
    EXPECT_EQ(hatchRadii(p), (std::vector<double>{4.5, 3.5, 2.5, 1.5, 0.5}));

    // Start shifts add up, beginning with the first circle.
    p.boundaryOffset = 0;
    p.concShiftStartPos = true;
    p.startPosShiftAngle = 0.1;
    const QList<KEntityHandle> shifted = concentricCircleHatch(circle(0, 0, 5), p);
    ASSERT_EQ(shifted.size(), 4);
    // The third circle has collected three shifts of 0.1.
    EXPECT_NEAR(static_cast<const KEntityCircle *>(shifted[2].data())->startAngle(), 0.3, 1e-12);
    EXPECT_EQ(shifted[0]->layer(), 2);
}

TEST(KHatchFillKinds, SpiralPointCounts)
{
    struct Case
    {
        int turns;
        int dir;
        size_t points;
        double firstRadius;
        double lastRadius;
    };
    // A turn has 60 steps, and one end point is added: 5 * 60 + 1 = 301. With radius 10 and pitch
    // 1 only 10 turns fit, so asking for 20 gives 601 points and ends at the centre. Direction 0
    // runs inward and 1 outward. Directions 2 and 3 run there and back, with the turning point
    // counted once: 2 * 300 + 1 = 601.
    const std::vector<Case> cases = {
        {5, 0, 301, 10, 5},
        {20, 0, 601, 10, 0},
        {5, 1, 301, 5, 10},
        {5, 2, 601, 10, 10},
        {5, 3, 601, 5, 5},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.turns << " turns, direction " << tc.dir);
        const QList<KEntityHandle> s = spiralForCircle(circle(1, 2, 10), 1, tc.turns, true, 4, tc.dir);
        ASSERT_EQ(s.size(), 1);
        const std::vector<QPointF> pts = s[0]->toPoints(0.001);
        ASSERT_EQ(pts.size(), tc.points);
        EXPECT_NEAR(std::hypot(pts.front().x() - 1, pts.front().y() - 2), tc.firstRadius, 1e-9);
        EXPECT_NEAR(std::hypot(pts.back().x() - 1, pts.back().y() - 2), tc.lastRadius, 1e-9);
        EXPECT_EQ(s[0]->layer(), 4);
    }
    EXPECT_TRUE(spiralForCircle(circle(0, 0, 10), 1, 0, true, 0, 0).isEmpty());
}

TEST(KHatchFillKinds, SpiralsOnlyForCirclesAndIslandsStayEmpty)
{
    KHatchParam p = pass(KHatchParam::Spiral, 0.5);
    p.spiralLoopCount = 4;
    KEntityHandle square(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
    EXPECT_TRUE(buildHatchLines({square}, p, 0.001).isEmpty());

    // Outer circle r 10 with an island r 2: the island's spiral runs outward
    // from its own edge, the outer one inward, nothing inside the island.
    const QList<KEntityHandle> groups = buildHatchLines({circle(0, 0, 10), circle(0, 0, 2)}, p, 0.001);
    ASSERT_EQ(groups.size(), 2);
    for (const KEntityHandle &e : flattenEntities(groups))
        for (const QPointF &q : e->toPoints(0.001))
            EXPECT_GE(std::hypot(q.x(), q.y()), 2 - 1e-9);
}

TEST(KHatchFillKinds, HostileLoopCountsAreRefusedQuickly)
{
    QElapsedTimer timer;
    timer.start();
    KHatchParam negative = pass(KHatchParam::Spiral, 1);
    negative.spiralLoopCount = -3;
    EXPECT_TRUE(buildHatchLines({circle(0, 0, 10)}, negative, 0.001).isEmpty());

    KHatchParam manyLoops = pass(KHatchParam::Concentric, 0.001);
    manyLoops.insetCount = 10001;
    // A count beyond the limit gives nothing at all rather than a shortened fill.
    EXPECT_TRUE(concentricCircleHatch(circle(0, 0, 1000), manyLoops).isEmpty());
    manyLoops.insetCount = 0;
    // Without an inset count the number follows from the geometry: 1e7 / 0.001 is 1e10 circles,
    // which must be refused before any are made.
    EXPECT_TRUE(concentricCircleHatch(circle(0, 0, 1e7), manyLoops).isEmpty());

    KHatchParam tiny = pass(KHatchParam::Concentric, 0.0005);
    EXPECT_TRUE(concentricCircleHatch(circle(0, 0, 10), tiny).isEmpty());

    KHatchParam hugeSpiral = pass(KHatchParam::Spiral, 0.001);
    hugeSpiral.spiralLoopCount = 2000000000;
    EXPECT_TRUE(buildHatchLines({circle(0, 0, 1e9)}, hugeSpiral, 0.001).isEmpty());
    // One timer spans all the calls above, so a single slow one is enough to fail the test.
    EXPECT_LT(timer.elapsed(), kHangBoundMs);

    // Legitimate fine work is not limited: 0.05 mm inside r 100.
    KHatchParam fine = pass(KHatchParam::Concentric, 0.05);
    // 100 / 0.05 = 2000 steps, of which the last would have radius 0 and is left out.
    EXPECT_EQ(concentricCircleHatch(circle(0, 0, 100), fine).size(), 1999);
}
