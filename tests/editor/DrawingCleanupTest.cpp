// The drawing clean-ups: dropOverlap, mergePolyline, dropTiny and
// splineToPolyline through the dispatcher (lists, logs, layers, tolerances,
// undo), the user data of entities a clean-up leaves alone, the passes
// against the plain references, a real DXF drawing through autoOptim, and
// hostile coordinates.

#include "documents/KDocument.h"
#include "editor/DrawingCleanup.h"
#include "editor/KActionDispatch.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntitySpline.h"
#include "settings/KUserSetting.h"
#include "tests/editor/CleanupReference.h"
#include "tests/editor/EditorCommandFixture.h"

#include "tests/support/VarnokTest.h"

#include <QFile>
#include <QPainterPath>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EditorFixture;
using CleanupReference::Segment;

namespace {

KUserSetting *settings()
{
    return KUserSetting::instance();
}

// A non-polyline gives an empty list instead of a bad cast, so loops over mixed entities can call
// this on whatever they meet. The type check has to stay ahead of the static_cast, which checks
// nothing itself.
QList<KPolylineVertex> verticesOf(const KEntityHandle &e)
{
    return e->type() == KEntity::Polyline ? static_cast<const KEntityPolyline *>(e.data())->vertexList()
                                          : QList<KPolylineVertex>();
}

// Drops the bulges, so two polylines with equal points can still differ in their arcs. Where arcs
// matter, the tests look at the bulge or the area as well.
QList<QPointF> pointsOf(const KEntityHandle &e)
{
    QList<QPointF> out;
    for (const KPolylineVertex &v : verticesOf(e))
        out << QPointF(v.x, v.y);
    return out;
}

// Takes the list by value, so the reversal leaves the caller's points alone. It is needed because
// a joined chain may come out in either direction, depending on the piece it started from.
QList<QPointF> reversedPoints(QList<QPointF> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

// Only "l" differs between calls, so lead(1) and lead(3) compare unequal. That lets the undo test
// see that each entity got its own map back and not the other's.
QVariantMap lead(double length)
{
    return {{QStringLiteral("t"), 1}, {QStringLiteral("a"), 0.5}, {QStringLiteral("l"), length},
            {QStringLiteral("n"), false}};
}

// Reads the document rather than the lists of the last command, so a comparison covers what was
// really applied.
std::vector<Segment> documentSegments()
{
    return CleanupReference::segmentsOf(manager()->allEntities());
}

// Builds expected results from pairs of a kind and its numbers. Kind 1 is a line given as x1, y1,
// x2, y2, so {1, {0, 0, 15, 0}} runs from (0, 0) to (15, 0).
std::vector<Segment> segments(std::initializer_list<std::pair<int, QList<double>>> list)
{
    std::vector<Segment> out;
    for (const auto &s : list)
        out.push_back({s.first, s.second});
    return out;
}

} // namespace

// Each merge takes one line away, so `merges` equals input lines minus expected lines. In the
// chain of three, 0..10 and 8..18 give 0..18, which with 16..30 gives 0..30: two merges, one line
// left. Lines that share just an end point have no common length and stay two.
TEST(DropOverlap, MergesLinesThatLieOnEachOther)
{
    struct Case
    {
        const char *what;
        QList<QList<double>> input;
        std::vector<Segment> expected;
        int merges;
    };
    const QList<Case> cases{
        {"identical lines", {{0, 0, 10, 0}, {0, 0, 10, 0}}, segments({{1, {0, 0, 10, 0}}}), 1},
        {"overlapping lines", {{0, 0, 10, 0}, {5, 0, 15, 0}}, segments({{1, {0, 0, 15, 0}}}), 1},
        {"a line drawn backwards inside another", {{0, 0, 10, 0}, {8, 0, 2, 0}}, segments({{1, {0, 0, 10, 0}}}), 1},
        {"lines touching end to end", {{0, 0, 10, 0}, {10, 0, 20, 0}},
         segments({{1, {0, 0, 10, 0}}, {1, {10, 0, 20, 0}}}), 0},
        {"a chain of three overlaps", {{0, 0, 10, 0}, {8, 0, 18, 0}, {16, 0, 30, 0}}, segments({{1, {0, 0, 30, 0}}}),
         2},
    };
    for (const Case &c : cases) {
        // The cases share one document, so it is emptied first; lines left from the previous case
        // would overlap the new ones. The command name is read from the top of the stack, which
        // holds whatever else was pushed before.
        manager()->clearEntities();
        for (const QList<double> &p : c.input)
            add(new KEntityLine(p[0], p[1], p[2], p[3]));
        // Created anew for each case, after the drawing is built, so a message from an earlier
        // case cannot satisfy the check for this one.
        VarnokTest::MessageCapture log;
        KActionDispatch().dropOverlap();
        EXPECT_TRUE(CleanupReference::sameLines(documentSegments(), c.expected, 1e-9)) << c.what;
        EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("dropOverlap")) << c.what;
        // Without merges even the bare prefix must be absent: this command stays silent where
        // dropTiny reports a count of 0.
        if (c.merges > 0)
            EXPECT_TRUE(log.texts().contains(QStringLiteral("删除重复图形 %1").arg(c.merges))) << c.what;
        else
            EXPECT_EQ(log.count(QStringLiteral("删除重复图形")), 0) << c.what;
    }
}

