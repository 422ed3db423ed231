// The canvas view driven by the mouse against recording stand-ins.

#include "MainViewFixture.h"

#include <QRectF>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>

namespace {

// A new selection comes with a repaint of the canvas.
void setBox(MainViewFixture &f, QRectF box)
{
    // The box is in world millimetres with y growing upwards, so y() is the lower edge. QRectF(10,
    // 20, 40, 30) covers x from 10 to 50 and y from 20 at the bottom to 50 at the top.
    f.service("actionDispatch")->setProperty("box", box);
    QMetaObject::invokeMethod(f.service("drawingView"), "notifyUpdate");
}

// The view point of a frame handle of a world box: 7 px outside the corner or edge middle.
QPoint handleAt(QRectF box, double fx, double fy)
{
    // The view's y grows downwards, so the top left corner on screen is the box's x with its
    // largest y. For the box (10, 20, 40, 30) that is world (10, 50), which lies at view (200,
    // 100).
    const QPointF tl = MainViewFixture::at(box.x(), box.y() + box.height());
    const double w = box.width() * 10, h = box.height() * 10;
    // fx and fy run from 0 at the left and top to 1 at the right and bottom of a frame 7 px larger
    // on every side. With the box above, (0, 1) gives (193, 407), just outside the corner at (200,
    // 400). The factor of 10 px/mm is fixed here, so this holds for the fixture's starting view
    // and not after a zoom.
    return QPointF(tl.x() - 7 + fx * (w + 14), tl.y() - 7 + fy * (h + 14)).toPoint();
}

// The majors of a ruler's strip, along the ruler.
QList<QQuickItem *> majorsOf(const MainViewFixture &f, const char *strip)
{
    // A strip may have other child items than its majors, a Repeater for one. Those that declare a
    // label property are taken as majors.
    QList<QQuickItem *> majors;
    for (QQuickItem *child : f.view.item(strip)->childItems()) {
        if (child->property("label").isValid())
            majors << child;
    }
    // The majors of one strip differ along a single axis, so the sum of x and y puts them in order
    // for the top ruler and the left one alike.
    std::sort(majors.begin(), majors.end(),
              [](QQuickItem *a, QQuickItem *b) { return a->x() + a->y() < b->x() + b->y(); });
    return majors;
}

// Recognises the text item by its class name, as QQuickText is a private Qt class that cannot be
// named here without private headers. Returns null when the major has no text child, and callers
// use the result unchecked.
QQuickItem *labelOf(QQuickItem *major)
{
    for (QQuickItem *child : major->childItems()) {
        if (child->inherits("QQuickText"))
            return child;
    }
    return nullptr;
}

} // namespace

TEST(MainView, StacksThePublishedItemsAndFitsTheCutRangeOnce)
{
    MainViewFixture f;
    ASSERT_TRUE(f.mainView);
    auto *canvas = qobject_cast<QQuickItem *>(f.service("drawingView"));
    ASSERT_TRUE(canvas);
    QQuickItem *area = f.view.item("drawArea");
    EXPECT_EQ(canvas->parentItem(), area);
    EXPECT_EQ(canvas->z(), -3);
    EXPECT_EQ(canvas->width(), area->width());
    // A second size shows that the canvas follows its area. A size copied once at start-up would
    // pass the width check above and fail after this resize.
    f.view.window.resize(900, 650);
    QTest::qWait(10);
    EXPECT_EQ(canvas->height(), area->height());
    // The count covers loading, the fixture's wait and the resize, so a fit repeated on every size
    // change would show up here.
    EXPECT_EQ(f.callsNamed("drawingView", "fitCutRange").size(), 1);
}

TEST(MainView, AViewChangeRepaintsTheDrawingNotOnlyTheRulers)
{
    // A fit after setting the zero changes scale and offset in the canvas
    // object and says so with notifyUpdate; the drawing must be drawn again,
    // or the old picture stays beside the new rulers.
    MainViewFixture f;
    ASSERT_TRUE(f.mainView);
    QObject *canvas = f.service("drawingView");
    // Loading has already recorded calls. Emptying the list makes the counts below cover this
    // change of view alone.
    canvas->setProperty("calls", QVariantList());
    canvas->setProperty("factor", 2.5);
    // Setting the factor must not repaint by itself. The announcement does it, so a change of both
    // scale and offset costs one repaint.
    EXPECT_TRUE(f.callsNamed("drawingView", "update").isEmpty());
    ASSERT_TRUE(QMetaObject::invokeMethod(canvas, "notifyUpdate"));
    EXPECT_EQ(f.callsNamed("drawingView", "update").size(), 1);
}

TEST(MainView, HandleDragScalesAboutTheOppositeCorner)
{
    MainViewFixture f;
    const QRectF box(10, 20, 40, 30);
    setBox(f, box);
    f.service("markAction")->setProperty("curSelectContains", "leftBottom");
    const QPoint start = handleAt(box, 0, 1);
    f.press(start);
    EXPECT_EQ(f.operation(), "scale");
    f.move(start + QPoint(-20, 15));
    f.move(start + QPoint(-40, 30));
    f.release(start + QPoint(-40, 30));
    // Two moves and a release end in one call, so the scaling is sent as a whole and not step by
    // step as a rotation is.
    const QVariantList scale = f.callsNamed("actionDispatch", "scaleSelected");
    ASSERT_EQ(scale.size(), 1);
    const QVariantList args = scale[0].toList();
    // The fixed point is the right top corner, world (50, 50). The drag of 40 px left and 30 px
    // down is 4 mm and 3 mm outwards, which makes 44/40 and 33/30, both 1.1.
    EXPECT_EQ(args[0].toPointF(), QPointF(50, 50));
    EXPECT_NEAR(args[1].toDouble(), 1.1, 1e-9);
    EXPECT_NEAR(args[2].toDouble(), 1.1, 1e-9);
    EXPECT_EQ(f.operation(), "select");
    EXPECT_EQ(f.callsNamed("markAction", "updateList").size(), 1);
}

