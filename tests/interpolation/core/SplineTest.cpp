/*
 * Checks the numeric core against answers reached another way: the banded solver against a dense
 * Eigen solve, the cubic spline against a dense second-derivative formulation, and curvature and
 * turning angle against shapes whose values are known in closed form. The spline tests share one
 * set of unevenly spaced knots, so a mistake in handling interval widths shows up. Degenerate
 * input, such as missing knots, NaN arguments and zero-length legs, has expected results too,
 * because callers can rely on them.
 */
#include "interpolation/core/BandMatrix.h"
#include "interpolation/core/CubicSpline.h"
#include "interpolation/core/PathGeometry.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>

using interp::BandMatrix;
using interp::CubicSpline;

namespace {

// Natural cubic spline in the second-moment form, solved densely: an
// independent route to the same curve.
struct ReferenceSpline
{
    // m holds the second derivative at each knot, one entry per entry of x and y.
    std::vector<double> x, y, m;

    // Needs strictly increasing xs, since each knot gap is a divisor, and at least two knots,
    // since at() reads a left and a right neighbour.
    ReferenceSpline(const std::vector<double> &xs, const std::vector<double> &ys) : x(xs), y(ys)
    {
        const int n = int(x.size());
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, n);
        Eigen::VectorXd r = Eigen::VectorXd::Zero(n);
        // The first and last rows read m = 0, the natural end condition; their right-hand sides
        // stay at the zero set above.
        a(0, 0) = 1;
        a(n - 1, n - 1) = 1;
        // Each interior row makes the slopes of the two neighbouring cubics agree at knot i. For
        // kKnots and i = 1, h0 = 0.7 and h1 = 0.4, so the diagonal is 2.2 and the right side is 6
        // * (6.5 + 2) = 51.
        for (int i = 1; i < n - 1; ++i) {
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            a(i, i - 1) = h0;
            a(i, i) = 2 * (h0 + h1);
            a(i, i + 1) = h1;
            r(i) = 6 * ((y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0);
        }
        const Eigen::VectorXd sol = a.fullPivLu().solve(r);
        m.assign(sol.data(), sol.data() + n);
    }

    // value, first and second derivative inside the knots
    std::array<double, 3> at(double t) const
    {
        // The search stops at the last interval, so x[i + 1] exists even for t at or beyond the
        // last knot. A t equal to an interior knot belongs to the interval on its right.
        size_t i = 0;
        while (i + 2 < x.size() && t >= x[i + 1])
            ++i;
        const double h = x[i + 1] - x[i];
        // a and b are the distances to the right and left knot and add up to h. At the left knot a
        // = h and b = 0, the two m[i] terms cancel and the value is exactly y[i] up to rounding.
        const double a = x[i + 1] - t, b = t - x[i];
        const double value = m[i] * a * a * a / (6 * h) + m[i + 1] * b * b * b / (6 * h)
            + (y[i] / h - m[i] * h / 6) * a + (y[i + 1] / h - m[i + 1] * h / 6) * b;
        // Terms in a change sign here because a shrinks as t grows.
        const double d1 = -m[i] * a * a / (2 * h) + m[i + 1] * b * b / (2 * h) - (y[i] / h - m[i] * h / 6)
            + (y[i + 1] / h - m[i + 1] * h / 6);
        const double d2 = m[i] * a / h + m[i + 1] * b / h;
        return {value, d1, d2};
    }
};

// Gaps range from 0.1 to 2.6. Several tests below use the end values 0.0 and 7.9 and the last
// index 7 as literals, so changing these tables means changing them too.
const std::vector<double> kKnots{0.0, 0.7, 1.1, 2.5, 2.6, 4.0, 5.3, 7.9};
const std::vector<double> kValues{1.0, -0.4, 2.2, 0.3, 0.5, 3.9, -1.2, 0.0};

} // namespace