// Three outcomes side by side: a closed polyline absorbs the line on its side and stays one
// entity, an open polyline with a merged side is replaced by its separate sides, and an open
// polyline that nothing touches stays whole.
TEST(DropOverlap, ClosedPolylinesLeaveWholeOpenOnesAsSegmentsWhenASideMerges)
{
    settings()->setOverlapTol(0.01);
    const KEntityHandle square = add(new KEntityPolyline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}}));
    square->setUserValue(QStringLiteral("li"), lead(2));
    // Copied before the command runs, since the square is expected to remain the same object and
    // would otherwise be compared with itself.
    const QVariantMap data = square->userData();
    const KEntityHandle onSquare = add(new KEntityLine(2, 0, 8, 0));
    const KEntityHandle open = add(new KEntityPolyline({{50, 0, 0}, {60, 0, 0}, {60, 10, 0}, {50, 10, 0}}));
    const KEntityHandle onOpen = add(new KEntityLine(52, 0, 58, 0));
    const KEntityHandle alone = add(new KEntityPolyline({{80, 0, 0}, {90, 0, 0}, {90, 10, 0}}));

    VarnokTest::MessageCapture log;
    KActionDispatch().dropOverlap();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("删除重复图形 2")));
    const QList<KEntityHandle> all = manager()->allEntities();
    EXPECT_TRUE(all.contains(square)) << "the same handle, closed, with its user data";
    EXPECT_EQ(square->userData(), data);
    EXPECT_TRUE(all.contains(alone)) << "an open polyline none of whose sides merged";
    for (const KEntityHandle &gone : {onSquare, open, onOpen})
        EXPECT_FALSE(all.contains(gone));
    QList<KEntityHandle> rest = all;
    rest.removeAll(square);
    rest.removeAll(alone);
    EXPECT_TRUE(CleanupReference::sameLines(
        CleanupReference::segmentsOf(rest),
        segments({{1, {50, 0, 60, 0}}, {1, {60, 0, 60, 10}}, {1, {60, 10, 50, 10}}}), 1e-9));
    EXPECT_EQ(lastCommand()->newList().first(), square) << "other kinds first";
}

// The first arc runs from 0 to 270 degrees, the second from 180 to 450, which is past the full
// turn to 90. Together they leave no gap, so a circle replaces both. The third arc has the same
// radius but another centre and must not be drawn in.
TEST(DropOverlap, ArcsCoveringTheTurnBecomeOneCircle)
{
    add(new KEntityArc(5, 5, 10, 0, 3 * M_PI / 2), true, 2);
    add(new KEntityArc(5, 5, 10, M_PI, 5 * M_PI / 2), true, 2);
    const KEntityHandle other = add(new KEntityArc(50, 5, 10, 0, 1), true, 2);
    KActionDispatch().dropOverlap();
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all.contains(other));
    const QList<KEntityHandle> circles = ofType(all, KEntity::Circle);
    ASSERT_EQ(circles.size(), 1);
    EXPECT_EQ(circles[0]->layer(), 2);
    // For a circle the parameters start with centre x, centre y and radius.
    const QList<double> p = circles[0]->params();
    EXPECT_NEAR(p[0], 5, 1e-12);
    EXPECT_NEAR(p[1], 5, 1e-12);
    EXPECT_NEAR(p[2], 10, 1e-12);
}

