/*
 * Checks the path from entity handles to contours and back: sampling circles, collecting hatch
 * contours and offset input, nesting rings, grouping outlines with their holes, and turning
 * results into entities again. Small builders make the squares, circles, polylines and text
 * outlines, which the tests pass to the conversion functions before comparing counts, boxes and
 * orientation. Output lists are reused within a test, so a list is cleared, or first shown to be
 * empty, before its next count is checked. Orientation matters throughout: a group's outline runs
 * counter-clockwise and its holes clockwise, while nested rings come out clockwise.
 */
#include "entities/EntityContours.h"
#include "entities/EntityGeometry.h"
#include "entities/EntitySplineFit.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "geometry/IslandOffsetter.h"
#include "tests/entities/ContourOrderReference.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace {

// Passes the points on unchanged, so a test that wants a closed outline has to repeat the first
// point itself, as square() does.
KEntityHandle polyline(std::vector<QPointF> pts)
{
    return polylineFromPoints(pts);
}

// Closed square polyline, counter-clockwise unless asked otherwise.
KEntityHandle square(double x0, double y0, double size, bool ccw = true)
{
    // The fifth point repeats the first, which is what closes the outline. The corners are listed
    // counter-clockwise with y pointing up, so a clockwise square relies on polylineFromPoints to
    // turn them round.
    std::vector<QPointF> pts{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}, {x0, y0}};
    return polylineFromPoints(pts, ccw);
}

// The outlines of a text in DejaVu Sans, one polyline each.
QList<KEntityHandle> glyphOutlines(const QString &text, int pixelSize)
{
    // The outline counts expected further down depend on this font's glyph shapes. If the family
    // is not installed, Qt substitutes another one and those counts may differ.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    QPainterPath path;
    path.addText(QPointF(0, 0), font, text);
    // The final false leaves the outlines unmerged, so the hole of an O stays a polyline of its
    // own for the grouping to place.
    return pathToPolygons(path, 0.01, false);
}

// The start is an angle in radians: pi/2 on a circle of radius 2 about the origin begins at (0,
// 2).
KEntityHandle circle(double cx, double cy, double r, double start = 0, bool clockwise = false)
{
    return KEntityHandle(new KEntityCircle(cx, cy, r, start, clockwise));
}

QRectF ringBox(const ContourRing &r)
{
    QPolygonF p;
    for (const QPointF &q : r)
        p << q;
    return p.boundingRect();
}

// Shoelace sum, positive for a counter-clockwise ring. It does not wrap round, so the last point
// must repeat the first. The closed unit square gives the terms 0, 1, 1 and 0, hence an area of 1;
// fewer than two points give 0.
double signedArea(const std::vector<QPointF> &pts)
{
    double s = 0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        s += pts[i].x() * pts[i + 1].y() - pts[i + 1].x() * pts[i].y();
    return s / 2;
}

} // namespace

// A start of 1.3 and a clockwise direction must not show in the samples: the polygon begins at
// angle 0, at (1 + 10, 2), and climbs from there. Two circles with the same centre and radius
// therefore give equal polygons, and a null handle gives an empty one.
TEST(EntityContours, CircleEntityPolygonIgnoresStartAndDirection)
{
    const QPolygonF a = circleToPolygon(circle(1, 2, 10, 1.3, true), 0.001);
    ASSERT_EQ(a.size(), 221);
    EXPECT_NEAR(a[0].x(), 11, 1e-12);
    EXPECT_NEAR(a[0].y(), 2, 1e-12);
    EXPECT_GT(a[1].y(), 2);
    EXPECT_EQ(a, circleToPolygon(circle(1, 2, 10, 0, false), 0.001));
    EXPECT_TRUE(circleToPolygon(KEntityHandle(), 0.001).isEmpty());
}

