// The drawing and grouping commands of the dispatcher: the entity each
// drawing operation builds from the main view's points, where it lands
// (selection, layer, order number, undo text), lists shorter than their
// layout, and grouping and point conversion of the selection.

#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityEllipse.h"
#include "entities/KEntityGroup.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPoint.h"
#include "entities/KEntityPolyline.h"

#include "tests/editor/EditorCommandFixture.h"
#include "tests/support/VarnokTest.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace EditorFixture;

namespace {

// One dispatcher with two spies on the shared drawing view, so a test can draw several times in a
// row. The spies start with the object and keep collecting over all its draws; a test that counts
// signals of a single draw has to clear them first.
struct Drawing
{
    KActionDispatch dispatch;
    QSignalSpy info{KDrawingView::instance(), &KDrawingView::notifyDrawInfo};
    QSignalSpy update{KDrawingView::instance(), &KDrawingView::notifyUpdate};

    // The entity the operation pushed, or null when the stack did not grow.
    KEntityHandle draw(const char *operation, const QList<QPointF> &pts)
    {
        // The operation is set on every call because a finished draw puts it back to "select".
        // Without this the second row of a table would draw nothing.
        dispatch.setCurrentOperation(QString::fromLatin1(operation));
        // Growth of the stack is the sign that something was pushed. QUndoStack::count() includes
        // undone commands and a push discards those, so after one undo a successful draw leaves
        // the count as it was and reads as null here. Draw first and undo afterwards.
        const int before = stack()->count();
        dispatch.drawEntity(pts);
        if (stack()->count() == before)
            return {};
        const KModifyEntityCommand *command = lastCommand();
        EXPECT_EQ(command->text(), QString::fromLatin1(operation));
        // A drawing command only adds, so it has no entities to take out again.
        EXPECT_TRUE(command->oldList().isEmpty());
        // Any number of new entities other than one comes back as a null handle, which the
        // caller's ASSERT_TRUE then reports.
        return command->newList().size() == 1 ? command->newList().first() : KEntityHandle();
    }

    // Gives an empty string when no message came, so a missing message fails the comparison
    // instead of reading past the end of the spy.
    QString lastInfo() const { return info.isEmpty() ? QString() : info.last().at(0).toString(); }

    // Checks both signs of a finished step: the operation is back at "select" and the latest
    // message says so. The message may stem from an earlier draw unless info was cleared in
    // between.
    void expectFinished(const char *what) const
    {
        EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select")) << what;
        EXPECT_EQ(lastInfo(), QStringLiteral("完成")) << what;
    }
};

// The ASSERTs leave this helper only, and the calling test goes on after a failure. The size check
// must come before the loop, which indexes both lists by the length of the first.
void expectParams(const KEntityHandle &e, const QList<double> &expected, const char *what)
{
    ASSERT_TRUE(e) << what;
    const QList<double> got = e->params();
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (int i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " parameter " << i;
}

} // namespace

// The points are centre, direction and a point on the circle. An x of 0 in the second point draws
// counter-clockwise, an x of 1 clockwise. The third gives the radius alone: (10, 0) lies at angle
// 0, yet the start angle is pi / 4.
TEST(DrawEntity, CircleIsSelectedOnLayerOneNumberedLastAndFinishesTheStep)
{
    Drawing d;
    // Two entities are there beforehand so that the order number means something: the first circle
    // has to become 3 and the second 4.
    add(new KEntityLine(50, 50, 60, 50), false);
    add(new KEntityLine(50, 60, 60, 60), false);

    const KEntityHandle circle = d.draw("drawCircle", {{0, 0}, {0, 0}, {10, 0}});
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->type(), KEntity::Circle);
    const auto *c = static_cast<const KEntityCircle *>(circle.data());
    EXPECT_EQ(c->centre(), QPointF(0, 0));
    EXPECT_EQ(c->radius(), 10.0);
    EXPECT_EQ(c->startAngle(), 0.7853981633974483);
    EXPECT_FALSE(c->clockwiseDirection());
    EXPECT_TRUE(circle->isSelected());
    EXPECT_EQ(circle->layer(), 1);
    EXPECT_EQ(circle->order(), 3);
    EXPECT_TRUE(manager()->allEntities().contains(circle));
    d.expectFinished("circle");

    const KEntityHandle clockwise = d.draw("drawCircle", {{0, 0}, {1, 0}, {0, 3}});
    ASSERT_TRUE(clockwise);
    EXPECT_TRUE(static_cast<const KEntityCircle *>(clockwise.data())->clockwiseDirection());
    EXPECT_EQ(clockwise->order(), 4);

