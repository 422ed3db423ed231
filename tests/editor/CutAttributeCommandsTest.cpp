// The cut attribute commands of the dispatcher that push an undo step: the
// attribute setters over the leaves of copies, the marker bit, restarting
// closed polylines, and the corner edits at a picked vertex.

#include "documents/KDocument.h"
#include "documents/KDocumentManager.h"
#include "editor/KActionDispatch.h"
#include "editor/KModifyEntityCommand.h"
#include "entities/KEntityCircle.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityPolyline.h"
#include "settings/KUserSetting.h"

#include "tests/editor/CutAttributeDrawing.h"
#include "tests/support/VarnokTest.h"

#include <QJsonObject>
#include <QSet>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace CutAttributeDrawing;
using V = QList<KPolylineVertex>;

// Takes the top of the stack by count, not by index, so after an undo it still returns the undone
// command. The cast is unchecked and relies on every command on the stack being a
// KModifyEntityCommand. Null when the stack is empty.
const KModifyEntityCommand *lastCommand()
{
    const int n = stack()->count();
    return n ? static_cast<const KModifyEntityCommand *>(stack()->command(n - 1)) : nullptr;
}

// The stored form of the user data: micro-joint maps do not compare as variants.
QJsonObject storedData(const KEntityHandle &e)
{
    QJsonObject object;
    e->extToJson(object);
    return object;
}

// Compares by address: a clone with equal content is a different member, which lets the tests tell
// an old entity from its copy. Document order is lost.
QSet<KEntity *> documentSet()
{
    QSet<KEntity *> set;
    for (const KEntityHandle &e : manager()->allEntities())
        set.insert(e.data());
    return set;
}

// Settings live in one shared instance, so a test that depends on them sets them itself. Both
// leads get a type and a length above zero, so that setLeads(true) has a lead-in and a lead-out to
// store.
void useLeadSettings()
{
    KUserSetting *s = KUserSetting::instance();
    s->setLeadInType(1);
    s->setLeadInLength(2);
    s->setLeadInAngle(90);
    s->setLeadOutType(1);
    s->setLeadOutLength(1);
}

struct AttributeRow
{
    // Serves both as the expected undo text and as the label of a failure.
    const char *text;
    std::function<void(KActionDispatch &)> call;
    // Empty where the command does not run a plain setter; the leaf test skips such rows.
    std::function<void(KEntity &)> setter; // what the command runs on each leaf
};

// One table drives both the empty selection test and the leaf test, so a new row is covered by
// each. The gap row is overCutSelected with its first argument true; startPointCloseTo has no
// setter and gets a test of its own below.
const QList<AttributeRow> &attributeRows()
{
    static const QList<AttributeRow> rows{
        {"lead", [](KActionDispatch &d) { d.leadSelected(true); }, [](KEntity &e) { e.setLeads(true); }},
        {"microJoint", [](KActionDispatch &d) { d.microJointSelected(true); },
         [](KEntity &e) { e.setMicroJoints(true); }},
        {"compensate", [](KActionDispatch &d) { d.compensateSelected(true); },
         [](KEntity &e) { e.setCompensation(true); }},
        {"ringCut", [](KActionDispatch &d) { d.ringCutSelected(true); }, [](KEntity &e) { e.setRingCut(true); }},
        {"gap", [](KActionDispatch &d) { d.overCutSelected(true, true); },
         [](KEntity &e) { e.setOverCut(true, true); }},
        {"setMarker", [](KActionDispatch &d) { d.setMarker(true); },
         [](KEntity &e) { e.setFlag(KEntity::Marker, true); }},
        {"startPointCloseTo", [](KActionDispatch &d) { d.startPointCloseTo({0, 0}); }, {}},
    };
    return rows;
}

} // namespace

