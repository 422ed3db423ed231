// optPlinesVertsCount (thinned vertices, what it leaves alone, its command
// and the calls QML makes) and autoOptim (switches, order, centring).

#include "editor/KActionDispatch.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "settings/KDeviceConfig.h"
#include "settings/KUserSetting.h"
#include "tests/editor/EditorCommandFixture.h"

#include <QMetaObject>
#include <gtest/gtest.h>

using namespace EditorFixture;

namespace {

// The cast is unchecked, so e must hold a polyline. Only x and y are kept; a vertex's third number
// is dropped, so comparisons made through this see positions alone.
QList<QPointF> pointsOf(const KEntityHandle &e)
{
    QList<QPointF> out;
    for (const KPolylineVertex &v : static_cast<const KEntityPolyline *>(e.data())->vertexList())
        out << QPointF(v.x, v.y);
    return out;
}

// The entity that took the place of e in the last command.
KEntityHandle replacementOf(const KEntityHandle &e)
{
    // The command's two lists are paired by index: the entity at place i of the old list became
    // the one at place i of the new. An e that is not in the old list gives a null handle, and so
    // does a new list too short to have place i.
    const KModifyEntityCommand *command = lastCommand();
    const int i = command->oldList().indexOf(e);
    return i >= 0 ? command->newList().value(i) : KEntityHandle();
}

// The four clean-up switches of autoOptim, all off.
KUserSetting *switchesOff()
{
    // The settings object is shared by the whole process, so switches set by one test are still
    // set in the next. Tests that depend on them start from here.
    KUserSetting *s = KUserSetting::instance();
    s->setAutoSplineToPolyline(false);
    s->setAutoDropOverlap(false);
    s->setAutoJoin(false);
    s->setAutoDropTiny(false);
    return s;
}

} // namespace

TEST(OptPlinesVertsCount, ThinsPolylinesInPlace)
{
    struct Case
    {
        const char *what;
        QList<KPolylineVertex> input;
        QList<QPointF> expected;
    };
    // In the first case both middle vertices go: they lie 0.0005 apart, and what is left of the
    // pair is on the line from 0 to 20. In the arc case the pair is 0.0004 apart and the earlier
    // vertex goes, taking its 0.5 with it, so 10.0004 survives and not 10.
    const QList<Case> cases{
        {"a near-duplicate, then a collinear vertex", {{0, 0, 0}, {10, 0, 0}, {10, 0.0005, 0}, {20, 0, 0}},
         {{0, 0}, {20, 0}}},
        {"a vertex off the line stays", {{0, 0, 0}, {10, 0.01, 0}, {20, 0, 0}}, {{0, 0}, {10, 0.01}, {20, 0}}},
        {"a short arc goes with its start vertex", {{0, 0, 0}, {10, 0, 0.5}, {10.0004, 0, 0}, {20, 5, 0}},
         {{0, 0}, {10.0004, 0}, {20, 5}}},
        {"a two-vertex polyline", {{0, 0, 0}, {0, 0, 0}}, {{0, 0}, {0, 0}}},
    };
    KActionDispatch dispatch;
    for (const Case &c : cases) {
        // Each case starts from an empty document, so its polyline is the only entity the command
        // has to deal with.
        manager()->clearEntities();
        const KEntityHandle poly = add(new KEntityPolyline(c.input), false, 3);
        // The layer and this value are set only to see that the replacement entity carries them
        // over.
        poly->setUserValue(QStringLiteral("li"), QVariantMap{{QStringLiteral("t"), 1}});
        dispatch.optPlinesVertsCount();
        // Counting back from the top finds the newest command whatever earlier cases left on the
        // stack.
        EXPECT_EQ(stack()->text(stack()->count() - 1), QStringLiteral("optPlinesVertsCount")) << c.what;
        const KEntityHandle out = replacementOf(poly);
        // Has to stop the test on a null handle, because pointsOf dereferences it.
        ASSERT_TRUE(out) << c.what;
        EXPECT_EQ(pointsOf(out), c.expected) << c.what;
        EXPECT_EQ(out->layer(), 3) << c.what;
        EXPECT_TRUE(out->hasUserValue(QStringLiteral("li"))) << c.what;
        // Both points of the two-vertex case coincide, yet the very same handle must come back,
        // not an equal copy.
        if (c.input.size() <= 2)
            EXPECT_EQ(out, poly) << "never touched";
    }
}

