/*
 * Checks the geometry helpers on plain numbers: bulges to arcs, curves to polygons, bounding
 * boxes, nearest points, perpendicular feet, painter paths to polylines, and the clipping of arcs
 * to a view. Most cases state a closed-form answer. Others pass huge, infinite or NaN parameters
 * and check that the number of points stays bounded. The arc clipping is also tested with random
 * arcs, using pieceRanges and covered to show that no visible part of an arc is lost.
 */
#include "entities/EntityGeometry.h"
#include "entities/KEntityPolyline.h"

#include <cmath>
#include <limits>
#include <QLineF>
#include <gtest/gtest.h>

// A bulge is the tangent of a quarter of the sweep, with its sign giving the direction. Over the
// chord from (0,0) to (10,0), a bulge of 1 is a half circle about (5,0) from pi up to 2 pi, and -1
// runs from pi down to 0.
TEST(EntityGeometry, BulgeToArc)
{
    const struct { double bulge, cx, cy, r, a0, a1; } table[] = {
        {1, 5, 0, 5, M_PI, 2 * M_PI},
        {-1, 5, 0, 5, M_PI, 0},
        {0, 5, 0, 5, M_PI, 2 * M_PI}, // 0 answers as 1
    };
    for (const auto &row : table) {
        const KArcGeometry a = bulgeToArc(0, 0, 10, 0, row.bulge);
        EXPECT_NEAR(a.cx, row.cx, 1e-12) << row.bulge;
        EXPECT_NEAR(a.cy, row.cy, 1e-12) << row.bulge;
        EXPECT_NEAR(a.radius, row.r, 1e-12) << row.bulge;
        EXPECT_NEAR(a.startAngle, row.a0, 1e-12) << row.bulge;
        EXPECT_NEAR(a.endAngle, row.a1, 1e-12) << row.bulge;
    }
    // tan(pi/8) stands for a sweep of 4 * pi/8, a quarter turn.
    const KArcGeometry q = bulgeToArc(0, 0, 1, 1, std::tan(M_PI / 8));
    EXPECT_NEAR(std::fabs(q.endAngle - q.startAngle), M_PI / 2, 1e-12);
}

TEST(EntityGeometry, ArcSamplingCounts)
{
    // The counts follow from the sweep divided by 2 * acos(1 - t/r), rounded down, plus one point.
    // For r = 10 and t = 0.01 the step is about 0.0894, so a full turn gives 70.2, thus 70 chords
    // and 71 points, and a quarter turn 17 chords and 18 points. Where the formula gives nothing
    // usable, as with zero tolerance, zero radius or a tolerance above the diameter, two chords
    // remain.
    const struct { double r, a1, t; int points; } table[] = {
        {10, 2 * M_PI, 0.01, 71}, {10, M_PI / 2, 0.01, 18}, {10, 2 * M_PI, 0, 3},
        {10, 2 * M_PI, 25, 3},    {0, 1, 0.01, 3},          {10, 1e-9, 0.01, 3},
    };
    for (const auto &row : table) {
        const QPolygonF p = arcToPolygon(1, 2, row.r, 0, row.a1, row.t);
        EXPECT_EQ(p.size(), row.points) << row.r << " " << row.a1 << " " << row.t;
        // The last point must land on the end angle even where the count fell back to the minimum.
        EXPECT_NEAR(p.last().x(), 1 + row.r * std::cos(row.a1), 1e-12);
    }
    // Ellipse: at least six chords, four times the circle's count.
    EXPECT_EQ(ellipseToPolygon(0, 0, 10, 0, 0.5, 0, 1e-6, 0.01).size(), 7);
    EXPECT_EQ(ellipseToPolygon(0, 0, 10, 0, 0.5, 0, 2 * M_PI, 0.01).size(), 281);
    // The major axis points up with length 10, and the ratio 0.5 makes the minor one 5. A quarter
    // turn from (1, 11) therefore ends at (1 - 5, 1).
    const QPolygonF e = ellipseToPolygon(1, 1, 0, 10, 0.5, 0, M_PI / 2, 0.01);
    EXPECT_NEAR(e.first().x(), 1, 1e-12);
    EXPECT_NEAR(e.first().y(), 11, 1e-12);
    EXPECT_NEAR(e.last().x(), -4, 1e-12);
    EXPECT_NEAR(e.last().y(), 1, 1e-12);
}