TEST(MainView, HandlesOfAFlatSelectionStayFinite)
{
    MainViewFixture f;
    // A vertical line has a box of width 0, so a scale or shear worked out from the width would
    // divide by zero.
    const QRectF line(10, 20, 0, 30);
    setBox(f, line);
    f.service("markAction")->setProperty("curSelectContains", "rightBottom");
    const QPoint start = handleAt(line, 1, 1);
    f.press(start);
    f.move(start + QPoint(40, 30));
    f.release(start + QPoint(40, 30));
    const QVariantList scale = f.callsNamed("actionDispatch", "scaleSelected");
    ASSERT_EQ(scale.size(), 1);
    // Horizontally there is nothing to stretch and the factor stays exactly 1, although the mouse
    // moved 40 px that way. Vertically the 30 px are 3 mm on a height of 30 mm, which gives 1.1.
    EXPECT_EQ(scale[0].toList()[1].toDouble(), 1.0);
    EXPECT_TRUE(std::isfinite(scale[0].toList()[2].toDouble()));
    EXPECT_NEAR(scale[0].toList()[2].toDouble(), 1.1, 1e-9);

    // Rotate mode changes what the edge handles do: dragging one shears the selection. This is the
    // second place where the width is a divisor.
    f.mainView->setProperty("rotateMode", true);
    f.service("markAction")->setProperty("curSelectContains", "cBottom");
    const QPoint edge = handleAt(line, 0.5, 1);
    f.press(edge);
    EXPECT_EQ(f.operation(), "shear");
    f.move(edge + QPoint(40, 0));
    f.release(edge + QPoint(40, 0));
    const QVariantList shear = f.callsNamed("actionDispatch", "shearSelected");
    ASSERT_EQ(shear.size(), 1);
    // The shear divides the horizontal drag by the width, which is 0 here. The expected answer is
    // no shear at all, not an infinite one.
    EXPECT_EQ(shear[0].toList()[1].toDouble(), 0.0);
    EXPECT_EQ(shear[0].toList()[2].toDouble(), 0.0);
}

TEST(MainView, ShearOfTheTopEdgeFollowsTheWidth)
{
    MainViewFixture f;
    const QRectF box(10, 20, 40, 30);
    setBox(f, box);
    f.mainView->setProperty("rotateMode", true);
    f.service("markAction")->setProperty("curSelectContains", "cTop");
    const QPoint edge = handleAt(box, 0.5, 0);
    f.press(edge);
    f.move(edge + QPoint(40, 0));
    f.release(edge + QPoint(40, 0));
    const QVariantList shear = f.callsNamed("actionDispatch", "shearSelected");
    ASSERT_EQ(shear.size(), 1);
    // The middle of the opposite edge, the bottom one, stays in place: x is 10 + 40/2 and y is the
    // lower edge, 20.
    EXPECT_EQ(shear[0].toList()[0].toPointF(), QPointF(30, 20));
    // 40 px are 4 mm, and 4 divided by the width of 40 gives 0.1. Divided by the height of 30 it
    // would be 0.133, so the box must not be square for this check to tell the two apart.
    EXPECT_NEAR(shear[0].toList()[1].toDouble(), 0.1, 1e-9);
    EXPECT_EQ(shear[0].toList()[2].toDouble(), 0.0);
    EXPECT_TRUE(f.callsNamed("actionDispatch", "scaleSelected").isEmpty());
}

TEST(MainView, QuarterTurnRotatesInStepsAboutTheCentre)
{
    MainViewFixture f;
    const QRectF box(10, 20, 40, 30);
    setBox(f, box);
    f.service("markAction")->setProperty("curSelectContains", "rightTop");
    // A double click inside the frame switches to rotate mode.
    QTest::mouseDClick(&f.view.window, Qt::LeftButton, {}, MainViewFixture::at(30, 35));
    ASSERT_TRUE(f.mainView->property("rotateMode").toBool());
    // The double click is made of ordinary presses and releases as well. Clearing the record and
    // going back to select keeps their effects out of the drag that follows.
    f.service("actionDispatch")->setProperty("calls", QVariantList());
    f.service("actionDispatch")->setProperty("currentOperation", "select");

    const QPointF c(30, 35);
    const double r = 20;
    // Angles are in world coordinates and so run counter-clockwise on screen. With a radius of 20
    // mm, 0 degrees is view (600, 250) on the right edge of the box and 90 degrees is view (400,
    // 50).
    auto onCircle = [&](double deg) {
        return MainViewFixture::at(c.x() + r * std::cos(deg * M_PI / 180), c.y() + r * std::sin(deg * M_PI / 180));
    };
    f.press(onCircle(0));
    EXPECT_EQ(f.operation(), "rotation");
    for (int deg = 10; deg <= 90; deg += 10)
        f.move(onCircle(deg));
    f.release(onCircle(90));
    const QVariantList steps = f.callsNamed("actionDispatch", "rotateSelected");
    // A rotation is sent while the mouse moves, each call carrying the angle since the one before.
    // The test therefore checks the sum and leaves the exact number of steps open.
    ASSERT_GE(steps.size(), 5);
    double sum = 0;
    for (const QVariant &s : steps) {
        EXPECT_EQ(s.toList()[0].toPointF(), c);
        sum += s.toList()[1].toDouble();
    }
    // The positive sign means counter-clockwise. The tolerance covers mouse points rounded to
    // whole pixels: at a radius of 200 px one pixel is about 0.29 degrees.
    EXPECT_NEAR(sum, 90, 0.5);
    EXPECT_EQ(f.operation(), "select");
}