// Four lines form two pairs: the pair at y = 0 is split over layers 1 and 2, the pair at y = 5 is
// on layer 1. Respecting layers merges just the second pair and leaves three; ignoring them also
// merges the first and leaves two. An overlap tolerance of 0 still merges exact duplicates,
// whereas a join tolerance of 0 joins nothing.
TEST(DropOverlap, LayersAndTolerance)
{
    settings()->setOverlapTol(0);
    add(new KEntityLine(0, 0, 10, 0), true, 1);
    add(new KEntityLine(0, 0, 10, 0), true, 2);
    add(new KEntityLine(0, 5, 10, 5), true, 1);
    add(new KEntityLine(0, 5, 10, 5), true, 1);
    settings()->setOptimIgnoreLayer(false);
    KActionDispatch().dropOverlap();
    EXPECT_EQ(manager()->allEntities().size(), 3) << "duplicates on two layers stay, exact ones on one merge";
    const QList<KEntityHandle> out = lastCommand()->newList();
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0]->layer(), 1) << "layer groups in ascending order";
    EXPECT_EQ(out[2]->layer(), 2);

    settings()->setOptimIgnoreLayer(true);
    // Selects the result of the first run again, so that the second run has all three remaining
    // lines as input.
    KActionDispatch().selectAll();
    KActionDispatch().dropOverlap();
    EXPECT_EQ(manager()->allEntities().size(), 2);
}

// Calls the pass directly on a list, without document or dispatcher, and holds it against a simple
// scan of the same input. The fixed seed gives the same drawing on each run, so a failure can be
// repeated.
TEST(DropOverlap, AgreesWithThePlainReference)
{
    QRandomGenerator rng(7);
    QList<KEntityHandle> input;
    // Collinear runs on a few rows and columns with random overlaps.
    for (int i = 0; i < 240; ++i) {
        // Six rows and six columns, 10 apart, share 240 pieces, about 20 on each, placed within
        // 0..80 and 1 to 11 long, so overlaps are frequent. The vertical pieces are drawn from the
        // higher y to the lower, which brings reversed directions into the comparison.
        const double row = rng.bounded(6) * 10, at = rng.bounded(80.0), len = 1 + rng.bounded(10.0);
        input << (i % 2 ? KEntityHandle(new KEntityLine(at, row, at + len, row))
                        : KEntityHandle(new KEntityLine(row, at + len, row, at)));
    }
    int merges = 0, referenceMerges = 0;
    const QList<KEntityHandle> out = overlapPass(input, 0.01, &merges);
    const std::vector<Segment> expected = CleanupReference::overlapScan(input, 0.01, &referenceMerges);
    EXPECT_TRUE(CleanupReference::sameLines(CleanupReference::segmentsOf(out), expected, 1e-9));
    EXPECT_EQ(merges, referenceMerges);
    // Guards the comparison itself: if hardly anything overlapped, the two sides would agree
    // without having merged much.
    EXPECT_GT(merges, 50);
}

// The square's sides do not follow one another head to tail, so closing it requires turning some
// of them round. A line with no partner still becomes a polyline, which is why the number of
// polylines equals the number of entities in each row.
TEST(MergePolyline, JoinsOpenPiecesIntoPolylines)
{
    struct Case
    {
        const char *what;
        QList<QList<double>> lines;
        int polylines;
        int closed;
    };
    const QList<Case> cases{
        {"a square in mixed directions", {{0, 0, 10, 0}, {10, 10, 10, 0}, {10, 10, 0, 10}, {0, 0, 0, 10}}, 1, 1},
        {"a single open line", {{0, 0, 10, 0}}, 1, 0},
        {"two apart", {{0, 0, 10, 0}, {20, 0, 30, 0}}, 2, 0},
    };
    settings()->setJoinTol(0.01);
    for (const Case &c : cases) {
        manager()->clearEntities();
        for (const QList<double> &p : c.lines)
            add(new KEntityLine(p[0], p[1], p[2], p[3]));
        KActionDispatch().mergePolyline();
        const QList<KEntityHandle> all = manager()->allEntities();
        EXPECT_EQ(all.size(), c.polylines) << c.what;
        EXPECT_EQ(ofType(all, KEntity::Polyline).size(), c.polylines) << c.what;
        int closed = 0;
        for (const KEntityHandle &e : all)
            closed += e->isClosed() ? 1 : 0;
        EXPECT_EQ(closed, c.closed) << c.what;
        EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("mergePolyline"));
    }
}