TEST(EntityGeometry, BoxesAndAngleTests)
{
    EXPECT_EQ(arcBoundingRect(0, 0, 1, 0, M_PI), QRectF(QPointF(-1, 0), QPointF(1, 1)));
    // This clockwise arc passes through angle 0, so the box has to reach x = 1; its two end points
    // alone would reach only about 0.707.
    const QRectF cw = arcBoundingRect(0, 0, 1, M_PI / 4, -M_PI / 4);
    EXPECT_NEAR(cw.right(), 1, 1e-12);
    EXPECT_EQ(segmentBoundingRect(5, 1, 2, 3), QRectF(QPointF(2, 1), QPointF(5, 3)));
    // An angle equal to the start of the range does not count as inside. Angles are taken modulo a
    // full turn, so 3 pi is tested as pi, and a range whose end is below its start runs clockwise.
    EXPECT_FALSE(angleInRange(0, 0, M_PI / 2));
    EXPECT_FALSE(angleInRange(3 * M_PI, 0, M_PI / 2));
    EXPECT_TRUE(angleInRange(2 * M_PI + 0.1, 0, 1));
    EXPECT_TRUE(angleInRange(-0.5, 1, -1));
    // The shorter way round is measured: across angle 0 it is 0.1 + 0.1, and 5 pi against 0 leaves
    // half a turn.
    EXPECT_NEAR(angleBetween(0.1, 2 * M_PI - 0.1), 0.2, 1e-12);
    EXPECT_NEAR(angleBetween(0, 5 * M_PI), M_PI, 1e-12);
    EXPECT_NEAR(angleBetween(1, 1), 0, 1e-12);
}

TEST(EntityGeometry, NearestPoints)
{
    const QPointF s = segmentNearestPoint(0, 0, 10, 0, QPointF(3, 4));
    EXPECT_NEAR(s.x(), 3, 2e-3); // the search compares single-precision distances
    EXPECT_NEAR(s.y(), 0, 1e-6);
    // The point lies beyond the end of the segment, so the answer is the end point and not a foot
    // on the extended line.
    const QPointF end = segmentNearestPoint(0, 0, 10, 0, QPointF(15, 4));
    EXPECT_NEAR(end.x(), 10, 1e-4);
    // Just below the start of a quarter arc there is no nearest point; the arc does not fall back
    // to its end, as the segment does.
    EXPECT_TRUE(isNoNearestPoint(arcNearestPoint(0, 0, 5, 0, M_PI / 2, QPointF(6, -0.001))));
    const QPointF a = arcNearestPoint(0, 0, 5, 0, M_PI / 2, QPointF(3, 3));
    EXPECT_NEAR(a.x(), 5 / std::sqrt(2.0), 1e-12);
    // From the centre all directions are equally near, and the answer is the point at angle 0: (1
    // + 2, 1).
    EXPECT_EQ(circleNearestPoint(1, 1, 2, QPointF(1, 1)), QPointF(3, 1));
    const QPointF e = ellipseNearestPoint(0, 0, 10, 0, 0.5, 0, M_PI, QPointF(0, 20));
    EXPECT_NEAR(e.x(), 0, 1e-9);
    EXPECT_NEAR(e.y(), 5, 1e-9);
    EXPECT_TRUE(isNoNearestPoint(ellipseNearestPoint(0, 0, 10, 0, 0.5, 0, M_PI, QPointF(0, -20))));
    const QPointF b = bezierNearestPoint(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), QPointF(5, 20));
    EXPECT_NEAR(b.x(), 5, 3e-3);
    EXPECT_NEAR(b.y(), 7.5, 1e-3);
    // At one half the weights are 1/8, 3/8, 3/8 and 1/8, so y = 10 * 3/8 + 10 * 3/8 = 7.5. The
    // search above should find the same spot from a point straight over the curve.
    EXPECT_EQ(bezierPoint(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.5), QPointF(5, 7.5));
}