TEST(MainView, UnpublishedServicesAreSkippedAndTheFrameItselfIsHit)
{
    // These names stay undefined in the QML context. The fixture's destructor fails the test on
    // any QML warning, so each unguarded use of one of them in the code run below is caught
    // without a check of its own.
    MainViewFixture f({QStringLiteral("markAction"), QStringLiteral("manualSort"), QStringLiteral("cutPreView"),
                       QStringLiteral("dataModelManger"), QStringLiteral("visionView")});
    const QRectF box(10, 20, 40, 30);
    setBox(f, box);
    const QPoint centre = MainViewFixture::at(30, 35);
    f.press(centre);
    // No markAction is there to say what lies under the mouse, so the view has to find out for
    // itself that the press is inside the frame.
    EXPECT_EQ(f.operation(), "translate");
    f.move(centre + QPoint(30, -20));
    f.release(centre + QPoint(30, -20));
    // The slot name is spelt as the recorded call has it. A corrected spelling here would find no
    // calls.
    const QVariantList moves = f.callsNamed("actionDispatch", "tanslateSelected");
    ASSERT_EQ(moves.size(), 1);
    // 30 px to the right are 3 mm. The 20 px upwards are negative in the view but +2 mm in the
    // world, where y grows upwards.
    EXPECT_NEAR(moves[0].toList()[0].toDouble(), 3, 1e-9);
    EXPECT_NEAR(moves[0].toList()[1].toDouble(), 2, 1e-9);

    // The camera goes to the clicked point itself without the vision offsets.
    f.rightClick(MainViewFixture::at(-5, 5));
    // The first four entries concern services that are withheld here. Triggering them must pass
    // without a warning, while cameraHere still has to produce its move.
    for (const char *entry : {"zeroCentre", "cutPreview", "deletePreview", "reverseVertices", "cameraHere"})
        f.trigger(entry);
    const QVariantList camera = f.callsNamed("motionControlManager", "moveTo");
    ASSERT_EQ(camera.size(), 1);
    EXPECT_NEAR(camera[0].toList()[0].toDouble(), -5, 1e-9);
    EXPECT_NEAR(camera[0].toList()[1].toDouble(), 5, 1e-9);
    QTest::mouseDClick(&f.view.window, Qt::LeftButton, {}, MainViewFixture::at(30, 35));
    EXPECT_TRUE(f.mainView->property("rotateMode").toBool());
}

TEST(MainView, RubberBandSelectsInViewPixels)
{
    MainViewFixture f;
    f.press(QPoint(300, 300));
    f.move(QPoint(350, 320));
    f.move(QPoint(400, 340));
    f.release(QPoint(400, 340));
    const QVariantList sel = f.callsNamed("actionDispatch", "select");
    ASSERT_EQ(sel.size(), 1);
    // Both corners go out as view pixels. Converted to the world, the first would read (20, 30)
    // instead of (300, 300).
    EXPECT_EQ(sel[0].toList()[0].toPointF(), QPointF(300, 300));
    EXPECT_EQ(sel[0].toList()[1].toPointF(), QPointF(400, 340));
}

TEST(MainView, LeftButtonWaitsWhileAJobRuns)
{
    MainViewFixture f;
    // With this flag off the view treats a job as running, and two clicks that would otherwise
    // complete a line must draw nothing.
    f.service("processAction")->setProperty("enableProcessBtnCtrl", false);
    f.setOperation("drawLine");
    f.click(MainViewFixture::at(0, 0));
    f.click(MainViewFixture::at(5, 0));
    EXPECT_TRUE(f.callsNamed("actionDispatch", "drawEntity").isEmpty());
    // Shift still asks for the vertices.
    f.press(QPoint(300, 300), Qt::ShiftModifier);
    f.release(QPoint(300, 300));
    EXPECT_EQ(f.callsNamed("markAction", "getVerts").size(), 1);
}

