// Automatic corner rounding on real polylines, circles and containers in the
// current document, with the undo step it leaves.

#include "SplitFixture.h"

#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityHatch.h"
#include "entities/text/KEntityText.h"
#include "jobedit/CReverseAngle.h"

#include <QtMath>
#include <boost/geometry.hpp>

#include <cmath>

namespace {

namespace bg = boost::geometry;

using Vertices = QList<KPolylineVertex>;

KEntityHandle polyline(const Vertices &v)
{
    KEntityHandle e(new KEntityPolyline(v));
    e->setLayer(1);
    return e;
}

// 30 x 20, counter-clockwise, starting with the long side at the origin.
KEntityHandle rectangle()
{
    return polyline({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0, 0}});
}

// The reference points into the entity the handle owns and lives no longer than that entity.
// Callers that pass a temporary handle copy the vertex list in the same expression.
const KEntityPolyline &asPolyline(const KEntityHandle &e)
{
    EXPECT_EQ(e->type(), KEntity::Polyline);
    return static_cast<const KEntityPolyline &>(*e);
}

// A bulge describes the segment that starts at its vertex, so a non-zero one means one arc,
// whether rounding made it or the input already had it.
int arcCount(const KEntityHandle &e)
{
    int arcs = 0;
    for (const KPolylineVertex &v : asPolyline(e).vertexList())
        arcs += v.bulge != 0 ? 1 : 0;
    return arcs;
}

// Enclosed area of the outline with its arcs sampled every 0.001.
double sampledArea(const KEntityHandle &e)
{
    using Point = bg::model::d2::point_xy<double>;
    bg::model::polygon<Point, false> polygon; // counter-clockwise rings
    const Vertices v = asPolyline(e).vertexList();
    for (int i = 0; i + 1 < v.size(); ++i) {
        const QPointF a(v[i].x, v[i].y), b(v[i + 1].x, v[i + 1].y);
        bg::append(polygon.outer(), Point(a.x(), a.y()));
        if (v[i].bulge == 0)
            continue;
        // A bulge is the tangent of a quarter of the sweep, positive for counter-clockwise. For
        // kQuarter this gives 4 * pi / 8, a right angle.
        const double sweep = 4 * std::atan(v[i].bulge);
        const double chord = std::hypot(b.x() - a.x(), b.y() - a.y());
        // Straight segments have been skipped, so the sine is not zero. A quarter turn from (0, 5)
        // to (5, 0) has chord 7.071, and 7.071 / (2 * 0.7071) is 5.
        const double r = chord / (2 * std::sin(std::abs(sweep) / 2));
        // The centre lies left of the chord for a counter-clockwise arc.
        const QPointF mid = (a + b) / 2, n(-(b.y() - a.y()) / chord, (b.x() - a.x()) / chord);
        // For a half turn r equals half the chord, and rounding could push the difference just
        // below zero, so it is clamped before the root. Past a half turn the centre lies on the
        // other side of the chord, hence the sign.
        const double h = std::sqrt(std::max(0.0, r * r - chord * chord / 4)) * (std::abs(sweep) > M_PI ? -1 : 1);
        const QPointF c = mid + n * (sweep > 0 ? h : -h);
        const double start = std::atan2(a.y() - c.y(), a.x() - c.x());
        // Radius 5 over a quarter turn is 7.854 long and gets 7854 steps. Both end points are
        // vertices that the outer loop or the final append adds, so k runs strictly between them.
        const int steps = int(std::ceil(std::abs(sweep) * r / 0.001));
        for (int k = 1; k < steps; ++k) {
            const double t = start + sweep * k / steps;
            bg::append(polygon.outer(), Point(c.x() + r * std::cos(t), c.y() + r * std::sin(t)));
        }
    }
    bg::append(polygon.outer(), Point(v.last().x, v.last().y));
    // Reverses a ring of the wrong orientation, so clockwise outlines also give a positive area
    // and fit the same formulas.
    bg::correct(polygon);
    return bg::area(polygon);
}

KEntityHandle round(const KEntityHandle &e, double radius, double minAngle = 0, double maxAngle = 180,
                    bool keepStart = false)
{
    const KEntityHandle out = CReverseAngle::roundContourCorners(e, radius, minAngle, maxAngle, keepStart);
    EXPECT_FALSE(out.isNull());
    return out;
}

// ASSERT_EQ leaves this helper, not the calling test: a wrong count avoids indexing past the end,
// while the caller's later checks still run.
void expectVertices(const KEntityHandle &e, const Vertices &expected)
{
    const Vertices got = asPolyline(e).vertexList();
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << i;
        EXPECT_NEAR(got[i].bulge, expected[i].bulge, 1e-9) << i;
    }
}