TEST(EntityGeometry, PerpendicularFoot)
{
    // Either pair of points may shrink to a single point, and the foot is then dropped onto the
    // line through the other pair. Here the first pair is the point (0, 5). The angle of -270 is
    // the same direction as 90 degrees.
    const KPerpendicularFoot f = perpendicularFoot(QPointF(0, 5), QPointF(0, 5), QPointF(0, 0), QPointF(10, 0));
    EXPECT_NEAR(f.x, 0, 1e-12);
    EXPECT_NEAR(f.y, 0, 1e-12);
    EXPECT_NEAR(f.angle, -270, 1e-9);
    const KPerpendicularFoot g = perpendicularFoot(QPointF(0, 0), QPointF(10, 10), QPointF(10, 0), QPointF(10, 0));
    EXPECT_NEAR(g.x, 5, 1e-9);
    EXPECT_NEAR(g.y, 5, 1e-9);
    // Neither pair is a single point here, and both lie on the same line; the coordinates then
    // read 0.
    const KPerpendicularFoot none = perpendicularFoot(QPointF(0, 0), QPointF(1, 0), QPointF(2, 0), QPointF(3, 0));
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
}

TEST(EntityGeometry, PainterPathToPolylines)
{
    QPainterPath p(QPointF(0, 0));
    p.lineTo(10, 0);
    p.lineTo(10, 10);
    p.lineTo(0, 10);
    p.closeSubpath();
    // A move with nothing drawn after it must not add a polyline, so one outline is expected. Its
    // five vertices are the four corners and the closing one.
    p.moveTo(50, 50);
    const QList<KEntityHandle> out = pathToPolygons(p, 0.01, false);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(static_cast<const KEntityPolyline &>(*out[0]).vertexCount(), 5);
    EXPECT_TRUE(out[0]->isClosed());
    // A tolerance of zero returns an empty list instead of sampling without end.
    EXPECT_TRUE(pathToPolygons(p, 0, false).isEmpty());
    const QPolygonF bez = cubicBezierToPolygon(QPointF(0, 0), QPointF(0, 10), QPointF(10, 10), QPointF(10, 0), 0.01);
    EXPECT_GT(bez.size(), 5);
    EXPECT_NEAR(bez.last().x(), 10, 1e-9);
}

TEST(EntityGeometry, MergingRefusesAnOutlineTooFineForTheClipper)
{
    // One ring of 300 000 points overflowed the stack of the path clipper.
    QPainterPath fine(QPointF(1000, 0));
    const int n = 300000;
    for (int i = 1; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        fine.lineTo(1000 * std::cos(a), 1000 * std::sin(a));
    }
    fine.closeSubpath();
    // With merging on, the oversized outline is refused and the result is empty, so callers have
    // to expect no polygons for a path that is not empty. The small square below shows that
    // ordinary outlines still merge.
    EXPECT_TRUE(pathToPolygons(fine, 0.01, true).isEmpty());
    // Not merging needs no clipper.
    EXPECT_EQ(pathToPolygons(fine, 0.01, false).size(), 1);

    QPainterPath square(QPointF(0, 0));
    square.lineTo(10, 0);
    square.lineTo(10, 10);
    square.lineTo(0, 10);
    square.closeSubpath();
    EXPECT_EQ(pathToPolygons(square, 0.01, true).size(), 1);
}