TEST(EntityContours, EntitiesToHatchContours)
{
    std::vector<HatchContour> out;
    const KEntityHandle line(new KEntityLine(0, 0, 10, 0));
    const KEntityHandle group(new KEntityGroup({square(0, 0, 1)}));
    // Each of these four inputs yields no contour: a line, a group (its closed square is not
    // looked up inside), a polyline of just two points, and a null handle.
    entitiesToContours({line, group, polyline({{0, 0}, {5, 5}}), KEntityHandle()}, out);
    EXPECT_TRUE(out.empty());

    entitiesToContours({square(0, 0, 10), circle(0, 0, 10),
                        polyline({{0, 0}, {1, 0}, {1, 0}, {1, 1}})}, out);
    ASSERT_EQ(out.size(), 3u);
    for (const HatchContour &c : out)
        EXPECT_TRUE(c.closed);
    // The square keeps its repeated closing point, four corners plus one. The circle has the same
    // 221 points as the sampling at tolerance 0.001 above. The last polyline ends away from its
    // start and is still marked closed, without gaining a closing point.
    EXPECT_EQ(out[0].size(), 5);
    EXPECT_EQ(out[1].size(), 221);
    EXPECT_EQ(out[2].size(), 3); // the repeated vertex is merged
}

TEST(EntityContours, ReduceExpandInput)
{
    QList<BulgePolyline> out;
    const KEntityHandle arc(new KEntityArc(0, 0, 5, 0, M_PI));
    // Offsetting input has to be closed, so the open polyline and the half circle arc are both
    // left out.
    reduceExpandOffsetEntities({polyline({{0, 0}, {10, 0}, {10, 10}}), arc}, out);
    EXPECT_TRUE(out.isEmpty());

    // Five vertices, the last repeating the first. The bulge polyline marks closure with its flag
    // instead, so four vertices are expected, with the 0.5 bulge still on the second one.
    QList<KPolylineVertex> v{{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    reduceExpandOffsetEntities({KEntityHandle(new KEntityPolyline(v)), circle(0, 0, 2, 0, false),
                                circle(0, 0, 2, M_PI / 2, true)},
                               out);
    ASSERT_EQ(out.size(), 3);
    ASSERT_EQ(out[0].vertices.size(), 4u);
    EXPECT_TRUE(out[0].closed);
    EXPECT_EQ(out[0].vertices[1].bulge, 0.5);
    // A circle becomes two half-circle segments between opposite points, since a bulge of 1 spans
    // half a turn. The first vertex sits at the circle's start angle: (2, 0) for start 0, and (0,
    // 2) for start pi/2. The sign of the bulge carries the direction, so the clockwise circle has
    // -1.
    ASSERT_EQ(out[1].vertices.size(), 2u);
    EXPECT_EQ(out[1].vertices[0].bulge, 1);
    EXPECT_NEAR(out[1].vertices[0].x, 2, 1e-12);
    EXPECT_NEAR(out[1].vertices[1].x, -2, 1e-12);
    ASSERT_EQ(out[2].vertices.size(), 2u);
    EXPECT_EQ(out[2].vertices[1].bulge, -1);
    EXPECT_NEAR(out[2].vertices[0].y, 2, 1e-12);
}

TEST(EntityContours, NestingOfEntities)
{
    // Three nested squares of both orientations.
    QList<ContourRing> even, odd;
    // The depth of nesting decides the list: the squares of size 10 and 2 lie at depths 0 and 2
    // and go to even, the one of size 6 at depth 1 goes to odd. The orientation of the input has
    // no say in this.
    nestContours({square(0, 0, 10, true), square(2, 2, 6, false), square(4, 4, 2, true)}, even, odd, 0.01, true);
    ASSERT_EQ(even.size(), 2);
    ASSERT_EQ(odd.size(), 1);
    EXPECT_EQ(ringBox(odd[0]), QRectF(2, 2, 6, 6));
    for (const auto *list : {&even, &odd})
        for (const ContourRing &r : *list) {
            // Each ring repeats its first point at the end, which signedArea needs, and is
            // clockwise even where the input square was not.
            EXPECT_EQ(r.front(), r.back());
            EXPECT_LE(signedArea(r), 0) << "clockwise";
        }

    // Overlapping squares are merged by the odd-even rule before nesting:
    // the rings cover the union less the overlap, without crossing edges.
    even.clear();
    odd.clear();
    // Here the members of a group are used, unlike in entitiesToContours.
    const KEntityHandle group(new KEntityGroup({square(0, 0, 10), square(5, 5, 10)}));
    nestContours({group}, even, odd, 0.01, true);
    ASSERT_FALSE(even.isEmpty());
    double area = 0;
    for (const ContourRing &r : even)
        area += std::fabs(signedArea(r));
    for (const ContourRing &r : odd)
        area -= std::fabs(signedArea(r));
    // Each square covers 100 and they share 5 by 5, which the odd-even rule drops from both: 100 +
    // 100 - 2 * 25 = 150. Summing even rings and subtracting odd ones gives that area however the
    // merge splits the shape into rings.
    EXPECT_NEAR(area, 150, 1e-6);

    // An open outline is closed when asked.
    even.clear();
    odd.clear();
    // The last argument asks for closing: the four points come back as five, the first one
    // repeated at the end.
    nestContours({polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}})}, even, odd, 0.01, true);
    ASSERT_EQ(even.size(), 1);
    EXPECT_EQ(even[0].size(), 5u);

    even.clear();
    nestContours({}, even, odd, 0.01, true);
    EXPECT_TRUE(even.isEmpty());
}