TEST(CutAttributeCommands, EmptySelectionsPushEmptyCommands)
{
    // Added without selecting it, so the empty lists come from the selection and not from an empty
    // document.
    add(square(0, 0, 10));
    KActionDispatch dispatch;
    for (const AttributeRow &row : attributeRows()) {
        // The index before the call is also the position of the command it pushes: from 2 the
        // index goes to 3 and the new text is at 2.
        const int before = stack()->index();
        row.call(dispatch);
        ASSERT_EQ(stack()->index(), before + 1) << row.text;
        EXPECT_EQ(stack()->text(before), QString::fromUtf8(row.text));
        EXPECT_TRUE(lastCommand()->oldList().isEmpty()) << row.text;
        EXPECT_TRUE(lastCommand()->newList().isEmpty()) << row.text;
    }
}

// Runs each command on a selected group and a selected single square, then repeats the setter by
// hand on clones of the old entities and compares the two leaf by leaf.
TEST(CutAttributeCommands, EachCommandRunsItsSetterOnEveryLeafOfACopy)
{
    useLeadSettings();
    KUserSetting *s = KUserSetting::instance();
    // The command and the hand-made reference run under the same settings, so any difference
    // between them comes from the command.
    s->setMicroJointByCountOrInterval(true);
    s->setMicroJointCount(3);
    s->setMicroJointLength(0.5);
    s->setExpandOrReduce(true);
    s->setCompensateType(1);
    s->setCompensateExpand(0.2);
    s->setOverCutValue(0.7);

    KActionDispatch dispatch;
    for (const AttributeRow &row : attributeRows()) {
        if (!row.setter)
            continue;
        // Each row starts from a fresh document, as the copies made by the row before would
        // otherwise still be in it. The stack is not cleared, which is why the text is looked up
        // from the current index.
        manager()->clearEntities();
        const KEntityHandle group(new KEntityGroup({KEntityHandle(square(0, 0, 10)), KEntityHandle(square(20, 0, 5))}));
        group->setFlag(KEntity::Selected);
        manager()->addEntity(group);
        const KEntityHandle single = add(square(40, 0, 8), true);
        const QList<KEntityHandle> old{group, single};
        // Taken before the call, so that a command writing through to the old entities shows up at
        // the end of the row.
        const QList<QJsonObject> oldData{storedData(group), storedData(single)};

        row.call(dispatch);
        ASSERT_TRUE(lastCommand()) << row.text;
        EXPECT_EQ(stack()->text(stack()->index() - 1), QString::fromUtf8(row.text));
        ASSERT_EQ(lastCommand()->newList().size(), 2) << row.text;
        for (int i = 0; i < 2; ++i) {
            const KEntityHandle copy = lastCommand()->newList().at(i);
            EXPECT_NE(copy, old.at(i)) << row.text;
            EXPECT_TRUE(documentSet().contains(copy.data()));
            // The reference: a clone of the old entity with the setter run on its leaves by hand.
            const KEntityHandle reference = old.at(i)->clone();
            // The marker goes on the selected entity itself, so a group is compared as a whole;
            // the other setters are compared on the leaves. QByteArray makes this a comparison of
            // text rather than of pointers.
            const bool flatten = QByteArray(row.text) != "setMarker";
            const QList<KEntityHandle> refLeaves = flatten ? flattenEntity(reference) : QList<KEntityHandle>{reference};
            const QList<KEntityHandle> leaves = flatten ? flattenEntity(copy) : QList<KEntityHandle>{copy};
            for (const KEntityHandle &leaf : refLeaves)
                row.setter(*leaf);
            ASSERT_EQ(leaves.size(), refLeaves.size());
            for (int k = 0; k < leaves.size(); ++k) {
                EXPECT_EQ(storedData(leaves[k]), storedData(refLeaves[k])) << row.text;
                // The dirty bit is masked out here and checked on its own below, for the commands
                // that work on leaves.
                EXPECT_EQ(leaves[k]->flags() & ~quint32(KEntity::CutPathDirty),
                          refLeaves[k]->flags() & ~quint32(KEntity::CutPathDirty))
                    << row.text;
                if (flatten)
                    EXPECT_TRUE(leaves[k]->testFlag(KEntity::CutPathDirty)) << row.text;
            }
            // Every setter really wrote something on these squares.
            const KEntityHandle before = flatten ? flattenEntity(old.at(i)).first() : old.at(i);
            // Without this check a setter that did nothing would pass, since copy and reference
            // would agree unchanged. Either kind of change will do, because the marker is a flag.
            EXPECT_TRUE(storedData(leaves.first()) != storedData(before)
                        || leaves.first()->flags() != before->flags())
                << row.text;
        }
        // Undo puts these same entities back, so they must not have picked up the new attributes.
        EXPECT_EQ(storedData(group), oldData[0]) << "the old entities stay as they were: " << row.text;
        EXPECT_EQ(storedData(single), oldData[1]);
        EXPECT_FALSE(single->testFlag(KEntity::Marker));
    }
}

