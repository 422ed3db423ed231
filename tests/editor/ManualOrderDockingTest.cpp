// The dispatcher's whole-drawing slots: a manual-order run, moving the
// drawing with the relative zero and docking it, and the edge-finding
// angles, origins and construction lines. None of them pushes an undo step.

#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/EntityFlatten.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "motion/KMotionManager.h"
#include "settings/KUserSetting.h"

#include "tests/editor/EditorCommandFixture.h"
#include "tests/editor/ManualOrderFixture.h"
#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <cmath>
#include <gtest/gtest.h>

using namespace EditorFixture;

namespace {

KUserSetting *user()
{
    return KUserSetting::instance();
}

} // namespace

// The manual-order run is already under way when a test of this fixture begins, so the state can
// be read at once.
TEST_F(ManualOrder, StartMarksEveryEntityWaiting)
{
    KDrawingView *view = KDrawingView::instance();
    EXPECT_TRUE(view->orderVisible());
    EXPECT_TRUE(view->jumplineVisible());
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("setEntityOrder"));
    EXPECT_EQ(lastInfo(), QStringLiteral("手动设置序号：第一个序号为1"));
    EXPECT_EQ(user()->manualOrderIndex(), 1);
    for (const KEntityHandle &c : circles) {
        EXPECT_TRUE(c->testFlag(KEntity::ManualOrderPending));
        EXPECT_FALSE(c->isSelected());
        EXPECT_EQ(KEntity::drawColor(*c), QColor(Qt::white));
    }

    // Takes the waiting flag off every entity. The operation stays as it is, so a caller that
    // wants to leave the mode has to change it separately.
    dispatch.setAllEntityUnManualSort(false);
    for (const KEntityHandle &c : circles)
        EXPECT_FALSE(c->testFlag(KEntity::ManualOrderPending));
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("setEntityOrder")) << "ending leaves the operation";
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(ManualOrder, ClicksTakeTheNextNumbersAndShiftTheOthers)
{
    // click() counts the circles from 1, while circles and orders() are indexed from 0, so
    // click(4) is about circles[3].
    click(4);
    // Circle 4 goes from number 4 to 1, and the circles that had 1 to 3 move up by one.
    EXPECT_EQ(orders(), (QList<int>{2, 3, 4, 1, 5}));
    EXPECT_EQ(lastInfo(), QStringLiteral("设置该图形序号为1，下一个图形序号为2"));
    EXPECT_FALSE(circles[3]->testFlag(KEntity::ManualOrderPending));
    EXPECT_TRUE(circles[0]->testFlag(KEntity::ManualOrderPending));
    click(1);
    // Circle 1 already has number 2, the next one to give, so no number changes; the step still
    // counts and the next number becomes 3.
    EXPECT_EQ(orders(), (QList<int>{2, 3, 4, 1, 5}));
    EXPECT_EQ(lastInfo(), QStringLiteral("设置该图形序号为2，下一个图形序号为3"));
    click(5);
    // Circle 5 goes from 5 to 3. The circles that had 3 and 4 become 4 and 5, while the numbers
    // below 3, already given, stay.
    EXPECT_EQ(orders(), (QList<int>{2, 4, 5, 1, 3}));
    EXPECT_EQ(lastInfo(), QStringLiteral("设置该图形序号为3，下一个图形序号为4"));
    EXPECT_EQ(user()->manualOrderIndex(), 4);
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("setEntityOrder"));

    click(2);
    EXPECT_EQ(lastInfo(), QStringLiteral("设置该图形序号为4，下一个图形序号为5"));
    click(3);
    EXPECT_EQ(orders(), (QList<int>{2, 4, 5, 1, 3}));
    EXPECT_EQ(lastInfo(), QStringLiteral("设置该图形序号为5，序号全部设置完毕 "));
    // Giving the last number ends the mode by itself and sets the next number back to 1 for
    // another run.
    EXPECT_EQ(dispatch.currentOperation(), QStringLiteral("select"));
    EXPECT_EQ(user()->manualOrderIndex(), 1);
    EXPECT_TRUE(circles[2]->testFlag(KEntity::ManualOrderPending)) << "the last keeps waiting until the run ends";
    EXPECT_FALSE(circles[1]->testFlag(KEntity::ManualOrderPending));
    EXPECT_EQ(stack()->count(), 0);
}