TEST(MainView, LineAndCircleClickSequences)
{
    MainViewFixture f;
    f.setOperation("drawLine");
    f.click(MainViewFixture::at(1, 2));
    // value(0) gives an empty string when no prompt has come, so a missing prompt fails the
    // comparison and doesn't index past the end of the list.
    EXPECT_EQ(f.infos().value(0), QStringLiteral("请指定终点"));
    f.click(MainViewFixture::at(-3, 7));
    QVariantList drawn = f.callsNamed("actionDispatch", "drawEntity");
    ASSERT_EQ(drawn.size(), 1);
    // The list has three entries for two clicks. The middle one is no position but carries options
    // of the shape, (0, 0) for a plain line. The circle below gets (1, 0) there after the
    // clockwise entry.
    EXPECT_EQ(pointList(drawn[0].toList()[0]), (QList<QPointF>{{1, 2}, {0, 0}, {-3, 7}}));
    EXPECT_TRUE(f.mainView->property("inputPoints").value<QJSValue>().toVariant().toList().isEmpty());

    f.setOperation("drawCircle");
    f.click(MainViewFixture::at(10, 10));
    // A right click during the drawing opens the menu and doesn't count as the second point. The
    // circle still needs the click at (14, 10).
    f.rightClick(MainViewFixture::at(12, 10));
    EXPECT_TRUE(f.menuEntry("clockwise")->property("visible").toBool());
    f.trigger("clockwise");
    f.click(MainViewFixture::at(14, 10));
    drawn = f.callsNamed("actionDispatch", "drawEntity");
    // The record keeps growing, so the line from before is still entry 0 and the circle is entry
    // 1.
    ASSERT_EQ(drawn.size(), 2);
    EXPECT_EQ(pointList(drawn[1].toList()[0]), (QList<QPointF>{{10, 10}, {1, 0}, {14, 10}}));
}

TEST(MainView, ArcTakesThreeClicksAndTracksFromItsCentre)
{
    MainViewFixture f;
    f.setOperation("drawArc");
    f.click(MainViewFixture::at(0, 0));
    f.click(MainViewFixture::at(5, 0.2)); // 2 px off the horizontal: tracked onto it
    EXPECT_EQ(f.infos(), (QStringList{"请指定起点", "请指定终点"}));
    f.move(MainViewFixture::at(0.2, 6)); // 2 px beside the vertical through the centre
    f.click(MainViewFixture::at(0.2, 6));
    const QVariantList drawn = f.callsNamed("actionDispatch", "drawEntity");
    ASSERT_EQ(drawn.size(), 1);
    const QList<QPointF> pts = pointList(drawn[0].toList()[0]);
    ASSERT_EQ(pts.size(), 4);
    EXPECT_NEAR(pts[2].y(), 0, 1e-12);
    // Tracking turns the point onto the axis about the centre and keeps its distance. The click at
    // (5, 0.2) becomes (5.004, 0); dropping it straight onto the axis would give 5.
    EXPECT_NEAR(pts[2].x(), std::hypot(5, 0.2), 1e-9);
    EXPECT_NEAR(pts[3].x(), 0, 1e-12);
    // The end point is handled the same way on the vertical: (0.2, 6) becomes (0, 6.0033).
    EXPECT_NEAR(pts[3].y(), std::hypot(0.2, 6), 1e-9);
}

TEST(MainView, ClickNearAnEarlierVertexLandsOnIt)
{
    MainViewFixture f;
    f.setOperation("drawPolyline");
    f.click(MainViewFixture::at(0, 0));
    f.click(MainViewFixture::at(10, 0));
    f.click(MainViewFixture::at(10, 10));
    // 3 px off the start vertex.
    f.click(MainViewFixture::at(0, 0) + QPoint(3, -3));
    const QList<QPointF> pts = pointList(f.mainView->property("inputPoints").value<QJSValue>().toVariant());
    // Each vertex takes two entries, its segment's options and then its position. Four clicks make
    // 8, and the open segment to the mouse adds another 2.
    ASSERT_EQ(pts.size(), 10);
    // The fourth vertex sits at index 7, as positions have the odd indices. Without the snap, the
    // click 3 px off would have been stored as (0.3, 0.3).
    EXPECT_EQ(pts[7], QPointF(0, 0));
}

TEST(MainView, PolylineEndsOnResetWhenItHasASegment)
{
    MainViewFixture f;
    f.setOperation("drawPolyline");
    f.click(MainViewFixture::at(0, 0));
    f.click(MainViewFixture::at(10, 0));
    f.move(MainViewFixture::at(10, 5));
    // Escape finishes the polyline here instead of dropping it, and the mouse position becomes its
    // last vertex. That is why two clicks give three vertices.
    QTest::keyClick(&f.view.window, Qt::Key_Escape);
    QVariantList drawn = f.callsNamed("actionDispatch", "drawEntity");
    ASSERT_EQ(drawn.size(), 1);
    const QList<QPointF> pts = pointList(drawn[0].toList()[0]);
    ASSERT_EQ(pts.size(), 6);
    EXPECT_EQ(pts[1], QPointF(0, 0));
    EXPECT_EQ(pts[3], QPointF(10, 0));
    EXPECT_EQ(pts[5], QPointF(10, 5));

    f.click(MainViewFixture::at(20, 20));
    // One vertex makes no segment, so this Escape cancels: no second entity is drawn, the message
    // says so and the input list is emptied.
    QTest::keyClick(&f.view.window, Qt::Key_Escape);
    EXPECT_EQ(f.callsNamed("actionDispatch", "drawEntity").size(), 1);
    EXPECT_EQ(f.infos().last(), QStringLiteral("取消"));
    EXPECT_TRUE(f.mainView->property("inputPoints").value<QJSValue>().toVariant().toList().isEmpty());
}