TEST(OptPlinesVertsCount, GroupsAndOtherKindsStayAndTheOrderIsTheProcessingOrder)
{
    // The same three points as poly below, with a middle vertex that thinning removes. Inside the
    // group all 3 must remain, while the free polyline drops to 2.
    const KEntityHandle inner(new KEntityPolyline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}));
    const KEntityHandle group = add(new KEntityGroup({inner}));
    const KEntityHandle circle = add(new KEntityCircle(0, 0, 1, 0, false));
    const KEntityHandle poly = add(new KEntityPolyline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}));
    KActionDispatch().optPlinesVertsCount(0.001, 4e-5);
    const KModifyEntityCommand *command = lastCommand();
    ASSERT_EQ(command->oldList().size(), 3);
    ASSERT_EQ(command->newList().size(), 3);
    // Entities that are not thinned are still listed in the command, and the old list follows
    // order() as 1, 2, 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(command->oldList()[i]->order(), i + 1);
    EXPECT_EQ(replacementOf(group), group);
    EXPECT_EQ(replacementOf(circle), circle);
    EXPECT_EQ(pointsOf(static_cast<const KEntityGroup *>(group.data())->members().first()).size(), 3);
    EXPECT_EQ(pointsOf(replacementOf(poly)).size(), 2);
}

TEST(OptPlinesVertsCount, EmptyDocumentAndTheCallsOfQml)
{
    KActionDispatch dispatch;
    dispatch.optPlinesVertsCount();
    // A command is pushed even when there is nothing to thin; its old list is then empty.
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("optPlinesVertsCount"));
    EXPECT_TRUE(lastCommand()->oldList().isEmpty());

    const KEntityHandle poly = add(new KEntityPolyline({{0, 0, 0}, {10, 0.01, 0}, {20, 0, 0}}));
    // invokeMethod looks the method up at run time by name and argument types and returns false
    // when none fits, so each argument count QML may use is tried separately.
    ASSERT_TRUE(QMetaObject::invokeMethod(&dispatch, "optPlinesVertsCount", Q_ARG(double, 0.001)));
    EXPECT_EQ(pointsOf(replacementOf(poly)).size(), 3);
    // The first call put a new entity in the document, so the next result must be looked up from
    // that one, not from poly.
    const KEntityHandle kept = replacementOf(poly);
    ASSERT_TRUE(QMetaObject::invokeMethod(&dispatch, "optPlinesVertsCount", Q_ARG(double, 0.001), Q_ARG(double, 1)));
    EXPECT_EQ(pointsOf(replacementOf(kept)).size(), 2) << "a wider colinear tolerance takes the middle vertex";
    ASSERT_TRUE(QMetaObject::invokeMethod(&dispatch, "optPlinesVertsCount"));
    // One command from the empty document and one from each of the three invoked calls.
    EXPECT_EQ(stack()->count(), 4);
    ASSERT_TRUE(QMetaObject::invokeMethod(&dispatch, "autoOptim"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&dispatch, "autoOptim", Q_ARG(bool, false)));
}

TEST(AutoOptim, RunsWhatIsSwitchedOnInOrder)
{
    KUserSetting *s = switchesOff();
    add(new KEntityLine(0, 0, 10, 0), false);
    KActionDispatch dispatch;
    dispatch.autoOptim(false);
    EXPECT_EQ(stack()->count(), 0) << "nothing switched on pushes nothing";

    // The switches are set in the opposite order to the expected commands, which shows that the
    // sequence comes from autoOptim itself.
    s->setAutoJoin(true);
    s->setAutoDropOverlap(true);
    s->setJoinTol(0.01);
    dispatch.autoOptim(false);
    ASSERT_EQ(stack()->count(), 2);
    EXPECT_EQ(stack()->text(0), QStringLiteral("dropOverlap"));
    EXPECT_EQ(stack()->text(1), QStringLiteral("mergePolyline"));
    for (const KEntityHandle &e : manager()->allEntities())
        EXPECT_TRUE(e->isSelected()) << "every entity selected afterwards";
}

TEST(AutoOptim, CentresTheDrawingInTheCutRange)
{
    // The range 0 to 600 by 0 to 400 has its centre at (300, 200). The drawing's box is 20 by 20,
    // so centred it starts at 300 - 10 = 290 and 200 - 10 = 190.
    KDeviceConfig *config = KDeviceConfig::instance();
    config->setCutRangeLeft(0);
    config->setCutRangeTop(0);
    config->setCutRangeRight(600);
    config->setCutRangeBottom(400);
    switchesOff();
    add(new KEntityLine(10, 5, 30, 25), false);
    // Lies wholly within the line's box, so it moves along without changing the extent.
    add(new KEntityCircle(20, 15, 2, 0, false), false);
    KActionDispatch().autoOptim();
    const QRectF box = entitiesBoundingRect(manager()->allEntities());
    EXPECT_NEAR(box.left(), 290, 1e-9);
    EXPECT_NEAR(box.top(), 190, 1e-9);
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 20, 1e-9);
    EXPECT_EQ(stack()->count(), 0) << "moving the whole drawing clears the undo stack";
}