// Two commands in a row, leads on and leads off, then two undos. Each undo has to bring back the
// very entities it replaced, not equal copies.
TEST(CutAttributeCommands, LeadsOnAGroupAndUndoBringsTheOldGroupBack)
{
    useLeadSettings();
    const KEntityHandle group(new KEntityGroup({KEntityHandle(square(0, 0, 10)), KEntityHandle(square(20, 0, 5))}));
    group->setFlag(KEntity::Selected);
    manager()->addEntity(group);
    KActionDispatch dispatch;

    dispatch.leadSelected(true);
    // value(0) gives a null handle on an empty list, so the assertion below can report it, where
    // first() would not be allowed.
    const KEntityHandle withLeads = lastCommand()->newList().value(0);
    ASSERT_TRUE(withLeads);
    ASSERT_EQ(withLeads->type(), KEntity::Group);
    for (const KEntityHandle &member : flattenEntity(withLeads)) {
        EXPECT_TRUE(member->hasUserValue("li"));
        EXPECT_TRUE(member->hasUserValue("lo"));
        EXPECT_EQ(member->cutPath().leadSegments().size(), 2);
    }

    // Works on what the first command left in the document, so the new group must still be
    // selected.
    dispatch.leadSelected(false);
    const KEntityHandle cleared = lastCommand()->newList().value(0);
    EXPECT_EQ(stack()->text(stack()->index() - 1), QStringLiteral("lead"));
    for (const KEntityHandle &member : flattenEntity(cleared)) {
        EXPECT_FALSE(member->hasUserValue("li"));
        EXPECT_FALSE(member->hasUserValue("lo"));
    }

    // The first undo returns to the group with leads, the second to the untouched original.
    dispatch.undo();
    EXPECT_EQ(documentSet(), QSet<KEntity *>{withLeads.data()});
    for (const KEntityHandle &member : flattenEntity(withLeads))
        EXPECT_TRUE(member->hasUserValue("li") && member->hasUserValue("lo"));
    dispatch.undo();
    EXPECT_EQ(documentSet(), QSet<KEntity *>{group.data()});
}

TEST(CutAttributeCommands, OverCutAndGapValues)
{
    KUserSetting::instance()->setOverCutValue(0.7);
    const KEntityHandle e = add(square(0, 0, 10), true);
    KActionDispatch dispatch;
    struct Case
    {
        bool isGap, isAdd;
        // Whether "oc" is present afterwards; value is read only if it is.
        bool stored;
        double value;
    };
    for (const Case &c : {Case{true, true, true, -0.7}, Case{false, true, true, 0.7}, Case{true, false, false, 0},
                          Case{false, false, false, 0}}) {
        // Plants an old value that must be overwritten or removed. It goes on the entity now in
        // the document, because from the second round on that is the copy made by the previous
        // command and no longer e.
        manager()->allEntities().first()->setUserValue("oc", 3.0);
        dispatch.overCutSelected(c.isGap, c.isAdd);
        const KEntityHandle copy = lastCommand()->newList().value(0);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->hasUserValue("oc"), c.stored) << c.isGap << c.isAdd;
        if (c.stored)
            EXPECT_DOUBLE_EQ(copy->userValue("oc").toDouble(), c.value);
    }
    Q_UNUSED(e);
}

