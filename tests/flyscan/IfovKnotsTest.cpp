// Knot smoothing and sharpening, the turning angle and the circle through
// three samples of the IFOV planner core.

#include "flyscan/IfovKnots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

// The size check returns from this helper before a shorter result could be indexed past its end;
// the calling test still runs on.
void expectValues(const std::vector<double> &got, const std::vector<double> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

} // namespace

TEST(IfovKnots, SmoothingUsesTheValuesBeforeEachPass)
{
    // An inner knot becomes the mean of itself and its neighbours, an end knot 0.8 of itself plus
    // 0.2 of its neighbour: 0.8 * 9 + 0.2 * 3 = 7.8.
    std::vector<double> v{0, 3, 9};
    SmoothKnots(v, 1);
    expectValues(v, {0.6, 4, 7.8});
    SmoothKnots(v, 1);
    expectValues(v, {1.28, 12.4 / 3, 7.04});

    // Reusing the freshly written 2 would give 8.4 at the far end instead of 8.
    std::vector<double> two{0, 10};
    SmoothKnots(two, 1);
    expectValues(two, {2, 8});
    std::vector<double> one{5};
    SmoothKnots(one, 3);
    expectValues(one, {5});

    // The inner variant keeps both end knots fixed, so a pair has nothing to smooth.
    std::vector<double> inner{0, 3, 9, 0};
    SmoothKnotsInner(inner, 1);
    expectValues(inner, {0, 4, 4, 0});
    SmoothKnotsInner(inner, 2);
    // 0 4 4 0 -> 0 8/3 8/3 0 -> 0 16/9 16/9 0
    expectValues(inner, {0, 16.0 / 9, 16.0 / 9, 0});
    std::vector<double> pair{1, 7};
    SmoothKnotsInner(pair, 10);
    expectValues(pair, {1, 7});
}

TEST(IfovKnots, SharpeningPushesAwayFromTheSmoothedValues)
{
    // Each knot moves by twice its distance from its smoothed value: 3 + 2 * (3 - 1) = 7.
    std::vector<double> v{0, 0, 3, 0, 0};
    SharpenKnots(v, 1, 2);
    // Smoothed once: 0 1 1 1 0; sharpened: 0 -2 7 -2 0; smoothed again.
    expectValues(v, {-0.4, 5.0 / 3, 1, 5.0 / 3, -0.4});

    std::vector<double> flat(7, 2.5);
    SharpenKnots(flat, 200, 2);
    expectValues(flat, std::vector<double>(7, 2.5));
}

TEST(IfovKnots, TurnAngle)
{
    struct Case
    {
        TPathPoint a, b, c;
        double angle;
    };
    // The tolerance of 1e-9 is tighter than the 3.6e-9 between 3.14159265 and M_PI, so turns
    // beyond a right angle pin the shortened constant. A first edge of zero length counts as no
    // turn.
    const Case cases[] = {
        {{0, 0}, {1, 0}, {2, 0}, 0.0},
        {{0, 0}, {1, 0}, {2, 1}, M_PI / 4},
        {{0, 0}, {1, 0}, {1, 5}, M_PI / 2},
        {{0, 0}, {1, 0}, {0, 1}, 3.14159265 - M_PI / 4},
        {{0, 0}, {1, 0}, {0, 0}, 3.14159265},
        {{0, 0}, {0, 0}, {1, 1}, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(TurnAngle(c.a, c.b, c.c), c.angle, 1e-9) << c.c.x << "," << c.c.y;
}

TEST(IfovKnots, CircleThroughThreePoints)
{
    const double cx = 2, cy = -1, r = 0.3;
    auto on = [&](double deg) {
        const double u = deg * M_PI / 180;
        return TPathPoint{cx + r * std::cos(u), cy + r * std::sin(u)};
    };
    TCircle circle;
    ASSERT_TRUE(CircleThrough3Points(on(10), on(50), on(100), circle));
    EXPECT_NEAR(circle.cx, cx, 1e-9);
    EXPECT_NEAR(circle.cy, cy, 1e-9);
    EXPECT_NEAR(circle.r, r, 1e-9);

    // Two points at the same height: the zero difference becomes 0.001, which
    // still finds the unit circle closely.
    ASSERT_TRUE(CircleThrough3Points({-1, 0}, {1, 0}, {0, 1}, circle));
    EXPECT_NEAR(circle.cx, 0, 1e-3);
    EXPECT_NEAR(circle.cy, 0, 1e-3);
    EXPECT_NEAR(circle.r, 1, 1e-3);

    EXPECT_FALSE(CircleThrough3Points({0, 0}, {1, 1}, {2, 2}, circle));
    // These two triples are not collinear, yet refused: they bend by less than 0.001, though a
    // circle of radius about 1000 passes through the first.
    EXPECT_FALSE(CircleThrough3Points({1, 0}, {1.0005, 1}, {1, 2}, circle));
    EXPECT_FALSE(CircleThrough3Points({0, 4}, {1, 4.0009}, {2, 4}, circle));
}