const double kQuarter = std::tan(M_PI / 8); // bulge of a quarter turn

using ReverseAngle = SplitFixture;

} // namespace

// At a right angle the tangent length equals the radius, so each side loses 5 at both ends. The
// corner at (0, 0) joins the last side to the first; its arc goes to the front, so the outline
// starts at (0, 5) and the final vertex repeats that point.
TEST_F(ReverseAngle, RectangleGetsFourArcsStartingAtTheOldStartCorner)
{
    const KEntityHandle r = round(rectangle(), 5);
    EXPECT_TRUE(r->isClosed());
    EXPECT_FALSE(r->isClockwise());
    expectVertices(r, {{0, 5, kQuarter},
                       {5, 0, 0},
                       {25, 0, kQuarter},
                       {30, 5, 0},
                       {30, 15, kQuarter},
                       {25, 20, 0},
                       {5, 20, kQuarter},
                       {0, 15, 0},
                       {0, 5, 0}});
    // Each corner loses a 5 x 5 square less a quarter disc, 25 * (1 - pi / 4) or about 5.365. Four
    // of them leave about 578.54.
    EXPECT_NEAR(sampledArea(r), 600 - 100 * (1 - M_PI / 4), 1e-3);

    // Keeping the start point leaves the closing corner sharp.
    const KEntityHandle kept = round(rectangle(), 5, 0, 180, true);
    EXPECT_EQ(arcCount(kept), 3);
    EXPECT_EQ(asPolyline(kept).vertexList().first().x, 0);
    EXPECT_EQ(asPolyline(kept).vertexList().first().y, 0);
    EXPECT_EQ(asPolyline(kept).vertexList().first().bulge, 0);
    EXPECT_TRUE(kept->isClosed());
    EXPECT_NEAR(sampledArea(kept), 600 - 75 * (1 - M_PI / 4), 1e-3);
}

// Corners are handled in contour order with the start corner last, and each fillet shortens the
// sides for the next. After (30, 0) the right side has 8 left, so (30, 20) stays sharp. That
// leaves the top at its full 30, so (0, 20) is rounded, and the start corner then finds 8 on the
// left side.
TEST_F(ReverseAngle, ATangentLengthLongerThanWhatIsLeftKeepsTheCornerSharp)
{
    // Radius 12 on a right angle takes 12 from each side: 8 of the short side remain.
    expectVertices(round(rectangle(), 12), {{0, 0, 0},
                                            {18, 0, kQuarter},
                                            {30, 12, 0},
                                            {30, 20, 0},
                                            {12, 20, kQuarter},
                                            {0, 8, 0},
                                            {0, 0, 0}});
}

// Both limits are exclusive: right angles are left alone by 90 to 180 and by 0 to 90, but rounded
// by 89 to 91. In the line-then-arc row the one arc counted is the input's own.
TEST_F(ReverseAngle, OnlyCornersStrictlyInsideTheRangeAndBetweenLinesAreRounded)
{
    const double slight = 10 * std::tan(qDegreesToRadians(0.5)); // a 179.5 degree corner at (10, 0)
    // An L run counter-clockwise: five convex corners and one concave (270 degrees) at (10, 10).
    const Vertices ell = {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0}, {10, 20, 0}, {0, 20, 0}, {0, 0, 0}};
    // Rows 5 and 9 are used again by index after the loop, so new rows belong at the end of the
    // table.
    struct Case
    {
        const char *name;
        KEntityHandle entity;
        double minAngle, maxAngle;
        int arcs;
    } cases[] = {
        {"at the minimum", rectangle(), 90, 180, 0},
        {"at the maximum", rectangle(), 0, 90, 0},
        {"just around", rectangle(), 89, 91, 4},
        {"nearly straight", polyline({{0, 0, 0}, {10, 0, 0}, {20, slight, 0}}), 0, 360, 0},
        {"line then arc", polyline({{0, 0, 0}, {10, 0, 0.5}, {10, 10, 0}}), 0, 360, 1},
        {"open contour", polyline({{0, 0, 0}, {30, 0, 0}, {30, 20, 0}, {0, 20, 0}, {0, 0.5, 0}}), 0, 180, 3},
        {"concave, default range", polyline(ell), 0, 180, 5},
        {"concave, maximum at its angle", polyline(ell), 0, 270, 5},
        {"concave, maximum above it", polyline(ell), 0, 271, 6},
        {"clockwise", polyline({{0, 0, 0}, {0, 20, 0}, {30, 20, 0}, {30, 0, 0}, {0, 0, 0}}), 0, 180, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KEntityHandle r = round(c.entity, 2, c.minAngle, c.maxAngle);
        EXPECT_EQ(arcCount(r), c.arcs);
    }

    // The concave corner turns right: its arc runs clockwise inside the L.
    const KEntityHandle concave = round(polyline(ell), 2, 0, 271);
    int negative = 0;
    for (const KPolylineVertex &v : asPolyline(concave).vertexList())
        negative += v.bulge < 0 ? 1 : 0;
    EXPECT_EQ(negative, 1);
    // The L covers 300. Each convex corner loses 4 * (1 - pi / 4), about 0.858, and the concave
    // one gains as much, which leaves about 296.57.
    EXPECT_NEAR(sampledArea(concave), 300 - 5 * 4 * (1 - M_PI / 4) + 4 * (1 - M_PI / 4), 1e-3);

    // The open contour keeps its ends.
    const Vertices open = asPolyline(round(cases[5].entity, 2)).vertexList();
    // Ends 0.5 apart still make an open contour, so they do not meet in a corner.
    EXPECT_EQ(QPointF(open.first().x, open.first().y), QPointF(0, 0));
    EXPECT_EQ(QPointF(open.last().x, open.last().y), QPointF(0, 0.5));

    // A clockwise contour with its flag measures the same corners as a counter-clockwise one.
    const KEntityHandle cw = cases[9].entity;
    ASSERT_TRUE(cw->isClockwise());
    const KEntityHandle rcw = round(cw, 5);
    for (const KPolylineVertex &v : asPolyline(rcw).vertexList())
        EXPECT_LE(v.bulge, 0);
    EXPECT_NEAR(sampledArea(rcw), 600 - 100 * (1 - M_PI / 4), 1e-3);
}