TEST(EntityGeometry, SamplersAreBounded)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // The ceiling counts chords, and a polygon has one point more than chords.
    const int most = maxCurveSegments + 1;
    // Arcs: radius, sweep and tolerance from hostile drawings.
    const struct { double r, a1, t; int points; } arcs[] = {
        {8.6e11, 2 * M_PI, 0.01, most}, // a bulge of -1e12 on a 3.45 chord
        {10, 1e8, 0.01, most},          {10, 1e15, 0.01, 3}, // a count beyond 32 bits is no count
        {1e300, 2 * M_PI, 0.001, 3},    // 1 - t/r rounds to 1
        {nan, 1, 0.01, 3},              {10, nan, 0.01, 3},
        {10, inf, 0.01, 3},             {10, 1, nan, 3},
        {-10, 1, 0.01, 3},              {10, 2 * M_PI, 1e-300, 3},
    };
    for (const auto &row : arcs)
        EXPECT_EQ(arcToPolygon(0, 0, row.r, 0, row.a1, row.t).size(), row.points) << row.r << " " << row.a1;
    // An explicit limit replaces the default ceiling: 10 chords give 11 points, and a negative
    // limit still leaves the minimum of two chords.
    EXPECT_EQ(arcToPolygon(0, 0, 10, 0, 2 * M_PI, 0.01, 10).size(), 11);
    EXPECT_EQ(arcToPolygon(0, 0, 10, 0, 2 * M_PI, 0.01, -5).size(), 3);

    // Ellipses: at least six chords, at most the ceiling.
    const struct { double major, ratio, s1, t; int points; } ellipses[] = {
        {1e9, 0.5, 6.28, 0.01, most}, {10, 0.5, 1e7, 0.01, most}, {1e12, 1e6, 6.28, 0.01, 7},
        {1e300, 1e300, 1, 0.01, 7},   {nan, 0.5, 1, 0.01, 7},     {10, 0.5, -inf, 0.01, 7},
    };
    for (const auto &row : ellipses)
        EXPECT_EQ(ellipseToPolygon(0, 0, row.major, 0, row.ratio, 0, row.s1, row.t).size(), row.points)
            << row.major << " " << row.ratio << " " << row.s1;

    // Bezier pieces: the painter path's flattening has a fixed depth; points
    // beyond the double range after its scaling give nothing.
    for (double far : {1e3, 1e15, 1e290}) {
        const QPolygonF b = cubicBezierToPolygon(QPointF(0, 0), QPointF(far, far), QPointF(-far, far),
                                                 QPointF(3.45, 0), 1e-9);
        EXPECT_LE(b.size(), 1025) << far;
        if (far < 1e200) {
            EXPECT_GE(b.size(), 2) << far;
        } else {
            EXPECT_TRUE(b.isEmpty());
        }
    }
}

namespace {

// Angle ranges covered by the pieces, unwrapped along each piece.
std::vector<std::pair<double, double>> pieceRanges(const QList<QPolygonF> &pieces, double cx, double cy)
{
    std::vector<std::pair<double, double>> ranges;
    for (const QPolygonF &piece : pieces) {
        double a = std::atan2(piece.first().y() - cy, piece.first().x() - cx);
        const double first = a;
        for (int i = 1; i < piece.size(); ++i) {
            const double next = std::atan2(piece[i].y() - cy, piece[i].x() - cx);
            // Adds the shortest signed step from the current angle to the next, so a piece
            // crossing the jump of atan2 from pi to -pi keeps growing. From 3.1 to -3.1 the step
            // is 2 pi - 6.2, about 0.083, and not -6.2. This holds as long as a chord spans less
            // than half a turn.
            a += std::remainder(next - std::remainder(a, 2 * M_PI), 2 * M_PI);
        }
        ranges.emplace_back(std::min(first, a), std::max(first, a));
    }
    return ranges;
}

bool covered(double angle, const std::vector<std::pair<double, double>> &ranges)
{
    for (const auto &r : ranges) {
        // Moves the angle by whole turns to the first place at or above the start of the range.
        // The inner fmod can be negative, hence the added turn and the second fmod: an angle of -6
        // with a range starting at 0 becomes 0.283.
        const double x = r.first + std::fmod(std::fmod(angle - r.first, 2 * M_PI) + 2 * M_PI, 2 * M_PI);
        if (x <= r.second + 1e-9)
            return true;
    }
    return false;
}

} // namespace