// The circle is copied and the command pushed although no "rc" value is stored, so an undo step
// does not prove that an attribute changed.
TEST(CutAttributeCommands, RingCutOnACircleStoresNothingButPushes)
{
    const KEntityHandle circle = add(new KEntityCircle(0, 0, 5, 0, false), true);
    KActionDispatch dispatch;
    dispatch.ringCutSelected(true);
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("ringCut"));
    ASSERT_EQ(lastCommand()->newList().size(), 1);
    EXPECT_FALSE(lastCommand()->newList().first()->hasUserValue("rc"));
    EXPECT_EQ(lastCommand()->oldList(), QList<KEntityHandle>{circle});
}

// Of the four entities one qualifies; the others each miss one condition: open, not a polyline, or
// not selected.
TEST(CutAttributeCommands, StartPointCloseToRestartsOnlySelectedClosedPolylines)
{
    const KEntityHandle closed = add(square(0, 0, 100), true);
    const KEntityHandle open = add(new KEntityPolyline(V{{200, 0, 0}, {300, 0, 0}, {300, 100, 0}}), true);
    const KEntityHandle circle = add(new KEntityCircle(100, 100, 5, 0, false), true);
    const KEntityHandle unselected = add(square(0, 200, 100));
    KActionDispatch dispatch;

    // Five units from (100, 100), by 3 and 4, which makes that the nearest corner.
    dispatch.startPointCloseTo({97, 104});
    EXPECT_EQ(stack()->text(0), QStringLiteral("startPointCloseTo"));
    // Entities that do not qualify stay out of the command altogether, so the document keeps the
    // same objects for them.
    EXPECT_EQ(lastCommand()->oldList(), QList<KEntityHandle>{closed});
    ASSERT_EQ(lastCommand()->newList().size(), 1);
    const auto *restarted = dynamic_cast<const KEntityPolyline *>(lastCommand()->newList().first().data());
    ASSERT_TRUE(restarted);
    const V v = restarted->vertices();
    // Four corners plus the start repeated at the end, so first and last must both be the new
    // start.
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(QPointF(v.first().x, v.first().y), QPointF(100, 100));
    EXPECT_EQ(QPointF(v.last().x, v.last().y), QPointF(100, 100));
    // Shows the direction of travel: from (100, 100) the outline goes on to (0, 100), not back to
    // (100, 0).
    EXPECT_EQ(QPointF(v[1].x, v[1].y), QPointF(0, 100));
    EXPECT_TRUE(restarted->isClosed());
    const QSet<KEntity *> now = documentSet();
    EXPECT_TRUE(now.contains(open.data()) && now.contains(circle.data()) && now.contains(unselected.data()));
    EXPECT_FALSE(now.contains(closed.data()));
}

// --- corner edits at a picked vertex ---

class CornerPick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is the distance from the corner at which the edits place their new points, hence
        // (95, 0) and (100, 5) below.
        KUserSetting::instance()->setReleaseOrReverseAngle(5);
        // Left unselected: the corner edits find their polyline by the picked point.
        squareHandle = add(square(0, 0, 100));
    }

    // Drops the bulges. The cast is unchecked, so the handle must hold a polyline.
    static QList<QPointF> vertexPoints(const KEntityHandle &e)
    {
        QList<QPointF> out;
        for (const KPolylineVertex &v : static_cast<const KEntityPolyline *>(e.data())->vertices())
            out.append({v.x, v.y});
        return out;
    }

    // Keeps the original at hand after an edit has replaced it, for comparing points and for
    // checking undo.
    KEntityHandle squareHandle;
    KActionDispatch dispatch;
};