TEST(MainView, ThePointerIsFollowedFromWhereItComesBack)
{
    MainViewFixture f;
    f.setOperation("drawPolyline");
    f.click(MainViewFixture::at(0, 0));
    f.click(MainViewFixture::at(10, 0));
    // Off the canvas (onto a menu, another window) and back at one point: an
    // enter with no move after it.
    QEvent leave(QEvent::Leave);
    // sendEvent delivers the leave before it returns, so the view has handled it when the mouse
    // comes back on the next line.
    QCoreApplication::sendEvent(&f.view.window, &leave);
    f.move(MainViewFixture::at(10, 5));
    EXPECT_EQ(f.mainView->property("mousePos").toPointF(), QPointF(MainViewFixture::at(10, 5)));
    QTest::keyClick(&f.view.window, Qt::Key_Escape);
    const QVariantList drawn = f.callsNamed("actionDispatch", "drawEntity");
    ASSERT_EQ(drawn.size(), 1);
    const QList<QPointF> pts = pointList(drawn[0].toList()[0]);
    ASSERT_EQ(pts.size(), 6);
    // Had the view missed the return, the last vertex would still be at the old mouse position,
    // (10, 0).
    EXPECT_EQ(pts[5], QPointF(10, 5));
}

TEST(MainView, PolylineArcAfterStraightOnStaysFinite)
{
    MainViewFixture f;
    f.setOperation("drawPolyline");
    // View pixels (0,0) -> (0,100) straight, then two arcs, here shifted to (300,100).
    f.click(QPoint(300, 100));
    f.click(QPoint(300, 200));
    f.rightClick(QPoint(300, 250));
    EXPECT_TRUE(f.menuEntry("arcSegment")->property("visible").toBool());
    f.trigger("arcSegment");
    // The arc continues the direction of the segment before it. Here the end lies straight ahead,
    // so no circle of finite radius fits, and this is the case that could yield infinite or
    // undefined numbers.
    f.click(QPoint(300, 300));
    f.click(QPoint(400, 300));
    f.service("actionDispatch")->setProperty("currentOperation", "drawPolyline");
    f.rightClick(QPoint(450, 300));
    f.trigger("confirm");
    const QVariantList drawn = f.callsNamed("actionDispatch", "drawEntity");
    ASSERT_EQ(drawn.size(), 1);
    const QList<QPointF> pts = pointList(drawn[0].toList()[0]);
    ASSERT_GE(pts.size(), 8);
    EXPECT_EQ(pts[0], QPointF(0, 0));
    // The options at a vertex describe the segment that leaves it, with y set to 1 for an arc. Its
    // x matches the usual bulge, the tangent of a quarter of the arc's angle: 0 for the arc that
    // goes straight on.
    EXPECT_EQ(pts[2], QPointF(0, 1));
    // The second arc starts downwards and ends level with its start, which is a half circle. A
    // quarter of 180 degrees is 45, whose tangent is 1.
    EXPECT_NEAR(pts[4].x(), 1, 1e-9);
    EXPECT_EQ(pts[4].y(), 1);
    for (const QPointF &p : pts)
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
}

TEST(MainView, MeasureReportsLengthAndDistances)
{
    MainViewFixture f;
    f.setOperation("measure");
    f.click(MainViewFixture::at(0, 0));
    // The label has to show the length while the mouse is still moving, before the second click.
    // Sides of 3 and 4 mm give exactly 5.
    f.move(MainViewFixture::at(3, 4));
    QQuickItem *label = f.view.item("measureLabel");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("5.0000"));
    f.click(MainViewFixture::at(3, 4));
    EXPECT_EQ(f.infos().last(), QStringLiteral("测量长度:5.0000 横距:3.0000 竖距:4.0000"));
    EXPECT_TRUE(f.callsNamed("actionDispatch", "drawEntity").isEmpty());
}

TEST(MainView, StartPointReportsTheAnswerAndReturnsToSelect)
{
    for (const bool answer : {true, false}) {
        MainViewFixture f;
        f.service("actionDispatch")->setProperty("startPointAnswer", answer);
        f.setOperation("setStartPoint_noLead");
        f.click(MainViewFixture::at(2, 3));
        const QVariantList calls = f.callsNamed("actionDispatch", "setStartPoint");
        ASSERT_EQ(calls.size(), 1);
        // One click fills the same three-entry form a line uses, with the point as both start and
        // end.
        EXPECT_EQ(pointList(calls[0].toList()[0]), (QList<QPointF>{{2, 3}, {0, 0}, {2, 3}}));
        EXPECT_FALSE(calls[0].toList()[1].toBool());
        EXPECT_EQ(f.infos().last(), answer ? QStringLiteral("修改图形起点成功")
                                           : QStringLiteral("修改图形起点失败，请确保指定起始点位置在图形上"));
        EXPECT_EQ(f.operation(), "select");
    }
}