// The first line's tail (10, 0) meets the second line, and its head (0, 0) meets the start of the
// third. To lead into the head, the third has to be turned round to run from (0, -5) to (0, 0).
// Both directions of the finished chain are accepted.
TEST(MergePolyline, ChainTakesTailThenHeadAndReversesToFit)
{
    settings()->setJoinTol(0.01);
    add(new KEntityLine(0, 0, 10, 0));
    add(new KEntityLine(10, 0, 10, 10));
    add(new KEntityLine(0, 0, 0, -5));
    KActionDispatch().mergePolyline();
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 1);
    const QList<QPointF> expected{{0, -5}, {0, 0}, {10, 0}, {10, 10}};
    const QList<QPointF> got = pointsOf(all[0]);
    EXPECT_TRUE(got == expected || got == reversedPoints(expected));
}

// The pieces enclose a rectangle from x = -5 to 10 and y = 0 to 10, with a half disc of radius 5
// on its right side. If a bulge were lost or given the wrong sign when a piece is reversed, the
// area would change although the points still matched.
TEST(MergePolyline, ArcsAndPolylinesKeepTheirBulges)
{
    settings()->setJoinTol(0.01);
    add(new KEntityArc(10, 5, 5, -M_PI / 2, M_PI / 2)); // (10,0) to (10,10), counter-clockwise
    add(new KEntityPolyline({{0, 10, 0}, {-5, 10, 0}, {-5, 0, 0}}));
    add(new KEntityLine(10, 10, 0, 10));
    add(new KEntityLine(-5, 0, 10, 0));
    KActionDispatch().mergePolyline();
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0]->isClosed());
    const QList<KPolylineVertex> v = verticesOf(all[0]);
    // Five distinct corners plus the first one repeated at the end: (10, 0), (10, 10), (0, 10),
    // (-5, 10), (-5, 0), (10, 0).
    ASSERT_EQ(v.size(), 6);
    // Uses the command's own old list, so the reference gets the same pieces in the same order as
    // the command recorded them.
    const std::vector<QList<KPolylineVertex>> reference = CleanupReference::joinScan(lastCommand()->oldList(), 0.01);
    ASSERT_EQ(reference.size(), 1u);
    double area = static_cast<const KEntityPolyline *>(all[0].data())->signedArea();
    const double referenceArea = KEntityPolyline(reference[0]).signedArea();
    EXPECT_NEAR(std::fabs(area), std::fabs(referenceArea), 1e-9);
    // signedArea() gives twice the area, hence the division; its sign follows the direction of the
    // chain, hence fabs. The rectangle gives 15 * 10 = 150 and the half disc pi * 25 / 2.
    EXPECT_NEAR(std::fabs(area) / 2, 150 + M_PI * 25 / 2, 1e-9) << "the half disc stays a half disc";
}

// The first two parts have ends that coincide exactly, so it is the layer or the tolerance of 0
// that keeps the lines apart. The last part joins two lines with different user data and then
// undoes it, which must bring back the same handles with their data and not mere copies.
TEST(MergePolyline, LayersToleranceAndUndo)
{
    settings()->setJoinTol(0.01);
    settings()->setOptimIgnoreLayer(false);
    add(new KEntityLine(0, 0, 10, 0), true, 1);
    add(new KEntityLine(10, 0, 20, 0), true, 2);
    KActionDispatch().mergePolyline();
    EXPECT_EQ(ofType(manager()->allEntities(), KEntity::Polyline).size(), 2);

    manager()->clearEntities();
    settings()->setJoinTol(0);
    add(new KEntityLine(0, 0, 10, 0));
    add(new KEntityLine(10, 0, 20, 0));
    KActionDispatch().mergePolyline();
    EXPECT_EQ(manager()->allEntities().size(), 2) << "a tolerance of 0 joins nothing";

    manager()->clearEntities();
    settings()->setJoinTol(0.01);
    const KEntityHandle a = add(new KEntityLine(0, 0, 10, 0));
    const KEntityHandle b = add(new KEntityLine(10, 0, 20, 0));
    a->setUserValue(QStringLiteral("li"), lead(1));
    b->setUserValue(QStringLiteral("lo"), lead(3));
    KActionDispatch().mergePolyline();
    ASSERT_EQ(manager()->allEntities().size(), 1);
    const KEntityHandle joined = manager()->allEntities().first();
    EXPECT_FALSE(joined->hasUserValue(QStringLiteral("li"))) << "a joined chain carries the layer only";
    EXPECT_FALSE(joined->hasUserValue(QStringLiteral("lo")));
    KActionDispatch().undo();
    const QList<KEntityHandle> back = manager()->allEntities();
    EXPECT_EQ(back.size(), 2);
    EXPECT_TRUE(back.contains(a) && back.contains(b));
    EXPECT_EQ(a->userValue(QStringLiteral("li")).toMap(), lead(1));
    EXPECT_EQ(b->userValue(QStringLiteral("lo")).toMap(), lead(3));
}

