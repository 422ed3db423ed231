/*
 * Checks outline fitting at three levels: the three-point corner test, the splitting of a point
 * list into runs at those corners, and the finished painter path built from an outline and a
 * tolerance. Curves are judged by distance rather than by exact control points, so a different but
 * equally close fit still passes. For that, a finely sampled circle is fitted, the result is
 * flattened again, and the two polylines are measured against each other.
 */
#include "geometry/SplinePathFit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sampled like an entity's toPoints at the chord tolerance.
std::vector<QPointF> circlePoints(double r, double chord)
{
    // A chord spanning the angle 2h bulges r(1 - cos h) from its arc, so h = acos(1 - chord / r)
    // and a full turn needs pi / h chords. For r = 10 and chord = 0.001, h is about 0.01414, and
    // 222.14 rounds up to 223 chords.
    const int n = int(std::ceil(M_PI / std::acos(1 - chord / r)));
    std::vector<QPointF> pts;
    // Running to n inclusive repeats the start point, up to rounding, so the outline closes.
    for (int i = 0; i <= n; ++i)
        pts.emplace_back(r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n));
    return pts;
}

double distanceToPolyline(const QPointF &p, const QPolygonF &poly)
{
    // With fewer than two points this value is returned, so a missing polyline fails a distance
    // check instead of passing it.
    double best = 1e300;
    for (int i = 0; i + 1 < poly.size(); ++i) {
        const QPointF a = poly[i], b = poly[i + 1];
        const QPointF d = b - a;
        const double len2 = QPointF::dotProduct(d, d);
        // Clamping keeps the nearest point on the segment; a zero-length segment uses its start
        // and avoids dividing by zero.
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + t * d - p;
        best = std::min(best, std::hypot(q.x(), q.y()));
    }
    return best;
}

// The path's points with every cubic sampled finely (toFillPolygon
// flattens at pixel scale).
QPolygonF samplePath(const QPainterPath &path)
{
    QPolygonF out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type != QPainterPath::CurveToElement) {
            out << QPointF(e);
            continue;
        }
        // Qt stores a cubic as one CurveToElement and two data elements. Its start is not stored,
        // so it is the last point written, which requires an element before it.
        const QPointF p0 = out.last(), p1 = path.elementAt(i), p2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
        // k starts at 1 because p0 is already in the output; k = 64 gives p3, the start of the
        // next cubic.
        for (int k = 1; k <= 64; ++k) {
            const double t = k / 64.0, s = 1 - t;
            out << s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
        }
        i += 2;
    }
    return out;
}

} // namespace

TEST(SplinePathFit, CornerRule)
{
    struct Case
    {
        double turn, p, q;
        bool corner;
    };
    // At the same 0.4 turn, the arc over a leg of 10 bulges about 0.50, but over a leg of 0.2 only
    // about 0.01, so leg length decides.
    const Case cases[] = {
        {M_PI / 2, 1, 1, true}, // turning angle above 0.5
        {0.6, 0.01, 0.01, true},
        {0.4, 10, 10, true},    // sagitta of the circumscribed circle
        {0.4, 0.2, 0.2, false}, // small chords, small sagitta
        {0.0, 10, 10, false},   // straight continuation
        {0.05, 1, 1, false},
        {3.0, 1, 1, true}, // nearly reversing
    };
    for (const Case &c : cases) {
        const QPointF a(-c.p, 0), b(0, 0), d(c.q * std::cos(c.turn), c.q * std::sin(c.turn));
        EXPECT_EQ(isCorner(a, b, d), c.corner) << c.turn << " " << c.p;
    }
    EXPECT_FALSE(isCorner(QPointF(0, 0), QPointF(0, 0), QPointF(1, 0))); // zero-length leg
}

TEST(SplinePathFit, RunsSplitAtCorners)
{
    // Right angles at the three inner points: four two-point runs.
    const std::vector<QPointF> stair{{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}};
    // Neighbouring runs share their corner point: each ends where the next begins.
    const auto runs = splitAtCorners(stair);
    ASSERT_EQ(runs.size(), 4u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].size(), 2u);
        EXPECT_EQ(runs[i][0], stair[i]);
        EXPECT_EQ(runs[i][1], stair[i + 1]);
    }
    // Collinear points are thinned away; coincident points leave one.
    const auto straight = splitAtCorners({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    ASSERT_EQ(straight.size(), 1u);
    EXPECT_EQ(straight[0], (std::vector<QPointF>{{0, 0}, {3, 0}}));
    const auto same = splitAtCorners({{1, 1}, {1, 1}, {1, 1}});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0], (std::vector<QPointF>{{1, 1}, {1, 1}}));
    EXPECT_EQ(splitAtCorners({{1, 2}}), (std::vector<std::vector<QPointF>>{{{1, 2}}}));
    // Even an empty outline gives one run, not zero.
    EXPECT_EQ(splitAtCorners({}).size(), 1u);
}

TEST(SplinePathFit, PolylineBecomesLinesAndCircleBecomesCubics)
{
    const QPainterPath stair = fitOutlinePath({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, 0.01);
    ASSERT_EQ(stair.elementCount(), 5);
    EXPECT_EQ(stair.elementAt(0).type, QPainterPath::MoveToElement);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(stair.elementAt(i).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(stair.elementAt(4)), QPointF(20, 20));

    for (double tol : {0.005, 0.05, 0.3}) {
        const std::vector<QPointF> pts = circlePoints(10, 0.001);
        const QPainterPath path = fitOutlinePath(pts, tol);
        ASSERT_GT(path.elementCount(), 1);
        EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
        for (int i = 1; i < path.elementCount(); ++i)
            EXPECT_NE(path.elementAt(i).type, QPainterPath::LineToElement);
        // Sampled Hausdorff distance both ways.
        const QPolygonF fitted = samplePath(path);
        QPolygonF source;
        for (const QPointF &p : pts)
            source << p;
        double worst = 0;
        for (const QPointF &p : fitted)
            worst = std::max(worst, distanceToPolyline(p, source));
        // Checking the source against the fit catches parts the curve skips, which the loop above
        // cannot see. Every fifth point limits the cost.
        for (int i = 0; i < source.size(); i += 5)
            worst = std::max(worst, distanceToPolyline(source[i], fitted));
        // The extra 0.001 allows for the source chords' own distance from the circle.
        EXPECT_LT(worst, tol + 0.001) << tol;
    }
}

TEST(SplinePathFit, SmallAndDegenerateOutlines)
{
    EXPECT_EQ(fitOutlinePath({}, 0.01).elementCount(), 0);
    const QPainterPath one = fitOutlinePath({{3, 4}}, 0.01);
    ASSERT_EQ(one.elementCount(), 1);
    EXPECT_EQ(QPointF(one.elementAt(0)), QPointF(3, 4));
    const QPainterPath two = fitOutlinePath({{0, 0}, {5, 0}}, 0.01);
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_EQ(two.elementAt(1).type, QPainterPath::LineToElement);

    // No fitting distance: no throw, the run is kept as lines.
    const std::vector<QPointF> arc = circlePoints(10, 0.001);
    EXPECT_GT(fitOutlinePath(arc, 0).elementCount(), 1);
    EXPECT_GT(fitOutlinePath(arc, -1).elementCount(), 1);
    // NaN compares false with everything, so a plain "tolerance <= 0" test would not catch it.
    EXPECT_GT(fitOutlinePath(arc, std::nan("")).elementCount(), 1);
}