TEST(MainView, ContextMenuEntriesByState)
{
    const QStringList all = {"sizeAndCentre", "drawData", "zeroCentre", "rotate90", "rotate180", "rotate270",
                             "rotateAny", "reverseVertices", "blockIndex", "showRange", "cutPreview",
                             "deletePreview", "laserHere", "cameraHere", "clockwise", "straightSegment",
                             "erase", "confirm", "cancel"};
    // One row is a state of the view with the complete set of entries expected in it. An entry
    // from the list above that is missing in shown must be hidden, so a new menu entry has to be
    // added to the list and to each row that shows it.
    const struct Case {
        const char *tag;
        bool selection;
        const char *operation;
        bool blocks;
        bool preview;
        bool drawing;
        QStringList shown;
    } cases[] = {
        {"nothing selected", false, "select", false, false, false,
         {"drawData", "zeroCentre", "cutPreview", "laserHere", "cameraHere"}},
        {"selection", true, "select", false, true, false,
         {"sizeAndCentre", "drawData", "zeroCentre", "rotate90", "rotate180", "rotate270", "rotateAny",
          "reverseVertices", "showRange", "cutPreview", "deletePreview", "laserHere", "cameraHere", "erase"}},
        {"selection in block mode", true, "select", true, false, false,
         {"sizeAndCentre", "drawData", "zeroCentre", "reverseVertices", "blockIndex", "showRange", "cutPreview",
          "laserHere", "cameraHere"}},
        {"selection while drawing a line", true, "drawLine", false, false, true,
         {"rotate180", "erase", "confirm", "cancel"}},
        {"circle in progress", false, "drawCircle", false, false, true, {"clockwise", "confirm", "cancel"}},
        {"circle not started", false, "drawCircle", false, false, false, {"confirm", "cancel"}},
        {"polyline in progress", false, "drawPolyline", false, false, true, {"straightSegment", "confirm", "cancel"}},
    };
    for (const Case &c : cases) {
        // Every row gets a fresh view, so no selection, operation or open menu carries over from
        // the row before.
        MainViewFixture f;
        if (c.selection)
            setBox(f, QRectF(10, 20, 40, 30));
        f.service("dataModelManger")->setProperty("blocks", c.blocks);
        f.service("cutPreView")->setProperty("showPreView", c.preview);
        // The block and preview flags are set after setBox has sent its notice, and rows without a
        // selection have had none from here. This one makes the view take up the new state.
        QMetaObject::invokeMethod(f.service("drawingView"), "notifyUpdate");
        f.setOperation(c.operation);
        // One click puts the shape in progress. The point lies outside the selection box, so it
        // cannot count as a hit on the frame.
        if (c.drawing)
            f.click(MainViewFixture::at(-5, 5));
        f.rightClick(MainViewFixture::at(-4, 5));
        for (const QString &entry : all) {
            QObject *e = f.menuEntry(entry.toLatin1().constData());
            ASSERT_TRUE(e) << entry.toStdString();
            EXPECT_EQ(e->property("visible").toBool(), c.shown.contains(entry)) << c.tag << " " << entry.toStdString();
        }
    }
}

TEST(MainView, ContextMenuActions)
{
    MainViewFixture f;
    // factor 2: world (100, 50) lies at view (300, 500).
    f.service("drawingView")->setProperty("factor", 2.0);
    f.rightClick(QPoint(300, 500));
    f.trigger("cameraHere");
    f.trigger("laserHere");
    const QVariantList moves = f.callsNamed("motionControlManager", "moveTo");
    ASSERT_EQ(moves.size(), 2);
    // The camera move differs from the clicked point by the vision offset of (3, 4): 100 - 3 and
    // 50 - 4. The laser entry goes to the point itself.
    EXPECT_NEAR(moves[0].toList()[0].toDouble(), 97, 1e-9);
    EXPECT_NEAR(moves[0].toList()[1].toDouble(), 46, 1e-9);
    EXPECT_NEAR(moves[1].toList()[0].toDouble(), 100, 1e-9);

    // The five zero entries, for the whole drawing without a selection, else for the selection.
    const char *zeros[] = {"zeroCentre", "zeroLeftTop", "zeroLeftBottom", "zeroRightTop", "zeroRightBottom"};
    for (const char *z : zeros)
        f.trigger(z);
    setBox(f, QRectF(10, 20, 40, 30));
    f.trigger("zeroCentre");
    const QVariantList zero = f.callsNamed("dataModelManger", "setZero");
    ASSERT_EQ(zero.size(), 6);
    // The codes follow the order in which the entries were triggered. Left bottom is 3 and right
    // top is 2, so they don't simply count up. The last 0 is the centre entry again, this time
    // with a selection.
    const int ks[] = {0, 1, 3, 2, 4, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(zero[i].toList()[0].toInt(), ks[i]) << i;
        // The second argument says whether the zero is set for the whole drawing. It is true for
        // the first five and false once there is a selection.
        EXPECT_EQ(zero[i].toList()[1].toBool(), i < 5) << i;
    }

    f.trigger("rotate90");
    const QVariantList rot = f.callsNamed("actionDispatch", "rotateSelected");
    ASSERT_EQ(rot.size(), 1);
    EXPECT_EQ(rot[0].toList()[0].toPointF(), QPointF(30, 35)) << rot[0].toList()[1].toDouble();
    // Positive angles turn counter-clockwise, as the quarter turn test shows, so this menu entry
    // turns clockwise.
    EXPECT_EQ(rot[0].toList()[1].toDouble(), -90);
    EXPECT_EQ(f.callsNamed("actionDispatch", "reset").size(), 1);

    // The signal is declared in QML and has no C++ member to point to, so the spy needs the
    // signature as a string.
    QSignalSpy dialogs(f.mainView, SIGNAL(dialogRequested(QString, int)));
    f.trigger("rotateAny");
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0][0].toString(), QStringLiteral("EditDataDialog.qml"));
    EXPECT_EQ(dialogs[0][1].toInt(), 3);

    f.trigger("sizeAndCentre");
    EXPECT_EQ(f.infos().last(), QStringLiteral("尺寸：40.000 , 30.000  中心：30.000 , 35.000"));

    f.trigger("cutPreview");
    const QVariantList pos = f.callsNamed("cutPreView", "getPosition");
    ASSERT_EQ(pos.size(), 1);
    // The point of the right click at the start is still in use after all the entries triggered
    // since, so the menu keeps it from one entry to the next.
    EXPECT_EQ(pos[0].toList()[0].toPointF(), QPointF(100, 50));
    EXPECT_EQ(f.callsNamed("cutPreView", "cutPreView").size(), 1);
}