TEST(EntityGeometry, ArcPiecesInView)
{
    const QRectF view(-10, -10, 20, 20);
    const double t = 0.01;
    // The largest distance of a chord's middle from the circle: the chord error.
    const auto chordError = [](const QPolygonF &piece, double cx, double cy, double r) {
        double worst = 0;
        for (int k = 1; k < piece.size(); ++k)
            worst = std::max(worst, r - std::hypot((piece[k - 1].x() + piece[k].x()) / 2 - cx,
                                                   (piece[k - 1].y() + piece[k].y()) / 2 - cy));
        return worst;
    };
    // No usable view: the whole arc; a view holding the arc: the whole arc in one piece.
    for (const QList<QPolygonF> &whole :
         {arcPolygonsInView(0, 0, 5, 0, 2, t, QRectF()), arcPolygonsInView(0, 0, 5, 2, 0, t, view)}) {
        ASSERT_EQ(whole.size(), 1);
        const QPolygonF &arc = whole.first();
        EXPECT_NEAR(QLineF(arc.first(), QPointF(5, 0)).length(), 0, 1e-12);
        EXPECT_NEAR(QLineF(arc.last(), QPointF(5 * std::cos(2), 5 * std::sin(2))).length(), 0, 1e-12);
        EXPECT_LE(chordError(arc, 0, 0, 5), t);
    }

    // Chord errors within the tolerance, with no more chords than that
    // needs: a 1 mm circle at 80 pixels a mm, half a pixel (the canvas at
    // high zoom), down to tolerances near the radius.
    struct Case
    {
        double r, sweep, t;
    };
    // The first case needs 2 * acos(1 - 0.0125), about 0.3166 per chord, so 19.85 is rounded up to
    // 20 chords. Rounding down, as arcToPolygon does, would break the tolerance. In the fourth
    // case one chord would be enough, and the lower bound of two applies.
    for (const Case &c : {Case{0.5, 2 * M_PI, 0.5 / 80}, Case{0.5, 2 * M_PI, 0.5 / 800}, Case{40, 1.3, 0.5},
                          Case{1000, 0.001, 0.0005}, Case{3, M_PI, 2.9}, Case{1, 2 * M_PI, 0.999}}) {
        const QList<QPolygonF> arcs = arcPolygonsInView(0, 0, c.r, 0, c.sweep, c.t, QRectF());
        ASSERT_EQ(arcs.size(), 1);
        EXPECT_LE(chordError(arcs.first(), 0, 0, c.r), c.t * (1 + 1e-9)) << c.r << " " << c.t;
        const double needed = std::ceil(c.sweep / (2 * std::acos(1 - c.t / c.r)));
        EXPECT_LE(arcs.first().size() - 1, std::max(2.0, needed)) << c.r << " " << c.t;
    }
    // The corners of the view are about 14.1 from the origin, so a circle of radius 50 passes
    // outside it on all sides. The sweep of 7 is more than a full turn.
    EXPECT_TRUE(arcPolygonsInView(0, 0, 50, 0, 7, t, view).isEmpty()); // around the view
    EXPECT_TRUE(arcPolygonsInView(100, 0, 5, 0, 7, t, view).isEmpty()); // beside it

    // Random arcs: every arc point inside the view lies in a piece, every
    // piece point on the arc's circle.
    uint64_t state = 42;
    // A small generator with its state in the test, so the arcs are the same on each platform. The
    // unsigned product wraps by design, and the top 53 bits give a double from 0 up to, but not
    // including, 1.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    for (int i = 0; i < 200; ++i) {
        const double cx = next() * 100 - 50, cy = next() * 100 - 50, r = 1 + next() * 80;
        // Sweeps run from -8 to 8, which covers both directions and arcs that overlap themselves
        // past a full turn.
        const double a0 = next() * 20 - 10, a1 = a0 + next() * 16 - 8;
        const QList<QPolygonF> pieces = arcPolygonsInView(cx, cy, r, a0, a1, t, view);
        for (const QPolygonF &piece : pieces) {
            for (const QPointF &p : piece)
                ASSERT_NEAR(std::hypot(p.x() - cx, p.y() - cy), r, 1e-9) << i;
            ASSERT_LE(chordError(piece, cx, cy, r), t * (1 + 1e-9)) << i;
        }
        const auto ranges = pieceRanges(pieces, cx, cy);
        // Walks the arc in 2001 steps and asks for a piece wherever the exact point lies in the
        // view. The reverse is not required: pieces may extend past the view.
        for (int k = 0; k <= 2000; ++k) {
            const double a = a0 + (a1 - a0) * k / 2000;
            if (view.contains(QPointF(cx + r * std::cos(a), cy + r * std::sin(a)))) {
                ASSERT_TRUE(covered(a, ranges)) << i << " at " << k;
            }
        }
    }

    // A radius of 1e14 through the view: a handful of points, all of them
    // on the view's line of the circle, the visible stretch covered.
    const double R = 1e14;
    // The arc reaches about 1e14 * 1e-12 = 100 to either side of the origin and is nearly flat
    // there. Doubles near 1e14 are spaced 1/64 apart, which is why y may be off by up to 0.1.
    const QList<QPolygonF> huge = arcPolygonsInView(0, R, R, -M_PI / 2 - 1e-12, -M_PI / 2 + 1e-12, t, view);
    int count = 0;
    for (const QPolygonF &piece : huge) {
        count += piece.size();
        for (const QPointF &p : piece)
            EXPECT_NEAR(p.y(), 0, 0.1);
    }
    EXPECT_LT(count, 100);
    ASSERT_FALSE(huge.isEmpty());
    // The pieces have to start left of the view and end right of it, so no gap shows at its edges.
    EXPECT_LT(huge.first().first().x(), -10);
    EXPECT_GT(huge.last().last().x(), 10);
}