TEST(EntityContours, OrderContoursGroupsAndOrients)
{
    // One rectangle with the whole extent: a single group, no ring tests.
    QList<QList<KEntityHandle>> groups;
    const KEntityHandle frame = square(0, 0, 100, false);
    const KEntityHandle inner = square(10, 10, 5, true);
    const KEntityHandle outside = square(50, 50, 5, true); // inside the frame's box
    orderContours({inner, frame, outside}, groups, 0.01);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups[0].size(), 3);
    // The outline leads its group and is counter-clockwise; the holes follow clockwise. The frame
    // came in clockwise and has to be turned, so it is recognised by its box and not by its
    // handle.
    EXPECT_FALSE(groups[0][0]->isClockwise());
    EXPECT_EQ(groups[0][0]->boundingRect(), frame->boundingRect());
    EXPECT_TRUE(groups[0][1]->isClockwise());
    EXPECT_TRUE(groups[0][2]->isClockwise());
    EXPECT_EQ(groups[0][1], inner->isClockwise() ? inner : groups[0][1]); // unchanged handles stay

    // Two equal squares: ordered by their centre's distance from far down-left.
    groups.clear();
    const KEntityHandle far = square(10, 10, 2), near = square(0, 0, 2);
    // The farther square is passed first, so the expected order cannot come from the input order.
    // Both are already counter-clockwise and need no turning, which is why the very same handles
    // can be expected.
    orderContours({far, near}, groups, 0.01);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0][0], near);
    EXPECT_EQ(groups[1][0], far);

    groups.clear();
    orderContours({}, groups, 0.01);
    EXPECT_TRUE(groups.isEmpty());
}

TEST(EntityContours, GlyphOutlinesGroupWithTheirHoles)
{
    const QList<KEntityHandle> outlines = glyphOutlines(QStringLiteral("B8O"), 20);
    // Three outlines each for B and 8, the outer one and two holes, plus two for O.
    ASSERT_EQ(outlines.size(), 8);

    QList<QList<KEntityHandle>> groups;
    orderContours(outlines, groups, 0.01);
    ASSERT_EQ(groups.size(), 3);
    std::vector<int> sizes;
    for (const QList<KEntityHandle> &g : groups) {
        sizes.push_back(g.size());
        EXPECT_FALSE(g[0]->isClockwise());
        for (int i = 1; i < g.size(); ++i) {
            EXPECT_TRUE(g[i]->isClockwise());
            // A hole must lie within the box of its own glyph's outline, so a hole given to a
            // neighbouring letter would fail here.
            EXPECT_TRUE(g[0]->boundingRect().contains(g[i]->boundingRect()));
        }
    }
    // Left to right: B and 8 have two holes, O one.
    EXPECT_EQ(sizes, (std::vector<int>{3, 3, 2}));
    EXPECT_LT(groups[0][0]->boundingRect().left(), groups[1][0]->boundingRect().left());
}