TEST_F(ManualOrder, ClickingTheFirstAgainSwapsItWithTheSecond)
{
    click(4);
    click(4);
    EXPECT_EQ(circles[3]->order(), 2);
    EXPECT_EQ(circles[0]->order(), 1);
    // After the first click the orders are 2, 3, 4, 1, 5. The second click gives circle 4 the
    // number 2, and circle 1, which had it, falls back to 1 to close the gap.
    EXPECT_EQ(orders(), (QList<int>{1, 3, 4, 2, 5}));
}

TEST_F(ManualOrder, AnIndexBeyondTheDrawingRestartsAtOne)
{
    click(1);
    click(2);
    click(3);
    // The next number is 4 by now. Erasing two circles leaves three entities, so that number no
    // longer exists in the drawing.
    manager()->eraseEntity(circles[3]);
    manager()->eraseEntity(circles[4]);
    click(1);
    // This click gives no number; it only reports the problem and sets the next number to 1. The
    // click after it is the first to count again.
    EXPECT_EQ(lastInfo(), QStringLiteral("序号设置异常"));
    EXPECT_EQ(user()->manualOrderIndex(), 1);
    EXPECT_EQ(circles[0]->order(), 1);

    click(3);
    EXPECT_EQ(circles[2]->order(), 1) << "numbering starts again";
}