TEST(BandMatrix, SolvesTridiagonalAndWiderBandsLikeADenseSolve)
{
    // Each pair is the number of diagonals above and then below the main one; {1, 3} makes the
    // band asymmetric, which would expose swapped arguments.
    for (const auto &bands : {std::pair<int, int>{1, 1}, {2, 2}, {1, 3}}) {
        const int n = 9, nu = bands.first, nl = bands.second;
        BandMatrix band(n, nu, nl);
        Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i < n; ++i) {
            // Only cells inside the band are written. With bands {1, 3}, row 4 covers columns 1 to
            // 5.
            for (int j = std::max(0, i - nl); j <= std::min(n - 1, i + nu); ++j) {
                // A row has at most four off-diagonal entries, each of size 1 or less, against a
                // diagonal of 10 or more, so the matrix is diagonally dominant and cannot be
                // singular.
                const double v = (i == j) ? 10.0 + i : std::sin(1.3 * i + 0.7 * j);
                band(i, j) = v;
                dense(i, j) = v;
            }
        }
        std::vector<double> b(n);
        Eigen::VectorXd rhs(n);
        for (int i = 0; i < n; ++i)
            b[i] = rhs(i) = std::cos(0.4 * i) * 3.0;
        // This call has to come before the one with the true flag, which relies on the
        // decomposition already being there.
        const std::vector<double> x = band.luSolve(b);
        const Eigen::VectorXd expected = dense.fullPivLu().solve(rhs);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[i], expected(i), 1e-12) << "bands " << nu << "/" << nl << " row " << i;

        // Already decomposed: solving again reuses the factors.
        const std::vector<double> again = band.luSolve(b, true);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(again[i], expected(i), 1e-12);
    }
}

TEST(CubicSpline, NaturalKindMatchesAnIndependentSolve)
{
    const CubicSpline spline(kKnots, kValues, CubicSpline::Cubic);
    const ReferenceSpline reference(kKnots, kValues);
    // The step gives at least seven samples even in the 0.1 wide interval. The last sample is
    // about 7.891, so the end knot itself is covered only by the knot loop below.
    for (double t = 0.0; t <= 7.9; t += 0.013) {
        const auto expected = reference.at(t);
        EXPECT_NEAR(spline.evaluate(t), expected[0], 1e-9) << t;
        EXPECT_NEAR(spline.derivative(1, t), expected[1], 1e-9) << t;
        EXPECT_NEAR(spline.derivative(2, t), expected[2], 1e-9) << t;
    }
    for (size_t i = 0; i < kKnots.size(); ++i)
        EXPECT_NEAR(spline.evaluate(kKnots[i]), kValues[i], 1e-12);
    // Natural ends: no curvature at the end knots.
    EXPECT_NEAR(spline.derivative(2, kKnots.front()), 0.0, 1e-12);
    EXPECT_NEAR(spline.derivative(2, kKnots.back()), 0.0, 1e-12);
    // Order 0 yields zero, not the value of the curve; evaluate is the way to get that. Orders
    // above 3 vanish for a cubic.
    EXPECT_EQ(spline.derivative(4, 1.0), 0.0);
    EXPECT_EQ(spline.derivative(0, 1.0), 0.0);
}

TEST(CubicSpline, ExtrapolatesWithTheEndSlopes)
{
    const CubicSpline cubic(kKnots, kValues, CubicSpline::Cubic);
    const double leftSlope = cubic.derivative(1, 0.0);
    const double rightSlope = cubic.derivative(1, 7.9);
    // Beyond an end knot the curve goes on as a straight line, so the value changes by h times the
    // end slope, the slope stays constant and higher derivatives are exactly zero.
    for (double h : {0.5, 2.0, 10.0}) {
        EXPECT_NEAR(cubic.evaluate(-h), kValues.front() - h * leftSlope, 1e-9);
        EXPECT_NEAR(cubic.evaluate(7.9 + h), kValues.back() + h * rightSlope, 1e-9);
        EXPECT_NEAR(cubic.derivative(1, 7.9 + h), rightSlope, 1e-12);
        EXPECT_EQ(cubic.derivative(2, -h), 0.0);
        EXPECT_EQ(cubic.derivative(3, 7.9 + h), 0.0);
    }

    const CubicSpline linear(kKnots, kValues, CubicSpline::Linear);
    for (size_t i = 0; i + 1 < kKnots.size(); ++i) {
        // On a chord the midpoint value is the mean of the end values: for the first interval, t =
        // 0.35 gives (1.0 - 0.4) / 2 = 0.3.
        const double mid = (kKnots[i] + kKnots[i + 1]) / 2;
        EXPECT_NEAR(linear.evaluate(mid), (kValues[i] + kValues[i + 1]) / 2, 1e-12);
        EXPECT_EQ(linear.evaluate(kKnots[i]), kValues[i]);
    }
    // The first slope is -1.4 / 0.7 = -2, so one unit left of the first knot the line stands at 1
    // + 2 = 3.
    const double firstSlope = (kValues[1] - kValues[0]) / (kKnots[1] - kKnots[0]);
    const double lastSlope = (kValues[7] - kValues[6]) / (kKnots[7] - kKnots[6]);
    EXPECT_NEAR(linear.evaluate(-1.0), kValues[0] - firstSlope, 1e-12);
    EXPECT_NEAR(linear.evaluate(8.9), kValues[7] + lastSlope, 1e-12);
}