    // The undos take the newest circle first. The single redo then brings back the first circle
    // while the clockwise one stays undone, which leaves two lines and one circle, 3 in all.
    d.dispatch.undo();
    EXPECT_FALSE(manager()->allEntities().contains(clockwise));
    d.dispatch.undo();
    EXPECT_FALSE(manager()->allEntities().contains(circle));
    d.dispatch.redo();
    EXPECT_TRUE(manager()->allEntities().contains(circle));
    EXPECT_EQ(manager()->topLevelCount(), 3);
}

// Runs one table through a single Drawing. The entities pile up in the document from row to row,
// which does not matter here because a row looks only at the entity it has just pushed.
TEST(DrawEntity, GeometryOfEachOperation)
{
    Drawing d;
    const double pi = M_PI;
    struct Row
    {
        const char *operation;
        // For circles, arcs and ellipses the second point is the direction switch in its x, not a
        // position. Lines have the same slot but ignore it: (7, 7) leaves no trace in the result.
        QList<QPointF> pts;
        int type;
        // Arcs list centre, radius, start and end angle; ellipses centre, axis end, axis ratio and
        // the two angles; polylines repeat x, y and bulge for each vertex.
        QList<double> params;
    };
    // The angles carry the direction: from (10, 0) to (0, 10) an arc ends at pi / 2
    // counter-clockwise but at -3 pi / 2 clockwise. The ellipse ratio is 5 / 20 = 0.25. In a
    // runway the bulge 1 sits on the vertex where a round end begins, and it turns to -1 when the
    // corners are given from top to bottom, so that the ends still curve outwards.
    const QList<Row> rows{
        {"drawLine", {{1, 2}, {7, 7}, {3, 4}}, KEntity::Line, {1, 2, 3, 4}},
        {"drawArc", {{0, 0}, {0, 0}, {10, 0}, {0, 10}}, KEntity::Arc, {0, 0, 10, 0, pi / 2}},
        {"drawArc", {{0, 0}, {1, 0}, {10, 0}, {0, 10}}, KEntity::Arc, {0, 0, 10, 0, -3 * pi / 2}},
        // A start past the end counter-clockwise goes round once more.
        {"drawArc", {{0, 0}, {0, 0}, {0, 10}, {10, 0}}, KEntity::Arc, {0, 0, 10, pi / 2, 2 * pi}},
        {"drawArc", {{0, 0}, {1, 0}, {0, 10}, {10, 0}}, KEntity::Arc, {0, 0, 10, pi / 2, 0}},
        // The end point gives only the direction; the radius is the start's.
        {"drawArc", {{1, 1}, {0, 0}, {1, 4}, {-99, 1}}, KEntity::Arc, {1, 1, 3, pi / 2, pi}},
        {"drawArc", {{0, 0}, {0, 0}, {10, 0}, {20, 0}}, KEntity::Arc, {0, 0, 10, 0, 0}},
        {"drawArc", {{0, 0}, {1, 0}, {10, 0}, {20, 0}}, KEntity::Arc, {0, 0, 10, 0, 0}},
        {"drawEllipse", {{0, 0}, {0, 0}, {20, 0}, {0, 5}}, KEntity::Ellipse, {0, 0, 20, 0, 0.25, 0, 2 * pi}},
        {"drawEllipse", {{0, 0}, {1, 0}, {20, 0}, {0, 5}}, KEntity::Ellipse, {0, 0, 20, 0, 0.25, 0, -2 * pi}},
        {"drawPoint", {{5, -6}}, KEntity::Point, {5, -6}},
        {"drawRect", {{1, 2}, {0, 0}, {4, 8}}, KEntity::Polyline, {1, 2, 0, 4, 2, 0, 4, 8, 0, 1, 8, 0, 1, 2, 0}},
        {"drawRunway", {{0, 0}, {0, 0}, {20, 10}}, KEntity::Polyline,
         {0, 0, 0, 20, 0, 1, 20, 10, 0, 0, 10, 1, 0, 0, 0}},
        {"drawRunway", {{0, 10}, {0, 0}, {20, 0}}, KEntity::Polyline,
         {0, 10, 0, 20, 10, -1, 20, 0, 0, 0, 0, -1, 0, 10, 0}},
        // Size 0 stays as it was drawn.
        {"drawCircle", {{2, 2}, {0, 0}, {2, 2}}, KEntity::Circle, {2, 2, 0, pi / 4, pi / 4 + 2 * pi}},
        {"drawRect", {{1, 1}, {0, 0}, {1, 5}}, KEntity::Polyline, {1, 1, 0, 1, 1, 0, 1, 5, 0, 1, 5, 0, 1, 1, 0}},
    };
    for (const Row &row : rows) {
        const KEntityHandle e = d.draw(row.operation, row.pts);
        ASSERT_TRUE(e) << row.operation;
        EXPECT_EQ(e->type(), row.type) << row.operation;
        expectParams(e, row.params, row.operation);
        d.expectFinished(row.operation);
    }
}

