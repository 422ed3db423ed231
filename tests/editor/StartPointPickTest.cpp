// The in-place cut attributes: points on segments, positions along an
// outline, the start point and lead-in by picking, manual micro-joints and
// the already-cut marks. None of them pushes an undo step.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "editor/KPathPosition.h"
#include "entities/CutPathConversions.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/ManualMicroJoint.h"
#include "settings/KUserSetting.h"

#include "tests/editor/CutAttributeDrawing.h"
#include "tests/support/VarnokTest.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace CutAttributeDrawing;
using V = QList<KPolylineVertex>;

// The pick's nearest point comes from the entity model's numeric search:
// positions are compared to this.
constexpr double kPickTolerance = 1e-4;

// Reads where the outline starts, as a fraction of its length from 0 up to but not including 1. A
// map without "r" also gives 0, so an expected 0 means something only next to a check that the
// pick succeeded.
double startPosition(const KEntityHandle &e)
{
    return e->userValue("sp").toMap().value("r").toDouble();
}

} // namespace

TEST(SegmentContainsPoint, LinesAndArcs)
{
    const double deg = M_PI / 180;
    const KPathSegment horizontal = KPathSegment::line(0, 0, 10, 0);
    const KPathSegment diagonal = KPathSegment::line(0, 0, 10, 10);
    // The last two arguments are the start angle and the signed sweep, not the end angle. The
    // clockwise arc starts at 90 degrees and sweeps -90, so its point at 30 degrees lies 60
    // degrees along; the arc over zero starts at -90, so its point at 10 degrees lies 100 degrees
    // along.
    const KPathSegment ccw = KPathSegment::arc(0, 0, 10, 0, M_PI / 2);
    const KPathSegment cw = KPathSegment::arc(0, 0, 10, M_PI / 2, -M_PI / 2);
    const KPathSegment overZero = KPathSegment::arc(0, 0, 10, -M_PI / 2, M_PI);
    auto polar = [](double r, double a) { return QPointF(r * std::cos(a), r * std::sin(a)); };
    struct Case
    {
        const char *what;
        KPathSegment segment;
        QPointF point;
        bool on;
        // Length along the segment from its start to the point. Rows that expect a miss carry 0
        // here, which is not compared.
        double distance;
    };
    // A segment owns its start but not its end, so a corner shared by two sides belongs to exactly
    // one of them, the side that starts there. The tolerance depends on direction too: the
    // horizontal line already refuses a point 1e-7 off, while the diagonal accepts one 0.05
    // degrees off at radius 5, which is about 0.004 to the side.
    const Case cases[] = {
        {"line start", horizontal, {0, 0}, true, 0},
        {"line start within 1e-6", horizontal, {0, 5e-7}, true, 0},
        {"line end", horizontal, {10, 0}, false, 0},
        {"line end within 1e-6", horizontal, {10 - 5e-7, 0}, false, 0},
        {"line inside", horizontal, {4, 0}, true, 4},
        {"horizontal line within 1e-8 of its line", horizontal, {4, 5e-9}, true, 4},
        {"horizontal line 1e-7 off its line", horizontal, {4, 1e-7}, false, 0},
        {"0.005 before the start", horizontal, {-0.005, 0}, false, 0},
        {"beyond the end", horizontal, {12, 0}, false, 0},
        {"diagonal inside", diagonal, {5, 5}, true, 5 * std::sqrt(2.0)},
        {"0.05 degree off the direction", diagonal, polar(5, 45.05 * deg), true, 5},
        {"0.2 degree off the direction", diagonal, polar(5, 45.2 * deg), false, 0},
        {"near the start, off the direction", diagonal, {0.003, 0.006}, true, 0},
        {"diagonal 0.005 before the start", diagonal, polar(0.005, 225 * deg), false, 0},
        {"arc start", ccw, {10, 0}, true, 0},
        {"arc end", ccw, {0, 10}, false, 0},
        {"arc inside", ccw, polar(10, 30 * deg), true, 10 * 30 * deg},
        {"arc outside the sweep", ccw, polar(10, 135 * deg), false, 0},
        {"arc before the start", ccw, polar(10, -10 * deg), false, 0},
        {"arc radius off by 1e-5", ccw, polar(10 + 1e-5, 30 * deg), false, 0},
        {"arc radius off by 5e-7", ccw, polar(10 + 5e-7, 30 * deg), true, 10 * 30 * deg},
        {"clockwise arc inside", cw, polar(10, 30 * deg), true, 10 * 60 * deg},
        {"clockwise arc outside", cw, polar(10, 135 * deg), false, 0},
        {"arc over angle zero", overZero, polar(10, 10 * deg), true, 10 * 100 * deg},
        {"arc over angle zero, outside", overZero, polar(10, 180 * deg), false, 0},
    };
    for (const Case &c : cases) {
        // Begins at a value no row expects, so a hit that leaves the distance unwritten fails.
        double d = -1;
        EXPECT_EQ(c.segment.containsPoint(c.point, &d), c.on) << c.what;
        if (c.on)
            EXPECT_NEAR(d, c.distance, 1e-9) << c.what;
    }
}

