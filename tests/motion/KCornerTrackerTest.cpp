// Directions and turns of the scanner's corner tracker (counts).

#include "motion/KCornerTracker.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {
constexpr double kTurn = 6.2831853071796;

// Angles equal up to whole turns (pi is taken as 3.1415926535898).
double angleGap(double a, double b)
{
    return std::fabs(std::remainder(a - b, 2 * M_PI));
}
} // namespace

TEST(KCornerTracker, Directions)
{
    const struct
    {
        double dx, dy, angle;
    } lines[] = {{1, 0, 0}, {0, 1, M_PI / 2}, {-1, 0, M_PI}, {0, -1, 3 * M_PI / 2}, {1, -1, 7 * M_PI / 4}};
    for (const auto &l : lines)
        EXPECT_NEAR(KCornerTracker::lineDirection(l.dx, l.dy), l.angle, 1e-12) << l.dx << "," << l.dy;

    const struct
    {
        double px, py;
        bool clockwise;
        double angle;
    } tangents[] = {
        {10, 0, false, M_PI / 2},  {10, 0, true, 3 * M_PI / 2}, {0, 10, false, M_PI}, {0, 10, true, 0},
        {10, 0.000001, false, M_PI / 2}, // a difference within 0.00001 counts as 0
        {0, 0, true, 0},           {0, 0, false, M_PI},         // on the centre
    };
    for (const auto &t : tangents) {
        const double a = KCornerTracker::tangentDirection(t.px, t.py, 0, 0, t.clockwise);
        EXPECT_LT(angleGap(a, t.angle), 1e-9) << t.px << "," << t.py << " " << t.clockwise;
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, kTurn);
    }
}

TEST(KCornerTracker, TurnsBetweenSegments)
{
    KCornerTracker c;
    double turn = 99;
    EXPECT_DOUBLE_EQ(c.startPath(3000, 4000), 5000.0); // from the origin
    EXPECT_FALSE(c.addLine(4000, 4000, &turn));         // one segment: no corner yet
    EXPECT_TRUE(c.addLine(4000, 5000, &turn));
    EXPECT_NEAR(turn, M_PI / 2, 1e-12);
    EXPECT_EQ(c.pointCount(), 3);

    // Into a counter-clockwise arc that leaves along the arrival: no turn.
    EXPECT_TRUE(c.addArc(3000, 6000, 3000, 5000, false, &turn));
    EXPECT_NEAR(std::cos(turn), 1.0, 1e-12);
    // Out of it (arriving heading -x) straight down: a right turn.
    EXPECT_TRUE(c.addLine(3000, 5000, &turn));
    EXPECT_NEAR(std::cos(turn), 0.0, 1e-12);
    // Back up: a reversal.
    EXPECT_TRUE(c.addLine(3000, 7000, &turn));
    EXPECT_NEAR(std::cos(turn), -1.0, 1e-12);

    // A jump forgets the path; its length is measured from the last point.
    EXPECT_DOUBLE_EQ(c.startPath(3000, 7000), 0.0);
    EXPECT_EQ(c.pointCount(), 1);
    EXPECT_FALSE(c.addLine(3000, 7000, &turn)); // zero length, no direction yet
    EXPECT_TRUE(c.addLine(4000, 7000, &turn));
    EXPECT_EQ(turn, 0.0);
}