// Runs joinPass directly with a tolerance of 0.01 and gaps just below and just above it. The
// second piece leads away diagonally and the optional third straight up, so the far end of the
// chain tells which one was taken.
TEST(MergePolyline, AnEndJoinsTheNearestEndWithinTheToleranceOnly)
{
    // A line from the origin to (10, 0); the second piece starts at `gap`
    // from its tail; an optional third starts nearer, later in the input.
    struct Row
    {
        const char *what;
        QPointF offset; // of the drawing
        QPointF gap;
        QPointF nearer; // (0, 0): none
        int polylines;
        QPointF joinedTo; // the far end of the piece joined at the tail
    };
    // The distance is measured in a straight line, not per axis. A gap of (0.007, 0.007) is about
    // 0.0099 long and joins, while (0.0072, 0.0072) is about 0.0102 and does not, though each
    // coordinate is below 0.01. In the row with two candidates, the third piece at 0.002 wins over
    // the second at 0.009, which stays alone, so two polylines remain.
    const Row table[] = {
        {"just inside", {0, 0}, {0.0099, 0}, {}, 1, {15.0099, 5}},
        {"just inside on a diagonal", {0, 0}, {0.007, -0.007}, {}, 1, {15.007, 4.993}},
        {"just outside", {0, 0}, {0.0101, 0}, {}, 2, {}},
        {"just outside on a diagonal", {0, 0}, {0.0072, 0.0072}, {}, 2, {}},
        {"the nearer of two", {0, 0}, {0.009, 0}, {0, 0.002}, 2, {10, 5.002}},
        {"far from the origin", {1e9, -1e9}, {0.0099, 0}, {}, 1, {1e9 + 15.0099, -1e9 + 5}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.what);
        const QPointF o = row.offset, tail = o + QPointF(10, 0);
        QList<KEntityHandle> input{KEntityHandle(new KEntityLine(o.x(), o.y(), tail.x(), tail.y()))};
        const QPointF second = tail + row.gap;
        input << KEntityHandle(new KEntityLine(second.x(), second.y(), second.x() + 5, second.y() + 5));
        // A null point means there is no third piece, so a third piece exactly at the tail cannot
        // be expressed in the table.
        if (!row.nearer.isNull()) {
            const QPointF third = tail + row.nearer;
            input << KEntityHandle(new KEntityLine(third.x(), third.y(), third.x(), third.y() + 5));
        }
        const QList<KEntityHandle> out = joinPass(input, 0.01);
        EXPECT_EQ(out.size(), row.polylines);
        // Rows whose pieces stay apart have no far end to check; the count above is their whole
        // result.
        if (row.joinedTo.isNull())
            continue;
        // The chain starts with whichever piece the index gives first.
        for (const KEntityHandle &e : out) {
            // A joined chain has three points because the two ends at the gap become one vertex.
            // Polylines with fewer are pieces left alone and are skipped.
            QList<QPointF> points = pointsOf(e);
            if (points.size() < 3)
                continue;
            // Turned so that the chain starts at the far end of the first line. QPointF compares
            // with a relative tolerance of 1e-12, about 0.001 at 1e9, which absorbs rounding in
            // the distant row yet still tells the tail from a point 0.0099 away.
            if (points.last() == o)
                points = reversedPoints(points);
            ASSERT_EQ(points.first(), o);
            EXPECT_EQ(points[1], tail);
            EXPECT_EQ(points[2], row.joinedTo) << "the tail takes the far end of the piece it joins";
        }
    }
}