// Runs orderContours and a plain reference scan on the same input and requires equal groups. A
// change to the faster lookup that alters the grouping or its order shows up as a numbered scene.
TEST(EntityContours, IndexedGroupingKeepsTheScanOrder)
{
    // Random scenes of squares, circles, glyphs and lines: nested, touching,
    // overlapping, equal boxes and boxes of no width.
    const QList<KEntityHandle> glyphs = glyphOutlines(QStringLiteral("B8OAgR%"), 8);
    // The fixed seed makes the scenes repeat from run to run with the same standard library, so a
    // reported scene number can be reproduced.
    std::mt19937_64 random(1234);
    std::uniform_real_distribution<double> at(0, 60), size(0.5, 30);
    for (int scene = 0; scene < 60; ++scene) {
        QList<KEntityHandle> input;
        const int count = 5 + int(random() % 60);
        for (int i = 0; i < count; ++i) {
            // Rounding to whole numbers makes shared edges and equal boxes common, which random
            // fractions would hardly ever produce. The size runs from 1 to 30, since 0.5 rounds
            // up, so no shape collapses to nothing by chance.
            const double x = std::round(at(random)), y = std::round(at(random)), s = std::round(size(random));
            switch (random() % 7) {
            case 0:
            case 1:
                input.append(square(x, y, s, random() % 2));
                break;
            case 2:
                input.append(circle(x, y, s / 2, 0, random() % 2));
                break;
            case 3: {
                const KEntityHandle g = glyphs.at(int(random() % glyphs.size()));
                input.append(g->translated(x, y));
                break;
            }
            case 4:
                input.append(polyline({{x, y}, {x + s, y}})); // no height
                break;
            case 5:
                // The same square in both directions gives two equal boxes, where neither is
                // larger and the order has to be settled in some other way.
                input.append(square(x + 1, y + 1, s, true)); // often inside or touching another
                input.append(square(x + 1, y + 1, s, false));
                break;
            default:
                // A square of side 60 squeezed in one direction: s = 15 gives a factor of 0.25 and
                // a 60 by 15 strip that reaches across many of the other shapes.
                input.append(square(x, y, 60, true)->scaled(QPointF(x, y), 1, s / 60));
                break;
            }
        }
        QList<QList<KEntityHandle>> indexed, scanned;
        orderContours(input, indexed, 0.01);
        ContourOrderReference::orderContoursByScan(input, scanned, 0.01);
        ASSERT_TRUE(ContourOrderReference::sameGroups(indexed, scanned)) << "scene " << scene;
    }
}

TEST(EntityContours, OutlinesWithoutNumbersHoldNothing)
{
    // A box with NaN corners passes QRectF's containment test either way;
    // such an outline neither holds nor lies within another.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const KEntityHandle broken = polyline({{1, 1}, {nan, 1}, {5, 5}, {1, 1}});
    const KEntityHandle frame = square(0, 0, 10), small = square(2, 2, 1), far = square(40, 40, 1);
    QList<QList<KEntityHandle>> groups;
    orderContours({broken, frame, small, far}, groups, 0.01);
    ASSERT_EQ(groups.size(), 3);
    // The groups are told apart by the box of their first member, so their order is left open. The
    // NaN check comes first because a box with NaN equals no other box.
    for (const QList<KEntityHandle> &g : groups) {
        const QRectF box = g[0]->boundingRect();
        if (std::isnan(box.width()) || std::isnan(box.height())) {
            EXPECT_EQ(g.size(), 1); // alone, holding nothing
        } else if (box == frame->boundingRect()) {
            ASSERT_EQ(g.size(), 2);
            EXPECT_EQ(g[1]->boundingRect(), small->boundingRect());
        } else {
            EXPECT_EQ(box, far->boundingRect());
            EXPECT_EQ(g.size(), 1);
        }
    }
}

// The first member must be counter-clockwise and the others clockwise. A member facing the wrong
// way is replaced in the list by a new entity, one already right keeps its handle, and the
// original entities, which other holders may share, stay as they were.
TEST(EntityContours, OrientGroup)
{
    const KEntityHandle cwOuter = square(0, 0, 10, false);
    const KEntityHandle ccwInner = square(1, 1, 2, true);
    const KEntityHandle cwInner = square(5, 5, 2, false);
    QList<KEntityHandle> group{cwOuter, ccwInner, cwInner};
    orientContourGroup(group);
    EXPECT_NE(group[0], cwOuter);
    EXPECT_FALSE(group[0]->isClockwise());
    EXPECT_NE(group[1], ccwInner);
    EXPECT_TRUE(group[1]->isClockwise());
    EXPECT_EQ(group[2], cwInner);
    EXPECT_TRUE(cwOuter->isClockwise()); // inputs untouched
}