// The corners span 20 by 10. The round ends have half the height as radius, 5, and lie outside the
// corners, so x runs from -5 to 25 while y stays within 0 to 10. The three point lists give the
// same box from different corners, which a wrong bulge sign would break.
TEST(DrawEntity, RunwayIsAnObroundThirtyWide)
{
    Drawing d;
    for (const QList<QPointF> &pts : {QList<QPointF>{{0, 0}, {0, 0}, {20, 10}}, QList<QPointF>{{20, 0}, {0, 0}, {0, 10}},
                                      QList<QPointF>{{20, 10}, {0, 0}, {0, 0}}}) {
        const KEntityHandle runway = d.draw("drawRunway", pts);
        ASSERT_TRUE(runway);
        EXPECT_TRUE(runway->isClosed());
        EXPECT_NEAR(runway->minX(), -5, 1e-9);
        EXPECT_NEAR(runway->maxX(), 25, 1e-9);
        EXPECT_NEAR(runway->minY(), 0, 1e-9);
        EXPECT_NEAR(runway->maxY(), 10, 1e-9);
    }
}

// The list is read in pairs of bulge (in x) and vertex. Eight points make four pairs; the last,
// with (55, 55), is the one still following the mouse and is dropped, so three vertices remain and
// (10, 0) has bulge 1.
TEST(DrawEntity, PolylineDropsTheRubberBandPair)
{
    Drawing d;
    const KEntityHandle poly =
        d.draw("drawPolyline", {{0, 0}, {0, 0}, {1, 0}, {10, 0}, {0, 0}, {10, 10}, {0, 0}, {55, 55}});
    expectParams(poly, {0, 0, 0, 10, 0, 1, 10, 10, 0}, "polyline");
    d.expectFinished("polyline");

    // An odd point at the end is no pair: the pairs before it are read the same way.
    const KEntityHandle odd = d.draw("drawPolyline", {{0.5, 0}, {0, 0}, {0, 0}, {3, 0}, {9, 9}});
    // Five points give two vertices, (0, 0) with bulge 0.5 and (3, 0). The lone (9, 9) is left
    // out, and no full pair is dropped besides it.
    expectParams(odd, {0, 0, 0.5, 3, 0, 0}, "odd count");
}

// Up to four points hold at most one vertex once the moving pair is gone, too few for a polyline.
// Unlike the other operations this one then stays active, so the operator can go on clicking; the
// view is updated once and no message appears.
TEST(DrawEntity, OneClickPolylineKeepsTheStep)
{
    Drawing d;
    for (int n = 0; n <= 4; ++n) {
        const QList<QPointF> pts = QList<QPointF>{{0, 0}, {1, 1}, {0, 0}, {2, 2}}.mid(0, n);
        // Cleared for each length, since the counts below are meant for one draw.
        d.info.clear();
        d.update.clear();
        EXPECT_FALSE(d.draw("drawPolyline", pts)) << n;
        EXPECT_EQ(d.dispatch.currentOperation(), QStringLiteral("drawPolyline")) << n;
        EXPECT_EQ(d.update.count(), 1) << n;
        EXPECT_TRUE(d.info.isEmpty()) << n;
    }
    EXPECT_EQ(stack()->count(), 0);
}

// The layer list has 17 entries, 0 to 16. The local copy gathers the changes, and the dispatcher
// learns of them only through setLayerVisibleList.
TEST(DrawEntity, LandsOnTheFirstShownLayer)
{
    Drawing d;
    QList<bool> visible = d.dispatch.layerVisible();
    ASSERT_EQ(visible.size(), 17);
    // Entry 0 is hidden together with layer 1, so the result 2 comes from the search going upwards
    // past both.
    visible[0] = false;
    visible[1] = false;
    d.dispatch.setLayerVisibleList(visible);
    EXPECT_EQ(d.draw("drawPoint", {{1, 1}})->layer(), 2);

    visible[2] = false;
    visible[3] = false;
    d.dispatch.setLayerVisibleList(visible);
    EXPECT_EQ(d.draw("drawPoint", {{1, 1}})->layer(), 4);

    for (int i = 1; i <= 16; ++i)
        visible[i] = false;
    // Entry 0 alone is shown and still is not chosen: with layers 1 to 16 hidden the point goes to
    // layer 1, although that layer is hidden too.
    visible[0] = true;
    d.dispatch.setLayerVisibleList(visible);
    EXPECT_EQ(d.draw("drawPoint", {{1, 1}})->layer(), 1) << "the default layer";
}