TEST(MainView, CutPathFollowsTheCutterWhileItCuts)
{
    for (const bool contour : {false, true}) {
        MainViewFixture f;
        QObject *motion = f.service("motionControlManager");
        QObject *cutter = f.service("cutter");
        // Both modes run through the same positions. The contour mode alone has the camera offset
        // taken off them.
        cutter->setProperty("isContourCut", contour);
        // Not cutting: positions are not drawn.
        QMetaObject::invokeMethod(motion, "notifyCutterPosition", Q_ARG(QPointF, QPointF(9, 9)));
        cutter->setProperty("cutting", true);
        for (const QPointF &p : {QPointF(1, 1), QPointF(2, 1), QPointF(2, 3)})
            QMetaObject::invokeMethod(motion, "notifyCutterPosition", Q_ARG(QPointF, p));
        // In contour mode (1, 1) is expected at (-0.5, 3), since subtracting -2 raises y.
        // Otherwise the shift is (0, 0). The point (9, 9), sent before the cut began, must not
        // appear in either case.
        const QPointF shift = contour ? QPointF(1.5, -2) : QPointF();
        const QList<QPointF> path = pointList(f.mainView->property("cutPath").value<QJSValue>().toVariant());
        EXPECT_EQ(path, (QList<QPointF>{QPointF(1, 1) - shift, QPointF(2, 1) - shift, QPointF(2, 3) - shift}));
        EXPECT_FALSE(f.view.item("inputLayer")->property("cyanPath").toString().isEmpty());

        // A finished cut while another one still runs keeps the path.
        QMetaObject::invokeMethod(cutter, "finishedCut", Q_ARG(int, 0));
        EXPECT_EQ(pointList(f.mainView->property("cutPath").value<QJSValue>().toVariant()).size(), 3);
        // The view looks at this property when the signal arrives, so it has to be off before
        // finishedCut is sent for the path to be cleared.
        cutter->setProperty("cutting", false);
        QMetaObject::invokeMethod(cutter, "finishedCut", Q_ARG(int, 0));
        EXPECT_TRUE(pointList(f.mainView->property("cutPath").value<QJSValue>().toVariant()).isEmpty());
    }
}

TEST(MainView, RulersFollowTheFactorAndSlideAway)
{
    MainViewFixture f;
    QObject *canvas = f.viewAt(250.0, QPointF(130, 300));
    QQuickItem *top = f.view.item("topRuler");
    // At 250 px/mm a tick every 25 px is a tenth of a millimetre, and ten ticks make a major of
    // 250 px.
    EXPECT_EQ(top->property("step").toDouble(), 25);
    EXPECT_EQ(top->property("scaleStep").toInt(), 100);
    EXPECT_EQ(f.callsNamed("markAction", "getSortedProperty").size(), 1);

    // No ticks at all for a factor that cannot be drawn.
    canvas->setProperty("factor", 0.0);
    QMetaObject::invokeMethod(canvas, "notifyUpdate");
    // A factor of 0 leaves no spacing to divide the view by. The rulers are expected to be empty,
    // without a warning from the QML.
    EXPECT_EQ(top->property("count").toInt(), 0);
    EXPECT_TRUE(majorsOf(f, "topRulerStrip").isEmpty());
    EXPECT_TRUE(majorsOf(f, "leftRulerStrip").isEmpty());

    QQuickItem *leftRuler = f.view.item("leftRuler");
    f.view.click(f.view.item("rulerSwitch"));
    // Gives the slide time to finish. The rulers then rest at -25, their own thickness outside the
    // view.
    QTest::qWait(250);
    EXPECT_EQ(leftRuler->x(), -25);
    EXPECT_EQ(f.view.item("topRuler")->y(), -25);
}