TEST(EntityGeometry, EllipseArcPathOfHostileParameters)
{
    // Whole turns of the start change nothing; sweeps beyond a turn draw one turn.
    const QPainterPath plain = ellipseArcPath(circularArc(QPointF(1, 2), 10, 0.5, 1.5));
    const QPainterPath turned = ellipseArcPath(circularArc(QPointF(1, 2), 10, 0.5 + 40 * M_PI, 1.5 + 40 * M_PI));
    ASSERT_EQ(plain.elementCount(), turned.elementCount());
    for (int i = 0; i < plain.elementCount(); ++i) {
        EXPECT_NEAR(plain.elementAt(i).x, turned.elementAt(i).x, 1e-9);
        EXPECT_NEAR(plain.elementAt(i).y, turned.elementAt(i).y, 1e-9);
    }
    const QPainterPath full = ellipseArcPath(circularArc(QPointF(0, 0), 10, 0, 2 * M_PI));
    // Each of these ranges is far longer than one turn. The allowance of three elements over a
    // plain full circle is one additional cubic.
    for (const auto &row : {std::make_pair(1e15, 2e15), std::make_pair(-1e300, 1e300), std::make_pair(3.0, 1e9)}) {
        const QPainterPath p = ellipseArcPath(circularArc(QPointF(0, 0), 10, row.first, row.second));
        EXPECT_LE(p.elementCount(), full.elementCount() + 3) << row.first;
    }
    const QPainterPath many = ellipseArcPath(circularArc(QPointF(0, 0), 10, 3.0, 1e9));
    EXPECT_EQ(many.elementAt(0), many.currentPosition()); // one closed turn
}
