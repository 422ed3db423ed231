/*
 * Exercises planar cubic Bezier pieces, first singly (evaluation, derivatives, length, nearest
 * parameter) and then as chains fitted to lists of points. A fitting test points the curve at a
 * local vector through fitPoints, calls fitRange with the first and last index, both inclusive,
 * two end tangents and a tolerance, and reads the resulting pieces. Length, breakpoints and
 * chain-wide evaluation are read only after update. Most expected values follow by hand from the
 * control points; the half circle is checked against its own input points.
 */
#include "geometry/BezierChain.h"

#include <gtest/gtest.h>

#include <cmath>

using P = PiecewiseBezierCurve<2>::Point;
using Cubic = Bezier<3, 2>;

namespace {

// EXPECT_NEAR accepts a difference equal to the tolerance, so tol = 0 demands equal coordinates.
void expectPoint(const P &a, const P &b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x(), b.x(), tol);
    EXPECT_NEAR(a.y(), b.y(), tol);
}

// Both ends are included and the step is adjusted to fit a whole number of intervals: radius 10
// with step 0.01 gives round(3141.59) = 3142 intervals and 3143 points.
std::vector<P> halfCircle(double radius, double step)
{
    std::vector<P> pts;
    const int n = int(std::round(M_PI * radius / step));
    for (int i = 0; i <= n; ++i) {
        const double a = M_PI * i / n;
        pts.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return pts;
}

} // namespace

TEST(BezierCurve, EvaluateClampsAndDerivatives)
{
    const P p0(0, 0), p1(1, 2), p2(3, 3), p3(4, 0);
    const Cubic c(p0, p1, p2, p3);
    expectPoint(c.at(0), p0);
    expectPoint(c.at(1), p3);
    expectPoint(c.at(1.5), c.at(1));
    expectPoint(c.at(-0.5), p0);
    // The weights are the cubic Bernstein values at 0.5, which give the point (2, 1.875) here.
    expectPoint(c.at(0.5), 0.125 * p0 + 0.375 * p1 + 0.375 * p2 + 0.125 * p3);
    expectPoint(c.at(0, 1), 3 * (p1 - p0));
    expectPoint(c.at(1, 1), 3 * (p3 - p2));
    // The third derivative of a cubic is constant, here (-12, -18), so the parameter 0.3 has no
    // influence; the fourth vanishes.
    expectPoint(c.at(0.3, 3), 6 * (p3 - 3 * p2 + 3 * p1 - p0));
    expectPoint(c.at(0.3, 4), P(0, 0));
    // Factor k is 3!/(3-k)!, the product that k differentiations of a cubic bring out: 1, 3, 3*2,
    // 3*2*1.
    EXPECT_EQ(c.derivativeFactors[0], 1);
    EXPECT_EQ(c.derivativeFactors[1], 3);
    EXPECT_EQ(c.derivativeFactors[2], 6);
    EXPECT_EQ(c.derivativeFactors[3], 6);

    // A list of fewer than four points leaves the rest at the origin.
    const Cubic shortList(std::vector<P>{P(1, 1), P(2, 2)});
    expectPoint(shortList.controlPoint(1), P(2, 2));
    expectPoint(shortList.controlPoint(3), P(0, 0));
}

TEST(BezierCurve, ArcLengths)
{
    EXPECT_NEAR(Cubic(P(0, 0), P(1, 0), P(2, 0), P(3, 0)).length(), 3.0, 1e-4);
    // A quarter circle by the usual kappa: length pi/2 within the quadrature
    // and the approximation error (the adaptive branch).
    const double k = 0.5522847498;
    // With radius 10 the quarter measures 5*pi, about 15.708.
    EXPECT_NEAR(Cubic(P(10, 0), P(10, 10 * k), P(10 * k, 10), P(0, 10)).length(), 5 * M_PI, 5e-3);
    // Degenerate and non-finite pieces terminate.
    EXPECT_EQ(Cubic(P(1, 1), P(1, 1), P(1, 1), P(1, 1)).length(), 0.0);
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(Cubic(P(0, 0), P(nan, 0), P(2, 0), P(3, 0)).length()));
}

TEST(BezierCurve, ClosestParameterConvergesOnTheNearestPoint)
{
    const Cubic c(P(0, 0), P(1, 0), P(2, 0), P(3, 0));
    // Evenly spaced control points make x = 3t, so the foot of (1.5, 1) lies at t = 0.5.
    EXPECT_NEAR(c.closestParameter(P(1.5, 1), 0.2, 5), 0.5, 1e-9);
}

