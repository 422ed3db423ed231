/*
 * Pins the curve drawn through control points, from single values and segment lookup to sampling
 * and malformed input, and checks the two numeric classes under "settings/" against Eigen. The
 * curve tests compare with fixed numbers, so a change in the curve's shape shows up there. The
 * CubicSpline and BandMatrix tests build the same system as a dense matrix, solve it with full
 * pivoting and compare the results; their fixed random seeds repeat the same input on each run.
 */
#include "settings/BandMatrix.h"
#include "settings/CubicSpline.h"
#include "settings/TkSplineFunc.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(TkSplineFunc, DefaultCurveValues)
{
    TkSplineFunc f;
    f.setControlPoints({QPointF(0.2, 0.2), QPointF(0.8, 0.8)});
    // Both points lie on y = x, yet the curve is S-shaped: 0.35 gives about 0.294 and 0.65 about
    // 0.706. Outside the points it stays within 0.00001 of the end values.
    const struct { double x, y; } oracle[] = {
        {0.2, 0.2}, {0.8, 0.8}, {0.35, 0.2937434}, {0.5, 0.4999925}, {0.65, 0.7062453},
        {0.0, 0.2000033}, {1.0, 0.7999967},
    };
    for (const auto &o : oracle)
        EXPECT_NEAR(f.valueAt(o.x), o.y, 1e-7) << o.x;
}

TEST(TkSplineFunc, SegmentBounds)
{
    TkSplineFunc falling;
    // In a falling segment the value is exactly the y of its right point, even at x = 0, where the
    // control point itself has 0.8.
    falling.setControlPoints({QPointF(0, 0.8), QPointF(1, 0.2)});
    for (double x = 0; x < 1.0; x += 0.125)
        EXPECT_EQ(falling.valueAt(x), 0.2) << x;

    TkSplineFunc peak;
    peak.setControlPoints({QPointF(0, 0), QPointF(0.5, 1), QPointF(1, 0.5)});
    // A knot belongs to the segment on its right. That one falls from 1 to 0.5, so the peak's own
    // x gives 0.5 and not 1.
    EXPECT_EQ(peak.valueAt(0.5), 0.5);
    EXPECT_NEAR(peak.valueAt(0.25), 0.4531133, 1e-7);
}

TEST(TkSplineFunc, FindSegment)
{
    const QList<QPointF> points = {QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(3, 0)};
    // An x on a knot picks the segment starting there, and an x before the first point picks 0.
    // From the last point on, the result is that point's index, 3, which starts no segment.
    const struct { double x; int segment; } table[] = {
        {-1, 0}, {0, 0}, {0.5, 0}, {1, 1}, {1.5, 1}, {2, 2}, {2.99, 2}, {3, 3}, {4, 3},
    };
    for (const auto &row : table)
        EXPECT_EQ(TkSplineFunc::findSegment(points, row.x), row.segment) << row.x;
    // Fewer than two points form no segment, which is reported as -1.
    EXPECT_EQ(TkSplineFunc::findSegment({QPointF(0, 0)}, 0), -1);
    EXPECT_EQ(TkSplineFunc::findSegment({}, 0), -1);
}

TEST(TkSplineFunc, Sampling)
{
    TkSplineFunc f;
    f.setControlPoints({QPointF(0.2, 0.2), QPointF(0.8, 0.8)});
    QList<QPointF> out;
    f.samplePoints(2000, 0.2, 0.8, out);
    // A count of 2000 gives 1000 samples, 0.6 / 1000 = 0.0006 apart, and then the last control
    // point.
    ASSERT_EQ(out.size(), 1001);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_NEAR(out.at(i).x(), 0.2 + i * 0.0006, 1e-12) << i;
        EXPECT_NEAR(out.at(i).y(), f.valueAt(out.at(i).x()), 1e-12) << i;
    }
    EXPECT_EQ(out.last(), QPointF(0.8, 0.8));

    out.clear();
    // Even a count of 1 gives both ends.
    f.samplePoints(1, 0.2, 0.8, out);
    EXPECT_EQ(out, QList<QPointF>({QPointF(0.2, 0.2), QPointF(0.8, 0.8)}));

    // Appends: earlier content stays.
    f.samplePoints(6, 0.2, 0.8, out);
    EXPECT_EQ(out.size(), 2 + 4);
}