// Neither piece has a partner, so each result corresponds to exactly one input and can take over
// its layer and user data. A chain of several pieces gives these data up, as the undo test shows.
TEST(MergePolyline, LonePiecesKeepTheirUserData)
{
    settings()->setJoinTol(0.01);
    const QList<KPolylineVertex> vertices{{0, 0, 0}, {10, 0, 0.3}, {20, 5, 0}};
    const KEntityHandle poly = add(new KEntityPolyline(vertices), true, 4);
    poly->setUserValue(QStringLiteral("li"), lead(2));
    poly->setUserValue(QStringLiteral("lo"), lead(4));
    poly->addManualMicroJoint(0.5, 1);
    const QVariantMap data = poly->persistedUserData();
    // Makes sure the micro joint is really part of the saved data; without it the later comparison
    // would hold even if joints were lost.
    ASSERT_TRUE(data.contains(QStringLiteral("mmj")));
    const KEntityHandle line = add(new KEntityLine(100, 0, 110, 0), true, 4);
    line->setUserValue(QStringLiteral("li"), lead(1));

    KActionDispatch().mergePolyline();
    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 2);
    for (const KEntityHandle &e : all) {
        ASSERT_EQ(e->type(), int(KEntity::Polyline));
        EXPECT_EQ(e->layer(), 4);
        // Tells the results apart by vertex count, three for the polyline and two for the line, so
        // nothing depends on their order.
        if (verticesOf(e).size() == 3) {
            EXPECT_EQ(pointsOf(e), pointsOf(poly));
            EXPECT_EQ(verticesOf(e)[1].bulge, 0.3);
            EXPECT_EQ(e->persistedUserData(), data);
        } else {
            EXPECT_EQ(pointsOf(e), (QList<QPointF>{{100, 0}, {110, 0}}));
            EXPECT_EQ(e->userValue(QStringLiteral("li")).toMap(), lead(1));
        }
    }
}

// Where several ends meet at one grid point there is more than one valid way to chain them, so the
// chains themselves are not compared with the reference. Instead both results are cut back into
// segments and must give the input again, with no piece lost or used twice.
TEST(MergePolyline, AgreesWithThePlainReference)
{
    QRandomGenerator rng(11);
    QList<KEntityHandle> input;
    // Pieces snapped to a coarse grid, so many ends meet, some drawn backwards.
    for (int i = 0; i < 200; ++i) {
        const double x = rng.bounded(12) * 5, y = rng.bounded(12) * 5;
        const bool horizontal = rng.bounded(2) == 0;
        const double x2 = horizontal ? x + 5 : x, y2 = horizontal ? y : y + 5;
        input << (rng.bounded(2) ? KEntityHandle(new KEntityLine(x, y, x2, y2))
                                 : KEntityHandle(new KEntityLine(x2, y2, x, y)));
    }
    const QList<KEntityHandle> out = joinPass(input, 0.01);
    const std::vector<QList<KPolylineVertex>> reference = CleanupReference::joinScan(input, 0.01);
    // Chains may start elsewhere, but every piece is used once.
    std::vector<Segment> pieces, referencePieces;
    for (const KEntityHandle &e : out)
        for (const Segment &s : CleanupReference::segmentsOf({e}))
            pieces.push_back(s);
    for (const QList<KPolylineVertex> &v : reference)
        for (const Segment &s : CleanupReference::segmentsOf({KEntityHandle(new KEntityPolyline(v))}))
            referencePieces.push_back(s);
    EXPECT_TRUE(CleanupReference::sameLines(pieces, CleanupReference::segmentsOf(input), 1e-12));
    EXPECT_TRUE(CleanupReference::sameLines(referencePieces, CleanupReference::segmentsOf(input), 1e-12));
    // Without this, a pass that merely turned each line into its own polyline would meet the other
    // checks.
    EXPECT_LT(out.size(), input.size() / 2);
    for (const KEntityHandle &e : out) {
        const QList<KPolylineVertex> v = verticesOf(e);
        // Each side of a chain should be one piece of length 5. A longer side would mean that two
        // ends were linked which do not meet; the extra 0.001 allows for rounding.
        for (int i = 1; i < v.size(); ++i)
            EXPECT_LT(std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y), 5.001) << "consecutive vertices touch";
    }
}

// An entity goes only if both its width and its height are small. The line is 0.4 wide but 2 high
// and stays; the circle measures 0.4 both ways, below 0.5, and goes. A point has no extent at all
// and is kept as a kind of its own.
TEST(DropTiny, KeepsPointsAndWhatIsWideOrHigh)
{
    settings()->setTinyTol(0.5);
    const KEntityHandle tall = add(new KEntityLine(0, 0, 0.4, 2));
    const KEntityHandle point = add(new KEntityPoint(5, 5));
    const KEntityHandle small = add(new KEntityCircle(10, 10, 0.2, 0, false));
    VarnokTest::MessageCapture log;
    KActionDispatch().dropTiny();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("删除微小图形 1")));
    const QList<KEntityHandle> all = manager()->allEntities();
    EXPECT_TRUE(all.contains(tall));
    EXPECT_TRUE(all.contains(point));
    EXPECT_FALSE(all.contains(small));
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("dropTiny"));

    // The second run finds nothing to drop and still logs a count of 0, so the earlier message is
    // cleared first.
    log.clear();
    KActionDispatch().selectAll();
    KActionDispatch().dropTiny();
    EXPECT_TRUE(log.texts().contains(QStringLiteral("删除微小图形 0")));
}