// The main view's "确定" hands over whatever was collected so far.
TEST(DrawEntity, ListsShorterThanTheLayoutBuildNothingButFinishTheStep)
{
    // In contrast to the polyline, these operations go back to "select" even when they build
    // nothing.
    Drawing d;
    struct Row
    {
        const char *operation;
        QList<QPointF> pts;
    };
    // The first seven rows lack points. The ellipse rows after them have all four but no finite
    // ratio: 5 / 0, then 0 / 0, then 5 / 1e-320, which is beyond the range of a double although
    // the divisor is not zero. The last row shows that an unknown operation ends the same way.
    const QList<Row> rows{
        {"drawLine", {{0, 0}, {0, 0}}},
        {"drawCircle", {{0, 0}, {0, 0}}},
        {"drawArc", {{0, 0}, {0, 0}, {10, 0}}},
        {"drawEllipse", {{0, 0}, {0, 0}, {10, 0}}},
        {"drawPoint", {}},
        {"drawRect", {{0, 0}}},
        {"drawRunway", {}},
        // A centre on its x-axis point has no axis ratio.
        {"drawEllipse", {{3, 3}, {0, 0}, {3, 3}, {3, 8}}},
        {"drawEllipse", {{3, 3}, {0, 0}, {3, 3}, {3, 3}}},
        {"drawEllipse", {{0, 0}, {0, 0}, {1e-320, 0}, {5, 0}}},
        {"drawSomethingElse", {{0, 0}, {0, 0}, {1, 1}, {2, 2}}},
    };
    for (const Row &row : rows) {
        // Makes sure that the message checked below belongs to this row.
        d.info.clear();
        EXPECT_FALSE(d.draw(row.operation, row.pts)) << row.operation << " " << row.pts.size();
        d.expectFinished(row.operation);
    }
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(manager()->topLevelCount(), 0);
}

// Covers the lower limit of two selected entities, the flattening of nested groups, the order of
// the leaves and the undo.
TEST(GroupSelected, GroupsTheLeavesOfTwoOrMoreSelectedEntities)
{
    KActionDispatch dispatch;
    const KEntityHandle a = add(new KEntityLine(0, 0, 1, 0), false);
    const KEntityHandle b = add(new KEntityLine(0, 1, 1, 1), false);
    const KEntityHandle group = add(new KEntityGroup({a, b}));
    // add() put both lines into the document on their own. They have to leave it again, or they
    // would exist twice, once at top level and once inside the group.
    manager()->eraseEntity(a);
    manager()->eraseEntity(b);
    const KEntityHandle line = add(new KEntityLine(5, 5, 6, 6));

    // Flags set directly on an entity bypass the undo stack, so its count stays a clean measure of
    // what the dispatcher pushed.
    line->setFlag(KEntity::Selected, false);
    dispatch.groupSelected();
    EXPECT_EQ(stack()->count(), 0) << "one selected entity";

    line->setFlag(KEntity::Selected, true);
    const KEntityHandle empty = add(new KEntityGroup({}));
    // The processing order decides the order of the leaves.
    line->setOrder(1);
    // The order numbers run against the order of adding, which was group, line, empty. A result in
    // adding order would therefore fail below.
    empty->setOrder(2);
    group->setOrder(3);
    dispatch.groupSelected();
    ASSERT_EQ(stack()->count(), 1);
    const KModifyEntityCommand *command = lastCommand();
    EXPECT_EQ(command->text(), QStringLiteral("groupSelected"));
    // The empty group is replaced along with the others although it has no leaf to give.
    EXPECT_EQ(command->oldList(), (QList<KEntityHandle>{line, empty, group}));
    ASSERT_EQ(command->newList().size(), 1);
    const KEntityHandle made = command->newList().first();
    ASSERT_EQ(made->type(), KEntity::Group);
    // The old group is not nested in the new one: its members a and b move up beside the line, in
    // their former order.
    EXPECT_EQ(static_cast<const KEntityGroup *>(made.data())->members(), (QList<KEntityHandle>{line, a, b}));
    EXPECT_EQ(manager()->allEntities(), QList<KEntityHandle>{made});

    dispatch.undo();
    EXPECT_EQ(manager()->topLevelCount(), 3);
    EXPECT_TRUE(manager()->allEntities().contains(group));
}