TEST(TkSplineFunc, MalformedControlsStaySafe)
{
    // The NaN and the infinity sit in the middle of their lists, because a NaN in the last point
    // would fail the comparison with out.last() below.
    const QList<QList<QPointF>> lists = {
        {},
        {QPointF(0.4, 0.7)},
        {QPointF(0.8, 0.8), QPointF(0.2, 0.2)},                                  // falling x
        {QPointF(0.5, 0.1), QPointF(0.5, 0.9)},                                  // same x
        {QPointF(0.5, 0.1), QPointF(0.500001, 0.9), QPointF(0.9, 1)},             // closer than the end copy
        {QPointF(0.1, 0.1), QPointF(0.6, 0.5), QPointF(0.3, 0.9), QPointF(0.9, 0.2)},
        {QPointF(0.1, 0.1), QPointF(std::nan(""), 0.5), QPointF(0.9, 0.2)},
        {QPointF(0.1, 0.1), QPointF(0.2, std::numeric_limits<double>::infinity()), QPointF(0.9, 0.2)},
    };
    for (int li = 0; li < lists.size(); ++li) {
        TkSplineFunc f;
        f.setControlPoints(lists.at(li));
        // The values are dropped: this loop only requires that each call returns.
        for (double x : {-1.0, 0.0, 0.3, 0.5, 0.7, 1.0, 2.0})
            f.valueAt(x);
        for (int count : {-2000, -3, -1, 0, 1, 2000}) {
            QList<QPointF> out;
            f.samplePoints(count, 0, 1, out);
            // The limit follows from the input: one control point and a count of -3 allow 1 * (0 +
            // 2) + 1 = 3 points, and an empty list allows 1.
            EXPECT_LE(out.size(), lists.at(li).size() * (std::max(count, 0) + 2) + 1) << li << " " << count;
            if (!lists.at(li).isEmpty())
                EXPECT_EQ(out.last(), lists.at(li).last()) << li;
        }
    }
    TkSplineFunc empty;
    // Without control points the value is -1; with a single one it is that point's y everywhere,
    // as the next check shows at 0.1.
    EXPECT_EQ(empty.valueAt(0.5), -1.0);
    TkSplineFunc one;
    one.setControlPoints({QPointF(0.4, 0.7)});
    EXPECT_EQ(one.valueAt(0.1), 0.7);
    // Falling x: still a function that stays finite between its points.
    TkSplineFunc unsorted;
    unsorted.setControlPoints({QPointF(0.1, 0.1), QPointF(0.6, 0.5), QPointF(0.3, 0.9), QPointF(0.9, 0.2)});
    for (double x = 0; x <= 1; x += 0.05)
        EXPECT_TRUE(std::isfinite(unsorted.valueAt(x))) << x;
}

TEST(CubicSpline, AgreesWithADenseSolve)
{
    std::mt19937 random(7);
    // Steps of at least 0.01 keep x strictly rising, so no interval width below is zero.
    std::uniform_real_distribution<double> step(0.01, 0.3), value(-1, 1);
    for (int m : {2, 3, 4, 9, 40}) {
        std::vector<double> x(m), y(m);
        double at = value(random);
        for (int i = 0; i < m; ++i) {
            at += step(random);
            x[i] = at;
            y[i] = value(random);
        }
        CubicSpline spline;
        spline.setPoints(x, y);

        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(m, m);
        Eigen::VectorXd rhs = Eigen::VectorXd::Zero(m);
        // The first and last rows read 2c = 0, so the second derivative vanishes at both ends.
        // With m = 2 no inner row is added and the spline is a straight line.
        A(0, 0) = 2;
        A(m - 1, m - 1) = 2;
        for (int i = 1; i + 1 < m; ++i) {
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            A(i, i - 1) = h0 / 3;
            A(i, i) = 2.0 / 3 * (x[i + 1] - x[i - 1]);
            A(i, i + 1) = h1 / 3;
            rhs(i) = (y[i + 1] - y[i]) / h1 - (y[i] - y[i - 1]) / h0;
        }
        const Eigen::VectorXd c = A.fullPivLu().solve(rhs);
        for (int i = 0; i < m; ++i)
            EXPECT_NEAR(spline.c()[i], c(i), 1e-9) << m << " " << i;
        for (int i = 0; i + 1 < m; ++i) {
            // Stopping 1e-12 short of the next knot keeps the evaluation on piece i.
            const double h = x[i + 1] - x[i];
            // The pieces meet: each ends at the next knot's value with the same slope.
            EXPECT_NEAR(spline.evaluate(x[i + 1] - 1e-12), y[i + 1], 1e-9);
            // Follows from piece i reaching y[i + 1] after h; with both c zero it is the plain
            // slope between the knots.
            const double b = (y[i + 1] - y[i]) / h - (2 * c(i) + c(i + 1)) * h / 3;
            EXPECT_NEAR(spline.b()[i], b, 1e-9);
            const double mid = x[i] + h / 2;
            const double d = (c(i + 1) - c(i)) / (3 * h);
            EXPECT_NEAR(spline.evaluate(mid), y[i] + b * h / 2 + c(i) * h * h / 4 + d * h * h * h / 8, 1e-9);
        }
    }
}

TEST(BandMatrix, SolvesBandedSystems)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1, 1);
    for (int u : {1, 2})
        for (int l : {1, 3}) {
            const int n = 12;
            BandMatrix band(n, u, l);
            Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(n, n);
            for (int i = 0; i < n; ++i)
                for (int j = std::max(0, i - l); j <= std::min(n - 1, i + u); ++j) {
                    // The diagonal is at least 7, while at most l + u = 5 neighbours of size up to
                    // 1 share its row, so the matrix cannot be singular.
                    const double v = (i == j) ? 8 + value(random) : value(random);
                    band(i, j) = v;
                    dense(i, j) = v;
                }
            // An entry outside the band reads as zero.
            EXPECT_EQ(band(0, n - 1), 0.0);
            std::vector<double> b(n);
            Eigen::VectorXd eb(n);
            for (int i = 0; i < n; ++i)
                eb(i) = b[i] = value(random);
            const std::vector<double> x = band.solve(b);
            const Eigen::VectorXd ex = dense.fullPivLu().solve(eb);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(x[i], ex(i), 1e-12) << u << l << " " << i;
            // Checked after solve(): the reciprocal of the first diagonal entry as it was put in,
            // so 8 would give 0.125.
            EXPECT_NEAR(band.savedDiag(0), 1.0 / dense(0, 0), 1e-15);
        }
}
