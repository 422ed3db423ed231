/*
 * Checks that cutting a path segment at a distance along it returns the part before the cut and
 * shrinks the passed segment to the rest. Lines and arcs have their own tables, and both tests
 * check that the two parts meet, that the far end stays put and that the flags survive.
 */
#include "entities/SegmentSplit.h"

#include <QLineF>
#include <cmath>
#include <gtest/gtest.h>

TEST(SplitSegmentAt, Lines)
{
    // The second row is a 3-4-5 triangle: 2.5 is half of its length 5, so the cut lies at (1.5,
    // 2).
    const struct { double x1, y1, x2, y2, at; QPointF cut; double rest; } table[] = {
        {0, 0, 10, 0, 4, {4, 0}, 6},
        {0, 0, 3, 4, 2.5, {1.5, 2}, 2.5},
        {5, 5, -5, 5, 9.999, {-4.999, 5}, 0.001},
    };
    for (const auto &row : table) {
        KPathSegment s = KPathSegment::line(row.x1, row.y1, row.x2, row.y2, KPathSegment::LaserOff | KPathSegment::Reserved);
        const KPathSegment first = splitSegmentAt(s, row.at);
        EXPECT_FALSE(first.isArc());
        EXPECT_EQ(first.startPoint(), QPointF(row.x1, row.y1));
        EXPECT_NEAR(first.endPoint().x(), row.cut.x(), 1e-12);
        EXPECT_NEAR(first.endPoint().y(), row.cut.y(), 1e-12);
        EXPECT_NEAR(first.length(), row.at, 1e-12);
        EXPECT_NEAR(s.startPoint().x(), row.cut.x(), 1e-12);
        EXPECT_EQ(s.endPoint(), QPointF(row.x2, row.y2));
        EXPECT_NEAR(s.length(), row.rest, 1e-12);
        EXPECT_EQ(first.flags, s.flags);
        EXPECT_EQ(first.flags, KPathSegment::LaserOff | KPathSegment::Reserved);
    }
}

TEST(SplitSegmentAt, Arcs)
{
    // The distance runs along the arc, so the angle is distance / radius: 5 / 10 = 0.5 rad. A
    // clockwise sweep takes the sign with it: 2 / 10 gives -0.2 and the rest starts at 1 - 0.2 =
    // 0.8.
    const struct { double start, sweep, at; double firstSweep, restStart, restSweep; } table[] = {
        {0, M_PI, 5, 0.5, 0.5, M_PI - 0.5},
        {1, -M_PI / 2, 2, -0.2, 0.8, -M_PI / 2 + 0.2},
        {-3, 2 * M_PI, 10 * M_PI, M_PI, -3 + M_PI, M_PI},
    };
    for (const auto &row : table) {
        KPathSegment s = KPathSegment::arc(1, 2, 10, row.start, row.sweep, KPathSegment::Compensated);
        // Taken before the split, because the call changes s.
        const QPointF end = s.endPoint();
        const KPathSegment first = splitSegmentAt(s, row.at);
        EXPECT_TRUE(first.isArc());
        EXPECT_EQ(first.cx(), 1);
        EXPECT_EQ(first.radius(), 10);
        EXPECT_EQ(first.startAngle(), row.start);
        EXPECT_NEAR(first.sweep(), row.firstSweep, 1e-12);
        EXPECT_NEAR(first.segmentLength(), row.at, 1e-12);
        EXPECT_NEAR(s.startAngle(), row.restStart, 1e-12);
        EXPECT_NEAR(s.sweep(), row.restSweep, 1e-12);
        EXPECT_NEAR(QLineF(first.endPoint(), s.startPoint()).length(), 0, 1e-12);
        EXPECT_NEAR(QLineF(s.endPoint(), end).length(), 0, 1e-12);
        // The Arc flag is added by the arc factory, not passed in above.
        EXPECT_EQ(first.flags, KPathSegment::Compensated | KPathSegment::Arc);
    }
}
