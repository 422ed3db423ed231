// The planner's spline: end conditions, straight continuation beyond the
// knots, smoothness at interior knots and the interval search.

#include "flyscan/CubicSpline.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using NS_ORV_OFS2::CubicSpline;

namespace {

// Derivatives from the coefficients of the interval starting at knot i,
// evaluated at h from that knot.
struct Jet
{
    double f, df, ddf;
};

// C is half the second derivative at its knot, so a zero there means no curvature.
Jet jet(const CubicSpline &s, size_t i, double h)
{
    return {((s.D()[i] * h + s.C()[i]) * h + s.B()[i]) * h + s.Y()[i],
            (3 * s.D()[i] * h + 2 * s.C()[i]) * h + s.B()[i], 6 * s.D()[i] * h + 2 * s.C()[i]};
}

} // namespace

TEST(FlyCubicSpline, TwoKnotsCubicIsTheStraightLine)
{
    // The slope is (6 - 2) / (3 - 1) = 2. With no curvature at either end and no knot between,
    // nothing can bend the cubic.
    const CubicSpline s({1, 3}, {2, 6}, CubicSpline::Cubic);
    EXPECT_EQ(s.Kind(), CubicSpline::Cubic);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_DOUBLE_EQ(s.B()[i], 2.0);
        EXPECT_DOUBLE_EQ(s.C()[i], 0.0);
        EXPECT_DOUBLE_EQ(s.D()[i], 0.0);
    }
    for (double t : {-5.0, 1.0, 2.2, 3.0, 10.0})
        EXPECT_NEAR(s.Evaluate(t), 2 + 2 * (t - 1), 1e-12) << t;
}

TEST(FlyCubicSpline, LinearHitsKnotsExactlyAndContinuesWithEndSlopes)
{
    const std::vector<double> x{0, 1, 3, 4}, y{0.3, 1.7, -2.1, 5.9};
    const CubicSpline s(x, y, CubicSpline::Linear);
    EXPECT_EQ(s.Kind(), CubicSpline::Linear);
    for (size_t i = 0; i < x.size(); ++i)
        EXPECT_EQ(s.Evaluate(x[i]), y[i]);
    // Halfway between 1.7 and -2.1 this is -0.2. Outside, the end slopes 1.4 and 8 carry on,
    // giving -2.5 at -2 and 21.9 at 6.
    EXPECT_NEAR(s.Evaluate(2), (1.7 - 2.1) / 2, 1e-12);
    EXPECT_NEAR(s.Evaluate(-2), 0.3 - 2 * 1.4, 1e-12);
    EXPECT_NEAR(s.Evaluate(6), 5.9 + 2 * 8.0, 1e-12);
}

TEST(FlyCubicSpline, CubicReproducesKnotsAndGoesStraightBeyondTheLast)
{
    CubicSpline s;
    s.SetPoints({0, 1, 2, 3}, {0, 1, 0, 1}, CubicSpline::Cubic);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.Evaluate(i), i % 2, 1e-12) << i;
    // Zero curvature at both ends is the natural end condition, which lets the curve run on
    // straight without a jump in curvature.
    EXPECT_EQ(s.C().front(), 0.0);
    EXPECT_EQ(s.C().back(), 0.0);
    // No interval starts at the last knot, so its B serves only the continuation. Here it is 5/3,
    // which gives 1 + 5/3 at t = 4; being non-zero, it tells a sloped continuation from a constant
    // one.
    const double b3 = s.B()[3];
    EXPECT_NE(b3, 0.0);
    // The slope at the last knot from the last interval's polynomial.
    EXPECT_NEAR(b3, jet(s, 2, 1.0).df, 1e-12);
    for (double h : {0.5, 1.0, 7.0})
        EXPECT_NEAR(s.Evaluate(3 + h), 1 + b3 * h, 1e-12) << h;
    // And before the first knot with the first slope.
    EXPECT_NEAR(s.Evaluate(-2), -2 * s.B()[0], 1e-12);
}

TEST(FlyCubicSpline, ValueSlopeAndCurvatureContinuousAtRandomKnots)
{
    std::mt19937 rng(114);
    std::uniform_real_distribution<double> step(0.01, 3.0), value(-50, 50);
    std::uniform_int_distribution<int> count(2, 40);
    for (int set = 0; set < 100; ++set) {
        const int n = count(rng);
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        double t = value(rng);
        for (int i = 0; i < n; ++i) {
            x[size_t(i)] = t;
            y[size_t(i)] = value(rng);
            // The step is at least 0.01, so the knots strictly increase and no interval has zero
            // width.
            t += step(rng);
        }
        const CubicSpline s(x, y);
        ASSERT_EQ(s.C().front(), 0.0);
        ASSERT_EQ(s.C().back(), 0.0);
        // Only interior knots have a polynomial on both sides; a set of two knots skips this loop.
        for (size_t i = 1; i + 1 < size_t(n); ++i) {
            const Jet left = jet(s, i - 1, x[i] - x[i - 1]);
            const Jet right = jet(s, i, 0.0);
            // Close knots with distant values give very large curvatures, and the rounding error
            // grows with them, so a fixed tolerance would fail on correct splines.
            const double scale = 1 + std::abs(right.ddf);
            ASSERT_NEAR(left.f, y[i], 1e-9 * (1 + std::abs(y[i]))) << set << " " << i;
            ASSERT_NEAR(left.df, right.df, 1e-9 * scale) << set << " " << i;
            ASSERT_NEAR(left.ddf, right.ddf, 1e-9 * scale) << set << " " << i;
        }
    }
}

TEST(FlyCubicSpline, FindInterval)
{
    // A knot belongs to the interval that it starts, so 2.5 gives 2. Anything before the first
    // knot gives 0, and the last knot or beyond gives 3, the index of the straight continuation.
    const CubicSpline s({0, 1, 2.5, 4}, {0, 0, 0, 0});
    struct Case
    {
        double t;
        size_t i;
    };
    for (const Case &c : {Case{-1, 0}, Case{0, 0}, Case{0.5, 0}, Case{1, 1}, Case{2.5, 2}, Case{3.9, 2},
                          Case{4, 3}, Case{100, 3}})
        EXPECT_EQ(s.FindInterval(c.t), c.i) << c.t;
}

// No knots evaluate to 0, and a single knot gives its own value everywhere.
TEST(FlyCubicSpline, TooFewKnotsStayInBounds)
{
    const CubicSpline none({}, {});
    EXPECT_EQ(none.Evaluate(1.0), 0.0);
    EXPECT_EQ(none.FindInterval(1.0), 0u);
    const CubicSpline one({2}, {7});
    EXPECT_EQ(one.Evaluate(-3.0), 7.0);
    // Unequal lengths use the common part only.
    const CubicSpline uneven({0, 1, 2}, {1, 3}, CubicSpline::Linear);
    // The knot at 2 has no value and is dropped; the line through (0, 1) and (1, 3) has slope 2
    // and reaches 5 there.
    EXPECT_NEAR(uneven.Evaluate(2), 5.0, 1e-12);
}