TEST_F(ManualOrder, ClicksAwayFromEveryEntityAreIgnored)
{
    // Drops the texts from the start of the run, so an empty list below means that the clicks
    // reported nothing.
    info.clear();
    // 0.1 from the circle's outline, and inside the circle far from it.
    for (const QPointF &p : {QPointF(35.1, 0), QPointF(30, 0), QPointF(1000, 1000), QPointF(NAN, 0)})
        dispatch.manualSetEntityOrder(p);
    EXPECT_EQ(orders(), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_EQ(user()->manualOrderIndex(), 1);

    // The outline crosses the axis at x = 35. A distance of 0.09 is accepted, while 0.1 was
    // refused above, so the reach ends between the two.
    dispatch.manualSetEntityOrder(QPointF(35.09, 0));
    EXPECT_EQ(circles[1]->order(), 1) << "just within reach";
}

namespace {

// Reads the file from disk and not the settings in memory, so it shows what was really saved. A
// file that can't be opened gives an empty object, whose values read as 0.
QJsonObject savedUserSetting()
{
    QFile file(KActionDispatch::setupFileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("userSetting")).toObject();
}

} // namespace

TEST(Docking, RelativeZeroMovesTheDrawingAndIsStoredForTheCoordinateSystem)
{
    KActionDispatch dispatch;
    const KEntityHandle line = add(new KEntityLine(0, 0, 10, 0));
    QSignalSpy zerosX(user(), &KUserSetting::relativeZerosXChanged);
    // The coordinate system number is the index into both lists of zeros, so the values are
    // expected at index 1.
    user()->setCsType(1);

    dispatch.setRelativeZero(QPointF(5, 2));
    // The drawing moves by the difference between the new and the old zero: from (0, 0) to (5, 2),
    // so both ends of the line shift by (5, 2).
    EXPECT_EQ(manager()->allEntities().first()->params(), (QList<double>{5, 2, 15, 2}));
    EXPECT_EQ(user()->currentRelativeZero(), QPointF(5, 2));
    EXPECT_EQ(user()->relativeZerosX().at(1), 5.0);
    EXPECT_EQ(user()->relativeZerosY().at(1), 2.0);
    EXPECT_EQ(zerosX.count(), 1);
    const QJsonObject saved = savedUserSetting();
    EXPECT_EQ(saved.value("relativeZerosX").toArray().at(1).toDouble(), 5.0);
    EXPECT_EQ(saved.value("relativeZerosY").toArray().at(1).toDouble(), 2.0);

    dispatch.setRelativeZero(QPointF(5, 2));
    EXPECT_EQ(manager()->allEntities().first()->params(), (QList<double>{5, 2, 15, 2})) << "no second move";
    EXPECT_EQ(zerosX.count(), 1) << "an unchanged entry is not announced";

    // Index 0 and indexes past the lists store and save nothing.
    for (int cs : {0, 11, -1}) {
        // Removed in each round, so a file found afterwards could only come from this round's
        // call.
        QFile::remove(KActionDispatch::setupFileName());
        user()->setCsType(cs);
        dispatch.setRelativeZero(QPointF(cs, 9));
        EXPECT_EQ(user()->currentRelativeZero(), QPointF(cs, 9)) << cs;
        EXPECT_FALSE(QFile::exists(KActionDispatch::setupFileName())) << cs;
    }
    EXPECT_EQ(user()->relativeZerosX(), (QList<double>{0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The drawing still follows the zero in all three rounds. From (5, 2) the zero goes to (0, 9),
    // (11, 9) and (-1, 9), so the line's start goes to the same points and its end stays 10 to the
    // right.
    EXPECT_EQ(manager()->allEntities().first()->params(), (QList<double>{-1, 9, 9, 9}));
    EXPECT_EQ(stack()->count(), 0);
}

TEST(Docking, ALostSetupSaveIsShown)
{
    KActionDispatch dispatch;
    // A directory is put where the setup file belongs, so writing the file must fail. The file has
    // to go first, because mkpath() can't create a directory over it.
    QFile::remove(KActionDispatch::setupFileName());
    ASSERT_TRUE(QDir().mkpath(KActionDispatch::setupFileName()));
    QSignalSpy warnings(KDrawingView::instance(), &KDrawingView::notifyWarning);
    user()->setCsType(2);
    dispatch.setRelativeZero(QPointF(1, 1));
    // The value is kept in memory although it could not be saved.
    EXPECT_EQ(user()->relativeZerosX().at(2), 1.0);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings.first().at(0).toString().startsWith(QStringLiteral("保存文件")));
}

TEST(Docking, RelativeDockingPutsTheReferencePointUnderTheHead)
{
    KActionDispatch dispatch;
    // This line alone sets the bounding box, 20 by 10; the circle lies inside it.
    add(new KEntityLine(0, 0, 20, 10));
    add(new KEntityCircle(2, 2, 1, 0, false));
    user()->setCurrentRelativeZero(QPointF(7, 3));
    KMotionManager::instance()->setCurrentX(100);
    KMotionManager::instance()->setCurrentY(50);

    // Number 5 is the centre. It moves from (10, 5) to the head at (100, 50), so the drawing
    // shifts by (90, 45), whatever the relative zero was before.
    dispatch.setRelativeDocked(5);
    QRectF box = entitiesBoundingRect(manager()->allEntities());
    EXPECT_NEAR(box.center().x(), 100, 1e-9);
    EXPECT_NEAR(box.center().y(), 50, 1e-9);
    EXPECT_EQ(user()->currentRelativeZero(), QPointF(100, 50));
    EXPECT_EQ(user()->dockedType(), 5);

    // Fractions of the box's width and height (y upwards) per reference number.
    const struct
    {
        int type;
        double fx, fy;
    } grid[] = {{1, 0, 1}, {2, 0.5, 1}, {3, 1, 1}, {4, 0, 0.5}, {5, 0.5, 0.5},
                {6, 1, 0.5}, {7, 0, 0}, {8, 0.5, 0}, {9, 1, 0}};
    // Each round starts where the one before left the drawing, so the result must depend on the
    // reference point and the head alone.
    for (const auto &g : grid) {
        dispatch.setRelativeDocked(g.type);
        box = entitiesBoundingRect(manager()->allEntities());
        EXPECT_NEAR(box.left() + g.fx * box.width(), 100, 1e-9) << g.type;
        // With y upwards, QRectF::top() is the smallest y. For number 1 the fraction is 1, so
        // top() plus the height, the upper edge, has to be at 50.
        EXPECT_NEAR(box.top() + g.fy * box.height(), 50, 1e-9) << g.type;
        EXPECT_EQ(user()->dockedType(), g.type);
    }
    // Any other number docks the world origin.
    const QRectF before = entitiesBoundingRect(manager()->allEntities());
    // The origin (0, 0) goes under the head, so the shift is exactly (100, 50) and does not depend
    // on the box.
    dispatch.setRelativeDocked(0);
    box = entitiesBoundingRect(manager()->allEntities());
    EXPECT_NEAR(box.left(), before.left() + 100, 1e-9);
    EXPECT_NEAR(box.top(), before.top() + 50, 1e-9);
    EXPECT_EQ(user()->dockedType(), 0);
    EXPECT_EQ(stack()->count(), 0);
}

TEST(Docking, AbsoluteDockingPutsThePointOnTheRelativeZero)
{
    KActionDispatch dispatch;
    add(new KEntityLine(0, 0, 10, 0));
    // Leaves one step on the stack, so the empty stack at the end shows a real clearing.
    dispatch.push(new KModifyEntityCommand({}, {KEntityHandle(new KEntityLine(1, 1, 2, 2))}, "x"));
    user()->setCurrentRelativeZero(QPointF(7, 3));
    user()->setDockedType(6);

    dispatch.setAbsoluteDocked(QPointF(2, 1));
    // The given point (2, 1) has to land on the zero (7, 3), so everything shifts by (5, 2). The
    // zero itself stays, unlike in relative docking, which moves it to the head.
    EXPECT_EQ(manager()->sortedEntities().first()->params(), (QList<double>{5, 2, 15, 2}));
    EXPECT_EQ(user()->dockedType(), 1);
    EXPECT_EQ(user()->currentRelativeZero(), QPointF(7, 3));
    EXPECT_EQ(stack()->count(), 0) << "moving the drawing clears the undo stack";
}

TEST(EdgeFinding, TwoPointAngleByFindEdgeType)
{
    KActionDispatch dispatch;
    user()->setFindEdgeAxisX_pt1(QPointF(0, 0));
    user()->setFindEdgeAxisX_pt2(QPointF(10, 10));
    const struct
    {
        int type;
        // The edge from (0, 0) to (10, 10) rises at 45 degrees. Types 0, 1 and 4 give that angle
        // less a full turn, -315; types 2 and 3 add a quarter turn first: 135 - 360 = -225. The
        // setting stores radians.
        double degrees;
    } rows[] = {{0, -315}, {1, -315}, {2, -225}, {3, -225}, {4, -315}};
    for (const auto &row : rows) {
        user()->setManualFindEdgeType(row.type);
        dispatch.TwoPointFindEdge();
        EXPECT_NEAR(user()->placeAngle(), row.degrees * M_PI / 180, 1e-12) << row.type;
    }
    EXPECT_NEAR(user()->placeAngle(), -5.497787, 1e-6);
}

TEST(EdgeFinding, ConstructionLinesAndOrigin)
{
    KActionDispatch dispatch;
    dispatch.getFindEdgeAxisYForDraw(QPointF(0, 0), QPointF(10, 0), QPointF(3, 7));
    // The origin is the foot of the perpendicular from the third point onto the edge; (3, 7) drops
    // onto the x axis at (3, 0).
    EXPECT_EQ(dispatch.drawFindEdgeOrginPt(), QPointF(3, 0));
    // The line is centred on the third point and not on the origin: 7 - 2000 = -1993 and 7 + 2000
    // = 2007.
    EXPECT_EQ(dispatch.drawFindEdgeAxisY_pt1(), QPointF(3, -1993));
    EXPECT_EQ(dispatch.drawFindEdgeAxisY_pt2(), QPointF(3, 2007));

    dispatch.getFindEdgeAxisXForDraw(QPointF(0, 0), QPointF(10, 0));
    // Here the line is centred on the first edge point, with its first end 2000 out towards the
    // second point.
    EXPECT_EQ(dispatch.drawFindEdgeAxisX_pt1(), QPointF(2000, 0));
    EXPECT_EQ(dispatch.drawFindEdgeAxisX_pt2(), QPointF(-2000, 0));

    // A slanted edge: the origin is the foot, the lines 4000 long.
    dispatch.getFindEdgeAxisYForDraw(QPointF(0, 0), QPointF(10, 10), QPointF(0, 10));
    EXPECT_EQ(dispatch.drawFindEdgeOrginPt(), QPointF(5, 5));
    const QPointF y1 = dispatch.drawFindEdgeAxisY_pt1();
    const QPointF y2 = dispatch.drawFindEdgeAxisY_pt2();
    EXPECT_NEAR(std::hypot(y1.x() - y2.x(), y1.y() - y2.y()), 4000, 1e-9);
    // The sum of both ends is twice their midpoint, so 0 and 20 mean that the line is centred on
    // the third point, (0, 10).
    EXPECT_NEAR(y1.x() + y2.x(), 0, 1e-9);
    EXPECT_NEAR(y1.y() + y2.y(), 20, 1e-9);

    // Two equal edge points have no direction: nothing becomes NaN.
    dispatch.getFindEdgeAxisXForDraw(QPointF(4, 4), QPointF(4, 4));
    EXPECT_EQ(dispatch.drawFindEdgeAxisX_pt1(), QPointF(4, 4));
    EXPECT_EQ(dispatch.drawFindEdgeAxisX_pt2(), QPointF(4, 4));
    dispatch.getFindEdgeAxisYForDraw(QPointF(4, 4), QPointF(4, 4), QPointF(1, 9));
    EXPECT_EQ(dispatch.drawFindEdgeOrginPt(), QPointF(0, 0));
    for (const QPointF &p : {dispatch.drawFindEdgeAxisY_pt1(), dispatch.drawFindEdgeAxisY_pt2()})
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(EdgeFinding, SpaceAnglesAndPlacementOrigin)
{
    KActionDispatch dispatch;
    dispatch.getSpaceAngleForDraw(QPointF(0, 0), QPointF(3, 0));
    // An edge pointing along +x gives minus half a turn here and not 0.
    EXPECT_NEAR(dispatch.drawFindEdgeSpaceAngle(), -M_PI, 1e-12);

    // The stored probe points are (400, 400), (900, 300) and (400, 1300) until changed.
    dispatch.getSpaceAngleAndOrgin();
    // The edge direction is (500, -100), and the third point lies (0, 900) from its start. The
    // projection is -90000 / 260000 = -0.34615, so the origin is 400 - 173.077 and 400 + 34.615.
    // The angle is atan2(-100, 500).
    EXPECT_NEAR(user()->placeOrginPoint().x(), 226.923077, 1e-6);
    EXPECT_NEAR(user()->placeOrginPoint().y(), 434.615385, 1e-6);
    EXPECT_NEAR(user()->placeAngle(), -0.197396, 1e-6);

    // Makes both edge points equal, so the projection has a squared length of 0 to divide by. The
    // results need only stay finite; no particular value is promised.
    user()->setFindEdgeAxisX_pt2(user()->findEdgeAxisX_pt1());
    dispatch.getSpaceAngleAndOrgin();
    EXPECT_TRUE(std::isfinite(user()->placeOrginPoint().x()) && std::isfinite(user()->placeOrginPoint().y()));
    EXPECT_TRUE(std::isfinite(user()->placeAngle()));
}

TEST(EdgeFinding, EachResultSignalsOnlyWhenItChanges)
{
    KActionDispatch dispatch;
    QSignalSpy x1(&dispatch, &KActionDispatch::drawFindEdgeAxisX_pt1Changed);
    QSignalSpy x2(&dispatch, &KActionDispatch::drawFindEdgeAxisX_pt2Changed);
    QSignalSpy y1(&dispatch, &KActionDispatch::drawFindEdgeAxisY_pt1Changed);
    QSignalSpy y2(&dispatch, &KActionDispatch::drawFindEdgeAxisY_pt2Changed);
    QSignalSpy origin(&dispatch, &KActionDispatch::drawFindEdgeOrginPtChanged);
    QSignalSpy space(&dispatch, &KActionDispatch::drawFindEdgeSpaceAngleChanged);
    QSignalSpy place(user(), &KUserSetting::placeOrginPointChanged);
    QSignalSpy angle(user(), &KUserSetting::placeAngleChanged);
    // With this type the two functions that write placeAngle come to different results for the
    // stored points, and the angle count at the end relies on that.
    user()->setManualFindEdgeType(2);
    // The second round repeats the first with the same input, so a result that is written again
    // without changing must not signal.
    for (int i = 0; i < 2; ++i) {
        dispatch.getFindEdgeAxisXForDraw(QPointF(0, 0), QPointF(10, 0));
        dispatch.getFindEdgeAxisYForDraw(QPointF(0, 0), QPointF(10, 0), QPointF(3, 7));
        dispatch.getSpaceAngleForDraw(QPointF(0, 0), QPointF(3, 0));
        dispatch.getSpaceAngleAndOrgin();
        dispatch.TwoPointFindEdge();
    }
    for (QSignalSpy *spy : {&x1, &x2, &y1, &y2, &origin, &space, &place})
        EXPECT_EQ(spy->count(), 1);
    // getSpaceAngleAndOrgin and TwoPointFindEdge write different angles in turn.
    EXPECT_EQ(angle.count(), 4);

    // A move below Qt's fuzzy point equality is no change.
    dispatch.getFindEdgeAxisYForDraw(QPointF(0, 0), QPointF(10, 0), QPointF(3 + 1e-14, 7));
    EXPECT_EQ(origin.count(), 1);
}