TEST(BezierFit, StraightRunAndTwoPoints)
{
    std::vector<P> pts;
    for (int i = 0; i <= 10; ++i)
        pts.emplace_back(i, 0);
    PiecewiseBezierCurve<2> curve;
    curve.fitPoints = &pts;
    // Both tangents point into the run, so the one at the end is (-1, 0) although the points
    // travel towards +x.
    curve.fitRange(0, 10, P(1, 0), P(-1, 0), 1e-6);
    curve.update();
    ASSERT_EQ(curve.pieces.size(), 1u);
    // Evenly spaced points on a line are met exactly by x = 10t, whose inner control points sit at
    // one and two thirds of the chord.
    expectPoint(curve.pieces[0].controlPoint(1), P(10.0 / 3, 0), 1e-9);
    expectPoint(curve.pieces[0].controlPoint(2), P(20.0 / 3, 0), 1e-9);
    EXPECT_NEAR(curve.length(), 10.0, 1e-4);
    // Breakpoints hold the end parameter of a piece; the start at 0 is not stored.
    ASSERT_EQ(curve.breakpoints.size(), 1u);
    EXPECT_EQ(curve.breakpoints[0], 1.0);

    std::vector<P> two{P(0, 0), P(10, 5)};
    PiecewiseBezierCurve<2> line;
    line.fitPoints = &two;
    line.fitRange(0, 1, P(0, 1), P(0, 1), 1e-6); // tangents unused
    ASSERT_EQ(line.pieces.size(), 1u);
    // The two-point case places its handles at 0.33 and 0.66 of the chord, not at exact thirds:
    // 0.33 * (10, 5) = (3.3, 1.65).
    expectPoint(line.pieces[0].controlPoint(1), P(3.3, 1.65));
    expectPoint(line.pieces[0].controlPoint(2), P(6.6, 3.3));
}

TEST(BezierFit, HalfCircleWithinToleranceAndSmoothJoints)
{
    const std::vector<P> pts = halfCircle(10, 0.01);
    // The tolerance is a squared distance: 1e-4 stands for 0.01, the figure used in the scan
    // below.
    const double tol2 = 1e-4;
    PiecewiseBezierCurve<2> curve;
    curve.fitPoints = &pts;
    const int last = int(pts.size()) - 1;
    curve.fitRange(0, last, (pts[1] - pts[0]).normalized(), (pts[last - 1] - pts[last]).normalized(), tol2);
    curve.update();
    ASSERT_GE(curve.pieces.size(), 2u);
    EXPECT_NEAR(curve.length(), 10 * M_PI, 5e-3);

    // Joints: consecutive pieces share the end point and the tangent line.
    for (std::size_t i = 0; i + 1 < curve.pieces.size(); ++i) {
        const Cubic &a = curve.pieces[i];
        const Cubic &b = curve.pieces[i + 1];
        expectPoint(a.controlPoint(3), b.controlPoint(0), 0);
        const P ta = (a.controlPoint(3) - a.controlPoint(2)).normalized();
        const P tb = (b.controlPoint(1) - b.controlPoint(0)).normalized();
        // A zero cross product only makes the tangents parallel; the positive dot product rules
        // out a cusp, where they would oppose each other.
        EXPECT_NEAR(ta.x() * tb.y() - ta.y() * tb.x(), 0.0, 1e-9) << "joint " << i;
        EXPECT_GT(ta.dot(tb), 0.0);
        // The joint lies on one of the fitted points.
        bool onPoint = false;
        for (const P &p : pts)
            onPoint = onPoint || p == a.controlPoint(3);
        EXPECT_TRUE(onPoint);
    }
    // Every fitted point lies within the tolerance of the curve (dense scan).
    std::vector<P> samples;
    for (int i = 0; i <= 20000; ++i)
        samples.push_back(curve.at(i / 20000.0));
    // Every seventh point is enough here: 449 points against 20001 samples already cost about nine
    // million distances. The extra 0.005 allows for the gaps between samples, on average about
    // 0.0016 along the curve.
    for (std::size_t i = 0; i < pts.size(); i += 7) {
        double best = 1e9;
        for (const P &s : samples)
            best = std::min(best, (s - pts[i]).squaredNorm());
        EXPECT_LT(std::sqrt(best), 0.01 + 0.005) << i;
    }
    expectPoint(curve.at(1.0), curve.pieces.back().controlPoint(3));
    P untouched(7, 7);
    // Unlike at() of a single piece, which clamps, evaluate refuses a parameter beyond 1 and
    // leaves the output alone.
    EXPECT_FALSE(curve.evaluate(1.01, 0, untouched));
    expectPoint(untouched, P(7, 7));
}

TEST(BezierFit, DegenerateRunsTerminate)
{
    // Coincident points, a zero tolerance and a long zigzag that splits at
    // nearly every point.
    std::vector<P> same(50, P(2, 3));
    PiecewiseBezierCurve<2> a;
    a.fitPoints = &same;
    // Coincident points give no direction, hence the zero tangents; the fit must still produce a
    // piece.
    a.fitRange(0, 49, P(0, 0), P(0, 0), 1e-6);
    EXPECT_FALSE(a.pieces.empty());

    std::vector<P> zigzag;
    for (int i = 0; i < 5000; ++i)
        zigzag.emplace_back(i, (i % 2) * 5.0);
    PiecewiseBezierCurve<2> b;
    b.fitPoints = &zigzag;
    b.fitRange(0, int(zigzag.size()) - 1, P(1, 0), P(-1, 0), 0.0);
    b.update();
    ASSERT_FALSE(b.pieces.empty());
    expectPoint(b.pieces.front().controlPoint(0), zigzag.front());
    expectPoint(b.pieces.back().controlPoint(3), zigzag.back());
    // However often the run is split, neighbours must share the identical point, so the chain has
    // no gaps.
    for (std::size_t i = 0; i + 1 < b.pieces.size(); ++i)
        ASSERT_EQ(b.pieces[i].controlPoint(3), b.pieces[i + 1].controlPoint(0));

    PiecewiseBezierCurve<2> empty;
    empty.update();
    // A chain without pieces reports -1, which keeps it apart from a degenerate piece of length 0.
    EXPECT_EQ(empty.length(), -1.0);
    P out(1, 1);
    EXPECT_FALSE(empty.evaluate(0.5, 0, out));
}