TEST(SplineToPolyline, SamplesAtTheToleranceAndKeepsAttributes)
{
    // A setting of 0 does not mean infinitely fine sampling: the expected points further down are
    // those of toPoints(0.001).
    settings()->setSplineToPolylineTol(0);
    QPainterPath open(QPointF(0, 0));
    open.cubicTo(10, 20, 20, -20, 30, 0);
    QPainterPath closed(QPointF(50, 0));
    closed.cubicTo(70, 0, 70, 20, 50, 20);
    // Returns to the starting point (50, 0), which is what makes the second polyline closed.
    closed.cubicTo(30, 20, 30, 0, 50, 0);
    const KEntityHandle s1 = add(new KEntitySpline(open), true, 5);
    const KEntityHandle s2 = add(new KEntitySpline(closed), true, 6);
    s1->setUserValue(QStringLiteral("li"), lead(1));
    s1->setUserValue(QStringLiteral("cs"), QVariantMap{{QStringLiteral("w"), 0.1}});
    const KEntityHandle line = add(new KEntityLine(0, 0, 1, 1));

    KActionDispatch().splineToPolyline();
    const KModifyEntityCommand *command = lastCommand();
    EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("splineToPolyline"));
    // The plain line is no part of the command, and the splines keep their order, so old and new
    // entries can be paired by index.
    EXPECT_EQ(command->oldList(), (QList<KEntityHandle>{s1, s2}));
    ASSERT_EQ(command->newList().size(), 2);
    const KEntityHandle p1 = command->newList()[0], p2 = command->newList()[1];
    QList<QPointF> sampled;
    for (const QPointF &p : s1->toPoints(0.001))
        sampled << p;
    EXPECT_EQ(pointsOf(p1), sampled);
    EXPECT_EQ(p1->layer(), 5);
    EXPECT_EQ(p2->layer(), 6);
    EXPECT_FALSE(p1->isClosed());
    EXPECT_TRUE(p2->isClosed());
    EXPECT_EQ(p1->userValue(QStringLiteral("li")).toMap(), lead(1));
    EXPECT_TRUE(p1->hasUserValue(QStringLiteral("cs")));
    EXPECT_TRUE(manager()->allEntities().contains(line));
}