TEST(CubicSpline, FindIntervalAndDegenerateKnotCounts)
{
    const CubicSpline spline(kKnots, kValues);
    // A knot opens its own interval, and the last knot returns its own index, 7, although no
    // segment follows it.
    for (size_t i = 0; i < kKnots.size(); ++i)
        EXPECT_EQ(spline.findInterval(kKnots[i]), i);
    EXPECT_EQ(spline.findInterval(-5.0), 0u);
    EXPECT_EQ(spline.findInterval(1.0), 1u);
    EXPECT_EQ(spline.findInterval(100.0), kKnots.size() - 1);
    // NaN also ends at the last index, so the result can always be used to index the knots.
    EXPECT_EQ(spline.findInterval(std::nan("")), kKnots.size() - 1);

    // Two knots: the straight line through them.
    const CubicSpline line({1.0, 3.0}, {2.0, 6.0});
    EXPECT_EQ(line.c()[0], 0.0);
    EXPECT_EQ(line.d()[0], 0.0);
    EXPECT_NEAR(line.evaluate(2.0), 4.0, 1e-12);
    EXPECT_NEAR(line.evaluate(5.0), 10.0, 1e-12);

    // Fewer knots never index out of range.
    EXPECT_EQ(CubicSpline({}, {}).evaluate(1.0), 0.0);
    // A single knot acts as a constant: 7 everywhere, with slope 0.
    EXPECT_EQ(CubicSpline({2.0}, {7.0}).evaluate(-1.0), 7.0);
    EXPECT_EQ(CubicSpline({2.0}, {7.0}).derivative(1, 2.0), 0.0);
}

TEST(Curvature, CircleAndStraightLine)
{
    // 64 points on a circle of radius 10, knots at arc length.
    const double r = 10.0;
    // The loop below includes i = count, which repeats the first point and closes the circle with
    // 65 knots.
    const int count = 64;
    std::vector<double> s, x, y;
    for (int i = 0; i <= count; ++i) {
        const double a = 2 * M_PI * i / count;
        // With arc length as the parameter, knots lie about 0.98 apart and the expected curvature
        // is 1 / r = 0.1.
        s.push_back(r * a);
        x.push_back(r * std::cos(a));
        y.push_back(r * std::sin(a));
    }
    const CubicSpline sx(s, x), sy(s, y);
    // Away from the ends, where the natural condition pulls the curvature to 0.
    for (int i = 8; i <= count - 8; ++i) {
        // The offset of 0.37 lands between two knots, where the interpolation itself is tested.
        const double at = s[i] + 0.37;
        EXPECT_NEAR(interp::curvature(sx, sy, at), 0.1, 1e-3) << "knot " << i;
    }
    // Both natural splines have zero second derivative at their ends, which makes the curvature
    // zero there despite the circle.
    EXPECT_NEAR(interp::curvature(sx, sy, s.front()), 0.0, 1e-9);

    // Each step is (0.6, 0.8), of length 1, so this parameter is arc length as well.
    const CubicSpline lx({0, 1, 2}, {0, 0.6, 1.2}), ly({0, 1, 2}, {0, 0.8, 1.6});
    for (double t : {0.0, 0.5, 1.0, 1.7, 2.0})
        EXPECT_NEAR(interp::curvature(lx, ly, t), 0.0, 1e-12);
}

TEST(TurningAngle, RangeAndDegenerateLegs)
{
    using interp::turningAngle;
    // The angle is the change of heading at the middle point: 0 for straight on, pi for a full
    // reversal.
    EXPECT_NEAR(turningAngle({0, 0}, {1, 0}, {2, 0}), 0.0, 1e-12);
    EXPECT_NEAR(turningAngle({0, 0}, {1, 0}, {1, 1}), M_PI / 2, 1e-12);
    EXPECT_NEAR(turningAngle({0, 0}, {1, 0}, {0, 1}), 3 * M_PI / 4, 1e-12);
    // A reversal whose cosine rounds just above 1 is still a reversal.
    EXPECT_NEAR(turningAngle({0, 0}, {3, 0}, {0.1, 0}), M_PI, 1e-9);
    // The looser bound is needed because the arc cosine is steep near a reversal: a cosine error
    // of 1e-16 already moves the angle by about 1e-8.
    EXPECT_NEAR(turningAngle({0.1, 0.3}, {0.7, 0.9}, {0.1 + 1e-17, 0.3}), M_PI, 1e-6);
    EXPECT_TRUE(std::isnan(turningAngle({0, 0}, {0, 0}, {1, 1})));
}