// The majors lie where the world's millimetres do and are labelled with
// them; a pan step moves them, keeping their items, and relabels them only
// when a major has left the view.
TEST(MainView, RulerLabelsAndTicksMoveWithAPan)
{
    MainViewFixture f;
    QObject *canvas = f.viewAt(250.0, QPointF(130, 300));
    // Both lists are kept for the whole test. Comparing them with later ones compares item
    // pointers, which shows whether a pan has kept the items.
    const QList<QQuickItem *> top = majorsOf(f, "topRulerStrip");
    const QList<QQuickItem *> left = majorsOf(f, "leftRulerStrip");
    // As many as the view's length over 40 px, and one more.
    ASSERT_EQ(top.size(), 800 / 40 + 1);
    // Integer division drops the rest: 700 / 40 is 17, and one more makes 18. The top ruler has
    // 21.
    ASSERT_EQ(left.size(), 700 / 40 + 1);
    // Takes the scene position and label of the first major on each ruler and expects the others
    // 250 px apart, counting up on the top ruler and down on the left one.
    const auto shows = [&](double topStart, int topFirst, double leftStart, int leftFirst) {
        for (int i = 0; i < top.size(); ++i) {
            QQuickItem *label = labelOf(top.at(i));
            // Measured in the scene, because a pan may move the strip while the major's own x
            // stays the same.
            EXPECT_DOUBLE_EQ(top.at(i)->mapToScene(QPointF()).x(), topStart + 250 * i) << i;
            EXPECT_DOUBLE_EQ(label->mapToScene(QPointF()).x(), topStart + 250 * i + 3) << i;
            EXPECT_EQ(label->property("text").toString(), QString::number(topFirst + i)) << i;
        }
        // Downwards the world's y falls.
        for (int i = 0; i < left.size(); ++i) {
            QQuickItem *label = labelOf(left.at(i));
            EXPECT_DOUBLE_EQ(left.at(i)->mapToScene(QPointF()).y(), leftStart + 250 * i) << i;
            EXPECT_DOUBLE_EQ(label->mapToScene(QPointF()).y(), leftStart + 250 * i - 3) << i;
            EXPECT_EQ(label->property("text").toString(), QString::number(leftFirst - i)) << i;
        }
    };
    // World 0 at (130, 300): majors from -120 px on (labelled -1) and from
    // -200 px on (labelled 2).
    shows(-120, -1, -200, 2);
    const auto ticksOf = [&](const char *ruler) {
        return f.view.item(ruler)->property("tickLines").value<QJSValue>();
    };
    const QJSValue topTicks = ticksOf("topRuler");
    ASSERT_EQ(topTicks.property("length").toInt(), 10 * top.size());

    canvas->setProperty("offset", QPointF(134, 300));
    QMetaObject::invokeMethod(canvas, "notifyUpdate");
    EXPECT_EQ(majorsOf(f, "topRulerStrip"), top) << "the same items";
    // For script objects strictlyEquals asks whether both are the same object, so a new list with
    // equal contents would fail too.
    EXPECT_TRUE(ticksOf("topRuler").strictlyEquals(topTicks)) << "the ticks move with the strip, not built again";
    // The pan of 4 px takes the first major from -120 to -116. It is still the one labelled -1, so
    // no text changes.
    shows(-116, -1, -200, 2);

    // A whole major to the right: the first one comes back to the edge.
    canvas->setProperty("offset", QPointF(384, 300));
    QMetaObject::invokeMethod(canvas, "notifyUpdate");
    EXPECT_EQ(majorsOf(f, "topRulerStrip"), top) << "the same items";
    // With the zero at 384 px, the first major is two steps to the left: 384 - 500 = -116. The
    // position is the one from before, but the label is now -2.
    shows(-116, -2, -200, 2);
}

TEST(MainView, MiddleButtonPansAndWheelZooms)
{
    MainViewFixture f;
    // Sent directly, since the fixture's press and release use the left button.
    QTest::mousePress(&f.view.window, Qt::MiddleButton, {}, QPoint(300, 300));
    QTest::mouseMove(&f.view.window, QPoint(310, 295));
    QTest::mouseRelease(&f.view.window, Qt::MiddleButton, {}, QPoint(310, 295));
    const QVariantList pans = f.callsNamed("drawingView", "move");
    ASSERT_EQ(pans.size(), 1);
    // The pan is passed on in view pixels, as the distance from the press to the new position,
    // with y downwards.
    EXPECT_EQ(pans[0].toList()[0].toPointF(), QPointF(10, -5));

    // 120 is one notch of an ordinary mouse wheel. The sign alone decides between zooming in and
    // out.
    QWheelEvent up(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&f.view.window, &up);
    QWheelEvent down(QPointF(200, 200), QPointF(200, 200), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&f.view.window, &down);
    EXPECT_EQ(f.callsNamed("drawingView", "zoomIn").size(), 1);
    EXPECT_EQ(f.callsNamed("drawingView", "zoomOut").size(), 1);
    // Two in all, matching the two wheel steps.
    EXPECT_EQ(f.callsNamed("markAction", "updateList").size(), 2);
}

TEST(MainView, ManualSortTakesClicksAndHasItsOwnMenu)
{
    MainViewFixture f;
    f.setOperation("manualSort");
    f.click(QPoint(321, 222));
    const QVariantList sorts = f.callsNamed("manualSort", "sort");
    ASSERT_EQ(sorts.size(), 1);
    // The sort gets the click in view pixels, unconverted, just as the rubber band selection does.
    EXPECT_EQ(sorts[0].toList()[0].toPointF(), QPointF(321, 222));
    EXPECT_TRUE(f.callsNamed("actionDispatch", "select").isEmpty());

    f.rightClick(QPoint(321, 222));
    EXPECT_TRUE(f.mainView->findChild<QObject *>("sortMenu")->property("visible").toBool());
    EXPECT_FALSE(f.mainView->findChild<QObject *>("contextMenu")->property("visible").toBool());
    // This entry belongs to block mode, which the test never turns on.
    EXPECT_FALSE(f.menuEntry("sortBlockIndex")->property("visible").toBool());
    f.trigger("resetAll");
    f.trigger("endSort");
    EXPECT_EQ(f.callsNamed("manualSort", "resetAll").size(), 1);
    EXPECT_EQ(f.callsNamed("manualSort", "endSort").size(), 1);
    // Ending the sort must also leave the operation, or further clicks would go on being taken as
    // sort clicks.
    EXPECT_EQ(f.operation(), "select");
}