TEST(DrawingCleanup, RealDrawingThroughAutoOptim)
{
    const QString path = VarnokTest::workDir() + QStringLiteral("/cleanup.dxf");
    const QString script = QStringLiteral(R"(
import ezdxf, sys
doc = ezdxf.new()
m = doc.modelspace()
m.add_line((0, 0), (10, 0))
m.add_line((0, 0), (10, 0))
m.add_line((0, 20), (10, 20))
m.add_line((5, 20), (15, 20))
m.add_line((0, 40), (10, 40))
m.add_line((10, 50), (10, 40))
m.add_line((10, 50), (20, 50))
m.add_circle((50, 50), 0.1)
m.add_open_spline([(30, 0), (33, 6), (37, -4), (40, 3)])
doc.saveas(sys.argv[1])
)");
    QProcess python;
    // With -c, Python puts "-c" in sys.argv[0], so the path arrives as sys.argv[1]. The script is
    // passed as one argument without a shell and needs no quoting.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    ASSERT_TRUE(manager()->openFile(path));
    QStringList kinds;
    for (const KEntityHandle &e : manager()->allEntities())
        kinds << QString::number(e->type());
    // Checked before any clean-up, so that a problem in writing or loading the drawing is not
    // mistaken for one in the passes.
    ASSERT_EQ(manager()->allEntities().size(), 9) << kinds.join(' ').toStdString();
    const QList<KEntityHandle> splines = ofType(manager()->allEntities(), KEntity::Spline);
    ASSERT_EQ(splines.size(), 1);

    settings()->setAutoSplineToPolyline(true);
    settings()->setAutoDropOverlap(true);
    settings()->setAutoJoin(true);
    settings()->setAutoDropTiny(true);
    settings()->setTinyTol(0.5);
    settings()->setJoinTol(0.01);
    settings()->setOverlapTol(0.01);
    settings()->setSplineToPolylineTol(0.01);
    // Uses the same tolerance as the setting, so this is the vertex count the converted spline
    // must have, and must still have after the later passes.
    const int sampled = int(splines[0]->toPoints(0.01).size());
    // Emptied so that the indices 0 to 3 below are exactly the four clean-ups.
    stack()->clear();
    KActionDispatch().autoOptim(false);

    // The order matters. The spline is converted first, so the later passes meet it as a polyline.
    // Overlaps go before joining, because two copies of one line share both ends and could
    // otherwise be chained to each other.
    ASSERT_EQ(stack()->count(), 4);
    EXPECT_EQ(stack()->text(0), QStringLiteral("splineToPolyline"));
    EXPECT_EQ(stack()->text(1), QStringLiteral("dropOverlap"));
    EXPECT_EQ(stack()->text(2), QStringLiteral("mergePolyline"));
    EXPECT_EQ(stack()->text(3), QStringLiteral("dropTiny"));
    const auto *overlap = static_cast<const KModifyEntityCommand *>(stack()->command(1));
    const QList<KEntityHandle> sampledSpline = ofType(overlap->oldList(), KEntity::Polyline);
    ASSERT_EQ(sampledSpline.size(), 1);
    EXPECT_TRUE(overlap->newList().contains(sampledSpline[0])) << "nothing overlaps the spline: left whole";

    const QList<KEntityHandle> all = manager()->allEntities();
    ASSERT_EQ(all.size(), 4);
    QList<int> counts;
    for (const KEntityHandle &e : all) {
        EXPECT_TRUE(e->isSelected());
        ASSERT_EQ(e->type(), int(KEntity::Polyline));
        counts << verticesOf(e).size();
        if (verticesOf(e).size() == 4) {
            const QList<QPointF> chain{{0, 40}, {10, 40}, {10, 50}, {20, 50}};
            EXPECT_TRUE(pointsOf(e) == chain || pointsOf(e) == reversedPoints(chain));
        }
    }
    // Sorted on both sides because the order of the entities is not part of the expectation: two
    // single lines, the chain with four vertices and the sampled spline.
    QList<int> expectedCounts{2, 2, 4, sampled};
    std::sort(counts.begin(), counts.end());
    std::sort(expectedCounts.begin(), expectedCounts.end());
    EXPECT_EQ(counts, expectedCounts);
    // The polylines with two vertices are what is left of the overlapping pairs: the duplicate
    // keeps 0..10, and 0..10 with 5..15 becomes 0..15.
    std::vector<Segment> shortOnes;
    for (const KEntityHandle &e : all)
        if (verticesOf(e).size() == 2)
            for (const Segment &s : CleanupReference::segmentsOf({e}))
                shortOnes.push_back(s);
    EXPECT_TRUE(CleanupReference::sameLines(shortOnes, segments({{1, {0, 0, 10, 0}}, {1, {0, 20, 15, 20}}}), 1e-9));
}

// Feeds the passes 100 lines: one with a NaN coordinate, three of zero length and 96 random ones.
// NaN makes ordinary comparisons false, which can upset sorting and searching, so both the result
// and the time are checked.
TEST(DrawingCleanup, HostileCoordinatesPassThrough)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    settings()->setJoinTol(0.01);
    settings()->setOverlapTol(0.01);
    QRandomGenerator rng(3);
    // Its finite end (0, 0) coincides with the first zero-length line added below, so a partner
    // within the tolerance exists and the line must still be left out of any chain.
    const KEntityHandle bad = add(new KEntityLine(0, 0, nan, 5));
    for (int i = 0; i < 3; ++i)
        add(new KEntityLine(i, i, i, i));
    for (int i = 0; i < 96; ++i) {
        const double x = rng.bounded(20.0), y = rng.bounded(20.0);
        add(new KEntityLine(x, y, x + rng.bounded(10.0), y + rng.bounded(10.0)));
    }
    // Measures CPU time of this thread instead of elapsed time, so a busy machine does not count
    // against the bound.
    const double start = VarnokTest::threadCpuMs();
    KActionDispatch dispatch;
    // Runs the slots in this order on one document, each on the result of the one before, so the
    // later passes also get the pieces made by splitIntersect.
    for (void (KActionDispatch::*slot)() :
         {&KActionDispatch::splitIntersect, &KActionDispatch::dropOverlap, &KActionDispatch::mergePolyline}) {
        dispatch.selectAll();
        (dispatch.*slot)();
        // The same handle must survive, also after mergePolyline, which turns an ordinary lone
        // line into a polyline.
        EXPECT_TRUE(manager()->allEntities().contains(bad)) << "the line with NaN leaves unchanged";
    }
    EXPECT_LT(VarnokTest::threadCpuMs() - start, kHangBoundMs);
    // One command per pass, so each clean-up can be undone in a single step.
    EXPECT_EQ(stack()->count(), 3);
}