// Covers both sides of the pick limit: 11 units from the corner pushes nothing, 9 units does.
TEST_F(CornerPick, ReverseAngleRoundsThePickedCornerWithinTenUnits)
{
    dispatch.setReverseAngle({100 + 11, 0}); // 11 units from every vertex
    EXPECT_EQ(stack()->count(), 0);

    dispatch.setReverseAngle({100, -9});
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("setReverseAngle"));
    EXPECT_EQ(lastCommand()->oldList(), QList<KEntityHandle>{squareHandle});
    const KEntityHandle rounded = lastCommand()->newList().value(0);
    ASSERT_TRUE(rounded);
    const V v = static_cast<const KEntityPolyline *>(rounded.data())->vertices();
    int bulges = 0;
    for (const KPolylineVertex &p : v)
        bulges += std::fabs(p.bulge) > 1e-9;
    // One bulged vertex means that only the picked corner was rounded and the other three stayed
    // sharp.
    EXPECT_EQ(bulges, 1);
    const QList<QPointF> points = vertexPoints(rounded);
    EXPECT_FALSE(points.contains(QPointF(100, 0)));
    auto near = [&points](QPointF want) {
        for (const QPointF &p : points)
            if (std::hypot(p.x() - want.x(), p.y() - want.y()) < 1e-9)
                return true;
        return false;
    };
    // The arc starts and ends 5 units from the old corner, one point on each side that met there.
    EXPECT_TRUE(near({95, 0}));
    EXPECT_TRUE(near({100, 5}));
    EXPECT_TRUE(documentSet().contains(rounded.data()));
    dispatch.undo();
    EXPECT_EQ(documentSet(), QSet<KEntity *>{squareHandle.data()});
}

TEST_F(CornerPick, ReleaseAngleReplacesTheCornerByALoop)
{
    // About 8.5 units from (100, 0), so within reach of that corner.
    dispatch.setReleaseAngle({106, 6});
    ASSERT_EQ(stack()->count(), 1);
    EXPECT_EQ(stack()->text(0), QStringLiteral("setReleaseAngle"));
    const QList<QPointF> points = vertexPoints(lastCommand()->newList().value(0));
    const QList<QPointF> before = vertexPoints(squareHandle);
    EXPECT_GT(points.size(), before.size());
    EXPECT_FALSE(points.contains(QPointF(100, 0)));
    for (const QPointF &p : points) {
        // Every added vertex lies on the circle of radius 5 about the removed corner; the original
        // ones are passed over.
        if (!before.contains(p))
            EXPECT_NEAR(std::hypot(p.x() - 100, p.y()), 5, 1e-6) << p.x() << " " << p.y();
    }
    // The loop runs about the outside of the corner.
    bool outside = false;
    // A plain rounding would also put its points 5 units from the corner, at (95, 0) and (100, 5).
    // A point right of x = 100 or below y = 0 is what tells the loop from it.
    for (const QPointF &p : points)
        outside = outside || (p.x() > 100 + 1e-9 || p.y() < -1e-9);
    EXPECT_TRUE(outside);
}

// Every pick is close enough to a vertex, so a missing command is due to the kind of vertex and
// not to distance.
TEST_F(CornerPick, EndVerticesAndGroupMembersAreNotEdited)
{
    add(new KEntityPolyline(V{{300, 0, 0}, {400, 0, 0}, {400, 100, 0}}));
    const KEntityHandle member(square(600, 0, 100));
    add(new KEntityGroup({member}));

    // 2 units from the open polyline's start, about 3.6 from its end, and 2 from the corner (700,
    // 0) of the square inside the group.
    for (const QPointF &p : {QPointF(300, -2), QPointF(402, 103), QPointF(700, -2)}) {
        dispatch.setReverseAngle(p);
        dispatch.setReleaseAngle(p);
    }
    EXPECT_EQ(stack()->count(), 0);
    // The open polyline's inner vertex is a corner like any other.
    dispatch.setReverseAngle({402, -2});
    // The pick is about 2.8 units from (400, 0). The count is exactly one because the six calls
    // before it pushed nothing.
    EXPECT_EQ(stack()->count(), 1);
}