TEST(PathPosition, FractionsAndTheRestOfTheSegment)
{
    // The outline is 40 long and starts at (0, 0), so (5, 0) is at 5 / 40 = 0.125 and (0, 5),
    // halfway down the last side, at 35 / 40 = 0.875.
    const KEntityPolyline outline(V{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
    struct Case
    {
        QPointF point;
        double fraction;
        double tangent;
    };
    // Corners show which side is taken: (10, 0) has the tangent pi / 2 of the right side, not the
    // 0 of the bottom one, and (0, 0) is the fraction 0, not 1.
    const Case cases[] = {{{5, 0}, 0.125, 0},      {{0, 0}, 0, 0},          {{10, 0}, 0.25, M_PI / 2},
                          {{10, 5}, 0.375, M_PI / 2}, {{0, 5}, 0.875, -M_PI / 2}, {{0, 10}, 0.75, -M_PI / 2}};
    for (const Case &c : cases) {
        const KPathPosition p = pathPositionAt(outline, c.point);
        ASSERT_TRUE(p.found) << c.point.x() << " " << c.point.y();
        EXPECT_NEAR(p.fraction, c.fraction, 1e-12);
        EXPECT_NEAR(p.tangent(), c.tangent, 1e-12);
        EXPECT_EQ(p.rest.startPoint(), c.point);
    }
    EXPECT_FALSE(pathPositionAt(outline, {5, 1}).found);

    // On an arc (a half circle over the top) the rest starts at the point and keeps the far end.
    const KEntityPolyline half(V{{10, 0, 1}, {-10, 0, 0}});
    // The top of the half circle is halfway along it. Travel is counter-clockwise from (10, 0), so
    // at (0, 10) it heads towards -x and the tangent is pi.
    const KPathPosition p = pathPositionAt(half, {0, 10});
    ASSERT_TRUE(p.found);
    ASSERT_TRUE(p.rest.isArc());
    EXPECT_NEAR(p.fraction, 0.5, 1e-12);
    EXPECT_NEAR(p.tangent(), M_PI, 1e-12);
    EXPECT_NEAR(p.rest.startPoint().x(), 0, 1e-9);
    EXPECT_NEAR(p.rest.endPoint().x(), -10, 1e-9);
    EXPECT_NEAR(p.rest.endPoint().y(), 0, 1e-9);
}

// A fraction is a length divided by the whole length, which has no value when the whole is 0. Such
// outlines must report not found even for a point lying exactly on them.
TEST(PathPosition, OutlinesWithoutLengthHaveNoPosition)
{
    const KEntityPolyline dot(V{{3, 3, 0}, {3, 3, 0}, {3, 3, 0}});
    EXPECT_FALSE(pathPositionAt(dot, {3, 3}).found);
    const KEntityCircle zero(7, 7, 0, 0, false);
    // The circle has no vertices to walk, so it goes through its cut path to become a polyline
    // first.
    const KEntityPolyline outline = cutPathToPolyline(zero.buildCompensatedCutPath(5e-4), 5e-4);
    EXPECT_FALSE(pathPositionAt(outline, {7, 7}).found);
}

class StartPointPick : public ::testing::Test
{
protected:
    // At 10 pixels per unit the five pixel pick radius is 0.5 drawing units, which is what the
    // offsets in these tests are measured against.
    void SetUp() override { KDrawingView::instance()->setFactor(10); }

    KActionDispatch dispatch;
};

TEST_F(StartPointPick, PicksWithinFivePixelsOfAClosedOutline)
{
    const KEntityHandle sq = add(square(0, 0, 10));
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);

    // 0.6 units below the side is 6 pixels and misses; 0.3 units, tried next, is 3 pixels and
    // hits. A miss stores nothing and asks for no redraw.
    EXPECT_FALSE(dispatch.setStartPoint({{5, -0.6}, {}, {5, -0.6}}));
    EXPECT_FALSE(sq->hasUserValue("sp"));
    EXPECT_EQ(updates.count(), 0);

    EXPECT_TRUE(dispatch.setStartPoint({{5, -0.3}, {}, {5, -0.3}}));
    EXPECT_NEAR(startPosition(sq), 0.125, kPickTolerance);
    EXPECT_EQ(sq->userValue("sp").toMap().value("t").toInt(), 2);
    EXPECT_FALSE(sq->hasUserValue("li"));
    EXPECT_EQ(updates.count(), 1);
    // The stored fraction takes effect in the cut path, whose first segment now begins at the
    // picked point instead of the corner.
    EXPECT_NEAR(sq->cutPath().segments.front().startPoint().x(), 5, kPickTolerance);

    // The start corner is at 0, not at 1; the next corner belongs to the side that starts there.
    EXPECT_TRUE(dispatch.setStartPoint({{0, 0}, {}, {0, 0}}));
    EXPECT_NEAR(startPosition(sq), 0, kPickTolerance);
    EXPECT_TRUE(dispatch.setStartPoint({{10, 0}, {}, {10, 0}}));
    EXPECT_NEAR(startPosition(sq), 0.25, kPickTolerance);
    // Without isLead the third point is ignored.
    EXPECT_TRUE(dispatch.setStartPoint({{10, 5}, {}, {-40, -40}}));
    EXPECT_NEAR(startPosition(sq), 0.375, kPickTolerance);
    EXPECT_FALSE(sq->hasUserValue("li"));

    // Fewer than three points are refused, even though a plain pick ignores the last one.
    EXPECT_FALSE(dispatch.setStartPoint({{5, 0}, {}}));
    EXPECT_FALSE(dispatch.setStartPoint({}));
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(StartPointPick, CornerTakesTheTangentOfTheSideStartingThere)
{
    const KEntityHandle sq = add(square(0, 0, 10));
    // The corner tells the two sides apart: with the tangent 0 of the bottom side, which ends
    // here, the angle would be pi instead of pi / 2.
    ASSERT_TRUE(dispatch.setStartPoint({{12, 0}, {}, {10, 0}}, true));
    // d = 0 (the lead comes from +x), t = pi / 2 (the right side runs up): a = (d - t) + pi.
    EXPECT_NEAR(sq->userValue("li").toMap().value("a").toDouble(), M_PI / 2, 1e-12);
    EXPECT_NEAR(startPosition(sq), 0.25, kPickTolerance);
}

TEST_F(StartPointPick, OpenContoursAndEmptyDrawingsAreRefused)
{
    // The drawing is still empty at this call; the open polyline comes after it.
    EXPECT_FALSE(dispatch.setStartPoint({{5, 0}, {}, {5, 0}}));
    const KEntityHandle open = add(new KEntityPolyline(V{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    const QVariantMap before = open->userData();
    EXPECT_FALSE(dispatch.setStartPoint({{5, 0}, {}, {5, 0}}));
    EXPECT_FALSE(dispatch.setStartPoint({{5, -3}, {}, {5, 0}}, true));
    // The comparison covers all user data, so neither the plain pick nor the one with a lead-in
    // may leave anything behind on an open contour.
    EXPECT_EQ(open->userData(), before);
}

TEST_F(StartPointPick, LeadInRunsFromTheOuterPointToThePickedStart)
{
    // The two points are 3 and 4 apart along the axes, so the lead-in is 5 long.
    const QPointF a(13, -4), b(10, 0);
    for (bool clockwise : {false, true}) {
        for (bool inner : {false, true}) {
            manager()->clearEntities();
            const KEntityHandle sq = add(square(0, 0, 20, clockwise));
            ASSERT_EQ(sq->isClockwise(), clockwise);
            // The lead-in has to start at the same outer point whether the contour is an outer or
            // an inner one and whichever way it runs, so all four combinations are tried.
            sq->setFlag(KEntity::Negative, inner);
            // Puts an older lead-in in place first. The pick must replace its type, length, angle
            // and "n", and must leave a key it does not know, "keep", as it was.
            sq->setUserValue("li", QVariantMap{{"t", 2}, {"l", 3.0}, {"a", 0.3}, {"n", true}, {"keep", 42}});
            QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);

            ASSERT_TRUE(dispatch.setStartPoint({a, {}, b}, true)) << clockwise << inner;
            EXPECT_EQ(updates.count(), 1);
            EXPECT_EQ(stack()->count(), 0);
            const QVariantMap li = sq->userValue("li").toMap();
            EXPECT_DOUBLE_EQ(li.value("l").toDouble(), 5);
            EXPECT_EQ(li.value("t").toInt(), 1);
            EXPECT_EQ(li.value("n"), QVariant(false));
            EXPECT_EQ(li.value("keep").toInt(), 42);
            // The outline is 80 long. Counter-clockwise, (10, 0) is 10 / 80 = 0.125 along;
            // clockwise the bottom side comes last, so it is 70 / 80 = 0.875.
            EXPECT_NEAR(startPosition(sq), clockwise ? 0.875 : 0.125, kPickTolerance);

            const QList<KLeadLine> leads = sq->cutPath().leadSegments();
            ASSERT_FALSE(leads.isEmpty());
            // The first lead line, numbered -1, is the lead-in itself. Its ends are compared with
            // the picked points, which also checks the stored angle that is not read directly.
            EXPECT_EQ(leads.first().number, -1);
            const KPathSegment lead = leads.first().segment;
            EXPECT_NEAR(lead.startPoint().x(), a.x(), 1e-6) << clockwise << inner;
            EXPECT_NEAR(lead.startPoint().y(), a.y(), 1e-6) << clockwise << inner;
            EXPECT_NEAR(lead.endPoint().x(), b.x(), 1e-6);
            EXPECT_NEAR(lead.endPoint().y(), b.y(), 1e-6);
        }
    }
}

TEST_F(StartPointPick, PicksTheLeafInsideAGroup)
{
    const KEntityHandle member(square(0, 0, 10));
    add(new KEntityGroup({member, KEntityHandle(square(30, 0, 10))}));
    ASSERT_TRUE(dispatch.setStartPoint({{35, 0}, {}, {35, 0}}));
    // The first pick falls on the other square of the group, so this one must stay untouched. The
    // second pick is on its right side, 15 / 40 = 0.375 along.
    EXPECT_FALSE(member->hasUserValue("sp"));
    ASSERT_TRUE(dispatch.setStartPoint({{10, 5}, {}, {10, 5}}));
    EXPECT_NEAR(startPosition(member), 0.375, kPickTolerance);
}

TEST_F(StartPointPick, ManualMicroJointAtThePickedFraction)
{
    KUserSetting::instance()->setManaulMicroJointLength(0.4);
    // Unlike a start point, a micro-joint is accepted on an open contour. This one is 20 long, and
    // the nearest point (10, 5) lies 15 along it, hence 0.75.
    const KEntityHandle open = add(new KEntityPolyline(V{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);

    dispatch.manualMicojoint({10.2, 5}); // 2 px from the second side
    // The map is keyed by the fraction along the outline; the length of the joint comes from the
    // user setting made above.
    const ManualMicroJointMap joints = open->userValue("mmj").value<ManualMicroJointMap>();
    ASSERT_EQ(joints.size(), 1);
    EXPECT_NEAR(joints.firstKey(), 0.75, kPickTolerance);
    EXPECT_DOUBLE_EQ(joints.first().mjLen, 0.4);
    EXPECT_EQ(updates.count(), 1);

    dispatch.manualMicojoint({10.8, 5}); // 8 px: too far
    EXPECT_EQ(open->userValue("mmj").value<ManualMicroJointMap>().size(), 1);
    EXPECT_EQ(updates.count(), 1);
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(StartPointPick, OutlinesWithoutLengthStoreNoPosition)
{
    const KEntityHandle dot = add(new KEntityCircle(50, 50, 0, 0, false));
    const KEntityHandle flat = add(new KEntityPolyline(V{{70, 70, 0}, {70, 70, 0}, {70, 70, 0}}));
    // Makes sure the refusals below come from the missing length and not from the outline being
    // open.
    ASSERT_TRUE(flat->isClosed());
    for (const KEntityHandle &e : {dot, flat}) {
        // The pick lies exactly on the entity, so distance cannot be the reason for a refusal
        // either.
        const QPointF at(e->minX(), e->minY());
        EXPECT_FALSE(dispatch.setStartPoint({at, {}, at}));
        EXPECT_FALSE(dispatch.setStartPoint({at + QPointF(3, 0), {}, at}, true));
        dispatch.manualMicojoint(at);
        EXPECT_FALSE(e->hasUserValue("sp"));
        EXPECT_FALSE(e->hasUserValue("li"));
        EXPECT_FALSE(e->hasUserValue("mmj"));
    }
}

TEST(CutedBefore, MarksTheFirstLeavesInProcessingOrder)
{
    KActionDispatch dispatch;
    // The processing order differs from the order of creation. A limit of 3 must mark the entities
    // at indexes 1, 2 and 4, not the first three in the list.
    const int orders[] = {5, 3, 1, 4, 2};
    QList<KEntityHandle> entities;
    for (int i = 0; i < 5; ++i) {
        entities.append(add(new KEntityLine(0, i * 10, 10, i * 10)));
        entities.last()->setOrder(orders[i]);
    }
    QSignalSpy updates(KDrawingView::instance(), &KDrawingView::notifyUpdate);
    dispatch.setCutedBefore(3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(entities[i]->testFlag(KEntity::CutDone), orders[i] <= 3) << i;
    EXPECT_EQ(updates.count(), 1);

    // Members of a group are leaves; the group itself is not marked.
    const KEntityHandle member(new KEntityLine(0, 100, 10, 100));
    // The mark is set beforehand to show that a limit of 0 clears old marks rather than only
    // adding none.
    member->setFlag(KEntity::CutDone);
    const KEntityHandle group = add(new KEntityGroup({member}));
    dispatch.setCutedBefore(0);
    for (const KEntityHandle &e : entities)
        EXPECT_FALSE(e->testFlag(KEntity::CutDone));
    EXPECT_FALSE(member->testFlag(KEntity::CutDone));

    // A limit above the six leaves present marks all of them.
    dispatch.setCutedBefore(100);
    EXPECT_TRUE(member->testFlag(KEntity::CutDone));
    EXPECT_FALSE(group->testFlag(KEntity::CutDone));
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(StartPointPick, TheMainViewCallsItFromQml)
{
    const KEntityHandle sq = add(square(0, 0, 10));
    QQmlEngine engine;
    // The dispatcher is a member of the fixture and has no parent, so without this the engine
    // would own the wrapped object and could delete it.
    QQmlEngine::setObjectOwnership(&dispatch, QQmlEngine::CppOwnership);
    engine.globalObject().setProperty("actionDispatch", engine.newQObject(&dispatch));
    // The script passes a JavaScript array of points, so this also checks that the call and its
    // point list can be converted from QML. The pick is 2 pixels from the side.
    const QJSValue result =
        engine.evaluate("actionDispatch.setStartPoint([Qt.point(5, -0.2), Qt.point(0, 0), Qt.point(5, -0.2)], false)");
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
    EXPECT_TRUE(result.toBool());
    EXPECT_NEAR(startPosition(sq), 0.125, kPickTolerance);
}
