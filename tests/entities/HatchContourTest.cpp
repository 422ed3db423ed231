#include "entities/HatchContour.h"

#include <gtest/gtest.h>

TEST(HatchContour, AddPointDropsOnlyNearRepeatsOfTheLastPoint)
{
    HatchContour c;
    EXPECT_TRUE(c.isEmpty());
    EXPECT_FALSE(c.closed);

    c.addPoint(1, 1);
    c.addPoint(1 + 5e-8, 1 - 5e-8); // within 1e-7 on both axes: dropped
    c.addPoint(1 + 2e-7, 1);        // x differs enough: kept
    c.addPoint(1 + 2e-7, 1 + 2e-7); // y differs enough: kept
    c.addPoint(QPointF(1, 1));      // repeats an earlier point, not the last: kept
    c.addPoint(1, 1);               // repeats the last: dropped
    ASSERT_EQ(c.size(), 4);
    EXPECT_EQ(c.points[1], QPointF(1 + 2e-7, 1));
    EXPECT_EQ(c.points[3], QPointF(1, 1));
}