// With equal flags the angle is measured on the left of the path: from east, turning north gives
// 90 and south 270. When the flags differ it is 360 minus that. A second segment only 0.0005 long
// counts as straight on, 180, although it points north.
TEST_F(ReverseAngle, CornerAngleFollowsTheTwoFlags)
{
    const KPathSegment east = KPathSegment::line(0, 0, 10, 0);
    const KPathSegment north = KPathSegment::line(10, 0, 10, 10);
    const KPathSegment south = KPathSegment::line(10, 0, 10, -10);
    const KPathSegment tiny = KPathSegment::line(10, 0, 10, 0.0005);
    struct Case
    {
        bool negative, clockwise;
        KPathSegment s2;
        double angle;
    } cases[] = {
        {false, false, north, 90}, {false, false, south, 270}, {true, true, north, 90},
        {false, true, north, 270}, {true, false, south, 90},   {false, false, tiny, 180},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(CReverseAngle::contourCornerAngle(c.negative, c.clockwise, east, c.s2), c.angle, 1e-6)
            << c.negative << c.clockwise << c.angle;
    // An arc's chord over its first 1 % is nearly its start tangent.
    const KPathSegment quarter = KPathSegment::arc(10, 10, 10, -M_PI / 2, M_PI / 2, KPathSegment::Arc);
    // One percent of the quarter turn is 0.9 degrees, and a chord points along half its sweep, so
    // the corner is 180 - 0.45. In the next check the turn from 44.55 to north is 45.45, which
    // leaves 134.55.
    EXPECT_NEAR(CReverseAngle::contourCornerAngle(false, false, east, quarter), 179.55, 1e-9);
    // Its chord over 99 % runs at 44.55 degrees, not along its end tangent.
    EXPECT_NEAR(CReverseAngle::contourCornerAngle(false, false, quarter, KPathSegment::line(20, 10, 20, 20)),
                134.55, 1e-9);

    // Fillets fail above 179 degrees and for a tangent length beyond a side, changing nothing.
    KPathSegment a = east, b = KPathSegment::line(10, 0, 20, 0.1), arc;
    // A rise of 0.1 over 10 turns by about 0.573 degrees, so this corner measures about 179.43.
    EXPECT_FALSE(CReverseAngle::filletCorner(1, a, b, arc));
    // A successful fillet trims both segments in place, so the attempts work on copies and leave
    // east and north intact.
    a = east;
    b = north;
    EXPECT_FALSE(CReverseAngle::filletCorner(11, a, b, arc));
    EXPECT_EQ(a.x2(), 10);
    EXPECT_EQ(b.y1(), 0);
    // A tangent length equal to the side is still accepted: radius 10 uses up both sides, and the
    // arc runs from (0, 0) to (10, 10).
    ASSERT_TRUE(CReverseAngle::filletCorner(10, a, b, arc));
    EXPECT_NEAR(a.length(), 0, 1e-12);
    EXPECT_NEAR(b.length(), 0, 1e-12);
    EXPECT_NEAR(arc.cx(), 0, 1e-12);
    EXPECT_NEAR(arc.cy(), 10, 1e-12);
    EXPECT_NEAR(arc.sweep(), M_PI / 2, 1e-12);
}

// One segment cannot hold a full turn, since tan(2 * pi / 4) has no finite value; two half turns
// have bulge tan(pi / 4) = 1. The third vertex closes the outline.
TEST_F(ReverseAngle, CircleBecomesTwoHalfArcsWithFiniteBulges)
{
    const KEntityHandle r = round(BlockTest::circle(5, 5, 2), 1);
    const Vertices v = asPolyline(r).vertexList();
    ASSERT_EQ(v.size(), 3);
    EXPECT_NEAR(std::abs(v[0].bulge), 1, 1e-12);
    EXPECT_NEAR(v[1].bulge, v[0].bulge, 1e-12);
    EXPECT_EQ(v[2].bulge, 0);
    EXPECT_TRUE(r->isClosed());
    EXPECT_NEAR(sampledArea(r), M_PI * 4, 1e-3);
}

// Five entities are selected, but the step replaces just the rectangle and the circle. The rounded
// outline is a new entity, so layer and user values have to be carried over to it.
TEST_F(ReverseAngle, SelectionIsReplacedInOneStepKeepingAttributesAndLeavingContainers)
{
    const KEntityHandle source = rectangle();
    source->setLayer(4);
    source->setUserValue("li", QVariantMap{{"type", 1}, {"length", 2.5}});
    source->setUserValue("lo", QVariantMap{{"type", 2}});
    source->addManualMicroJoint(0.5, 0.3);
    const QVariant joints = source->userValue("mmj");
    ASSERT_TRUE(joints.isValid());
    const KEntityHandle circle = BlockTest::circle(50, 50, 3);
    KTextFields fields;
    fields.text = QStringLiteral("A");
    fields.fontName = QStringLiteral("DejaVu Sans");
    fields.charHeightScale = 5;
    fields.charWidthScale = 5;
    const KEntityHandle text(new KEntityText(fields));
    const KEntityHandle group(new KEntityGroup({BlockTest::line(0, 40, 10, 40)}));
    const KEntityHandle hatch(new KEntityHatch({BlockTest::square(60, 0, 10)}));
    for (const KEntityHandle &e : {source, circle, text, group, hatch}) {
        e->setFlag(KEntity::Selected);
        documents()->addEntity(e);
    }
    const KEntityHandle unselected = BlockTest::square(100, 100, 5);
    documents()->addEntity(unselected);

    CReverseAngle::instance()->selectReverseAngle(5, 0, 180, false);
    ASSERT_EQ(stack()->count(), 1);
    // The command belongs to the stack, so this pointer must not be used after the clear() further
    // down.
    const auto *step = dynamic_cast<const KModifyEntityCommand *>(stack()->command(0));
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->text(), QStringLiteral("编辑"));
    EXPECT_EQ(step->oldList(), QList<KEntityHandle>({source, circle}));
    ASSERT_EQ(step->newList().size(), 2);

    const KEntityHandle rounded = step->newList().first();
    EXPECT_EQ(arcCount(rounded), 4);
    EXPECT_EQ(rounded->layer(), 4);
    EXPECT_EQ(rounded->userValue("li"), source->userValue("li"));
    EXPECT_EQ(rounded->userValue("lo"), source->userValue("lo"));
    // Presence is checked here, not whether the value equals the source's.
    EXPECT_TRUE(rounded->hasUserValue("mmj"));
    EXPECT_FALSE(rounded->isClockwise());

    const QList<KEntityHandle> after = documents()->allEntities();
    // Two replacements plus the four entities left alone.
    EXPECT_EQ(after.size(), 6);
    for (const KEntityHandle &kept : {text, group, hatch, unselected})
        EXPECT_TRUE(after.contains(kept));
    EXPECT_FALSE(after.contains(source));
    EXPECT_FALSE(after.contains(circle));

    stack()->undo();
    const QList<KEntityHandle> undone = documents()->allEntities();
    EXPECT_EQ(undone.size(), 6);
    for (const KEntityHandle &back : {source, circle, text, group, hatch, unselected})
        EXPECT_TRUE(undone.contains(back));

    // An empty selection still leaves one empty step.
    stack()->clear();
    // The handles are shared with the job, so clearing the flag here empties the selection itself.
    for (const KEntityHandle &e : documents()->allEntities())
        e->setFlag(KEntity::Selected, false);
    CReverseAngle::instance()->selectReverseAngle(5, 0, 180, false);
    ASSERT_EQ(stack()->count(), 1);
    const auto *empty = dynamic_cast<const KModifyEntityCommand *>(stack()->command(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->oldList().isEmpty());
    EXPECT_TRUE(empty->newList().isEmpty());
}