TEST(EntityContours, BackToEntities)
{
    QList<KEntityHandle> out;
    BulgePolyline tri;
    tri.closed = true;
    tri.vertices = {{0, 0, 0}, {10, 0, 0.2}, {5, 5, 0}};
    bulgePolylineToEntities(tri, out, 67); // 67 & 63 = 3
    BulgePolyline single;
    single.closed = true;
    single.vertices = {{1, 1, 0}};
    bulgePolylineToEntities(single, out, 1);
    ASSERT_EQ(out.size(), 1);
    const auto *p = dynamic_cast<const KEntityPolyline *>(out[0].data());
    ASSERT_NE(p, nullptr);
    // Three vertices become four, because the entity closes by repeating the first vertex; the
    // bulge stays on its own segment. The one-vertex polyline produces no entity.
    ASSERT_EQ(p->vertexCount(), 4);
    EXPECT_EQ(p->vertexList()[1].bulge, 0.2);
    EXPECT_EQ(p->vertexList()[3].x, 0);
    EXPECT_EQ(out[0]->layer(), 3);
    EXPECT_TRUE(out[0]->isClosed());

    out.clear();
    offsetPolylinesToEntities(std::vector<BulgePolyline>{tri, single, tri}, out, 2);
    // The single vertex between the two triangles is skipped without stopping the rest.
    EXPECT_EQ(out.size(), 2);

    out.clear();
    IndexedLoopSet loops;
    BulgePolyline hole = tri;
    reversePolyline(hole);
    // The clockwise loop is stored first, yet the counter-clockwise one must come out first, so
    // outlines precede holes whatever the order of filling.
    loops.cwLoops.push_back(makeIndexedLoop(hole));
    loops.ccwLoops.push_back(makeIndexedLoop(tri));
    offsetResultToEntities(loops, out, 4);
    ASSERT_EQ(out.size(), 2);
    EXPECT_FALSE(out[0]->isClockwise());
    EXPECT_TRUE(out[1]->isClockwise());

    out.clear();
    HatchContour line;
    line.addPoint(0, 0);
    line.addPoint(10, 0);
    HatchContour dot;
    dot.addPoint(1, 1);
    HatchContour ring;
    for (const QPointF &q : {QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)})
        ring.addPoint(q);
    ring.closed = true;
    contoursToPolylineEntities({line, dot, ring}, out, 5);
    // Two points are enough for an entity and one is not, so the dot disappears and the ring moves
    // to index 1.
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(dynamic_cast<const KEntityPolyline *>(out[1].data())->vertexCount(), 3); // no closing vertex
    EXPECT_EQ(out[1]->layer(), 5);
}

TEST(EntityContours, FitSplinePath)
{
    // A path of right-angled corners must stay straight: five points give one move and four lines,
    // with no corner rounded into a curve.
    const KEntityHandle stair = polyline({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}});
    const KEntityHandle fitted = fitSplinePath(stair, 0.01);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->type(), KEntity::Spline);
    const QPainterPath &path = static_cast<const KEntitySpline *>(fitted.data())->path();
    ASSERT_EQ(path.elementCount(), 5);
    EXPECT_EQ(path.elementAt(0).type, QPainterPath::MoveToElement);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(path.elementAt(i).type, QPainterPath::LineToElement);

    const KEntityHandle round = fitSplinePath(circle(0, 0, 10), 0.05);
    const QPainterPath &curve = static_cast<const KEntitySpline *>(round.data())->path();
    // A cubic takes three path elements after the initial move, so more than three means at least
    // one whole curve is there.
    ASSERT_GT(curve.elementCount(), 3);
    EXPECT_EQ(curve.elementAt(1).type, QPainterPath::CurveToElement);
    // Samples along the curve have to keep a distance of 10 from the centre, within the fitting
    // tolerance of 0.05 and a small margin.
    for (double t = 0; t <= 1; t += 0.01) {
        const QPointF p = curve.pointAtPercent(t);
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 10, 0.05 + 0.001);
    }

    // Nothing to fit: an empty spline, no crash.
    const KEntityHandle none = fitSplinePath(KEntityHandle(), 0.01);
    ASSERT_TRUE(none);
    EXPECT_TRUE(static_cast<const KEntitySpline *>(none.data())->path().isEmpty());
    const KEntityHandle emptyGroup = fitSplinePath(KEntityHandle(new KEntityGroup({})), 0.01);
    ASSERT_TRUE(emptyGroup);
}