// Two entities are selected, which satisfies the lower limit, but they hold no leaves. No empty
// group may take their place.
TEST(GroupSelected, NothingToGroupPushesNothing)
{
    KActionDispatch dispatch;
    add(new KEntityGroup({}));
    add(new KEntityGroup({}));
    dispatch.groupSelected();
    EXPECT_EQ(stack()->count(), 0);
    EXPECT_EQ(manager()->topLevelCount(), 2);
}

// Each selected entity is swapped for a point at the centre of its bounding box, which takes over
// layer, order, selection and the negative flag.
TEST(Convert2PointSelected, PointsAtTheBoxCentresKeepTheAttributes)
{
    KActionDispatch dispatch;
    dispatch.convert2PointSelected();
    EXPECT_EQ(stack()->count(), 0) << "empty selection";

    // Layer 4, the negative flag and order 7 differ from what the line has, so a point with
    // default attributes would be noticed.
    const KEntityHandle circle = add(new KEntityCircle(3, 4, 5, 0, false), true, 4);
    circle->setFlag(KEntity::Negative, true);
    circle->setOrder(7);
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 2));
    const KEntityHandle idle = add(new KEntityLine(0, 0, 1, 1), false);
    dispatch.convert2PointSelected();
    ASSERT_EQ(stack()->count(), 1);
    const KModifyEntityCommand *command = lastCommand();
    EXPECT_EQ(command->text(), QStringLiteral("convert2Point"));
    ASSERT_EQ(command->oldList().size(), 2);
    ASSERT_EQ(command->newList().size(), 2);
    // Old and new lists belong together by index: the point at i replaces the entity at i.
    for (int i = 0; i < 2; ++i) {
        const KEntityHandle &from = command->oldList().at(i);
        const KEntityHandle &point = command->newList().at(i);
        ASSERT_EQ(point->type(), KEntity::Point);
        EXPECT_EQ(point->layer(), from->layer());
        EXPECT_TRUE(point->isSelected());
        EXPECT_EQ(point->testFlag(KEntity::Negative), from->testFlag(KEntity::Negative));
        EXPECT_EQ(point->order(), from->order());
        // The expected centre is picked by handle, so the test holds for either order of the
        // lists. The line from (0, 0) to (10, 2) has its centre at (5, 1).
        const QList<double> expected = from == circle ? QList<double>{3, 4} : QList<double>{5, 1};
        expectParams(point, expected, "point");
    }
    EXPECT_TRUE(manager()->allEntities().contains(idle));
    EXPECT_FALSE(manager()->allEntities().contains(circle));
}

// The main view hands its points over as a script array of Qt.point values.
TEST(DrawEntity, MainViewCallsItWithAScriptArray)
{
    KActionDispatch dispatch;
    QQmlEngine engine;
    // The context property does not hand over ownership. The dispatcher is declared before the
    // engine and so outlives it.
    engine.rootContext()->setContextProperty(QStringLiteral("actionDispatch"), &dispatch);
    QQmlComponent component(&engine);
    component.setData("import QtQuick 2.15\n"
                      "Item {\n"
                      "  property var pts: [Qt.point(1, 1), Qt.point(1, 0), Qt.point(1, 4)]\n"
                      "  function confirm() { actionDispatch.currentOperation = 'drawCircle';\n"
                      "                       actionDispatch.drawEntity(pts) }\n"
                      "}\n",
                      QUrl());
    // The caller owns what create() returns. Being declared last, the root object goes before its
    // component and engine.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // This call makes the QML engine turn a script array into the point list of drawEntity, which
    // the C++ calls above do not exercise.
    QMetaObject::invokeMethod(root.get(), "confirm");
    ASSERT_EQ(stack()->count(), 1);
    const KEntityHandle circle = lastCommand()->newList().value(0);
    ASSERT_TRUE(circle);
    // The centre is (1, 1), the x of 1 in the second point means clockwise, and (1, 4) is 3 away.
    // The end angle is therefore one full turn below the start.
    expectParams(circle, {1, 1, 3, M_PI / 4, M_PI / 4 - 2 * M_PI}, "clockwise circle from QML");
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
}
