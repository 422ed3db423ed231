// Pictures of the canvas view on the suite's X server: rulers, the selection
// frame in both modes and a polyline in progress, compared with screenshots/.
// Each picture is taken once the view shows the state it pictures.

#include "MainViewFixture.h"

#include "ScreenshotCheck.h"

#include <QCursor>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QScreen>

#include <algorithm>

namespace {

ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_MAINVIEW_DIR "/screenshots"),
                           QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

// Both rulers built for 250 px/mm with the world's zero at view (130, 300)
// (their first majors a 250 px step before the window's edge: at -120 and
// -200) and both marks at the mouse.
bool rulersShowTheViewAndTheMouse(const MainViewFixture &f, QPoint mouse)
{
    const QQuickItem *top = f.view.item("topRuler");
    const QQuickItem *left = f.view.item("leftRuler");
    return top->property("step").toDouble() == 25 && top->property("start").toDouble() == -120
           && left->property("step").toDouble() == 25 && left->property("start").toDouble() == -200
           && f.mainView->property("mousePos").toPointF() == QPointF(mouse)
           && f.view.item("topRulerMarker")->x() == mouse.x() && f.view.item("leftRulerMarker")->y() == mouse.y();
}

// Counts the window system's enter events of one window.
class EnterCounter : public QObject
{
public:
    explicit EnterCounter(QWindow *window) : m_window(window) {}
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Enter && event->spontaneous())
            ++count;
        return false;
    }

private:
    QWindow *m_window;
};

} // namespace

TEST(MainViewScreenshot, RulersAtFactor250WithTheMouseMarker)
{
    MainViewFixture f;
    f.viewAt(250.0, QPointF(130, 300));
    // The first move only enters the window.
    f.move(QPoint(290, 190));
    f.move(QPoint(300, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rulersShowTheViewAndTheMouse(f, QPoint(300, 200)); }, kHangBoundMs));
    const QImage shot = ScreenshotCheck::settledGrab(&f.view.window);
    // Nothing but the test moved the mouse while the picture settled.
    ASSERT_TRUE(rulersShowTheViewAndTheMouse(f, QPoint(300, 200)));
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(shot, "rulers-top", QRect(0, 0, 800, 25)), QString());
    EXPECT_EQ(check.check(shot, "rulers-left", QRect(0, 0, 25, 700)), QString());
}

// The suite's X server keeps its pointer where it started, and a window
// mapped and unmapped over it (another test's, run beside this one) sends
// the window below enter and leave events there: the view must keep the
// mouse the test drives. Here the view lies under the resting pointer and a
// window of its own size comes and goes over it until the server has sent
// the view an enter (another test's window may lie on top for a while).
TEST(MainViewScreenshot, TheServersPointerNeverMovesTheMarker)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the suite's X server";
    MainViewFixture f;
    const QPoint pointer = QCursor::pos(f.view.window.screen());
    const QRect screen = f.view.window.screen()->geometry();
    const QPoint corner(std::clamp(pointer.x() - 400, screen.left(), screen.right() - 800),
                        std::clamp(pointer.y() - 350, screen.top(), screen.bottom() - 700));
    f.view.window.setPosition(corner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.view.window.geometry().contains(pointer); }, kHangBoundMs));
    const QPoint under = pointer - corner;
    ASSERT_NE(under, QPoint(300, 200));
    f.viewAt(250.0, QPointF(130, 300));
    f.move(QPoint(290, 190));
    f.move(QPoint(300, 200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rulersShowTheViewAndTheMouse(f, QPoint(300, 200)); }, kHangBoundMs));

    // Installed last, the counter sees the window system's enters before
    // the suite's filter drops them.
    EnterCounter enters(&f.view.window);
    qApp->installEventFilter(&enters);
    for (int attempt = 0; attempt < 5; ++attempt) {
        f.view.window.raise();
        QRasterWindow cover;
        cover.setGeometry(QRect(corner, QSize(800, 700)));
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        cover.hide();
        if (QTest::qWaitFor([&] { return enters.count > 0; }, 2000))
            break;
    }
    qApp->removeEventFilter(&enters);
    ASSERT_GT(enters.count, 0) << "the X server sent the view no enter";
    EXPECT_TRUE(rulersShowTheViewAndTheMouse(f, QPoint(300, 200)))
        << "the marks went to " << f.view.item("topRulerMarker")->x() << ", "
        << f.view.item("leftRulerMarker")->y() << " (the server's pointer rests at " << under.x() << ", "
        << under.y() << ")";
}

TEST(MainViewScreenshot, SelectionFrameInBothModes)
{
    MainViewFixture f;
    f.service("actionDispatch")->setProperty("box", QRectF(10, 20, 40, 30));
    QMetaObject::invokeMethod(f.service("drawingView"), "notifyUpdate");
    f.move(QPoint(700, 600));
    QObject *frame = f.mainView->findChild<QObject *>(QStringLiteral("frameLayer"));
    ASSERT_NE(frame, nullptr);
    // The frame with its handles, its centre a cross, then a circle.
    const auto framed = [frame](bool rotating) {
        const QString path = frame->property("framePath").toString();
        return !path.isEmpty() && !frame->property("handlePath").toString().isEmpty()
               && path.contains(QLatin1String(" A ")) == rotating;
    };
    const QRect region(180, 80, 440, 340);
    const ScreenshotCheck check = screenshots();
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(false); }, kHangBoundMs));
    EXPECT_EQ(check.check(ScreenshotCheck::settledGrab(&f.view.window), "frame-translate", region), QString());
    f.mainView->setProperty("rotateMode", true);
    f.move(QPoint(710, 600));
    ASSERT_TRUE(QTest::qWaitFor([&] { return framed(true); }, kHangBoundMs));
    EXPECT_EQ(check.check(ScreenshotCheck::settledGrab(&f.view.window), "frame-rotate", region), QString());
}

// Each step waits for the state it leads to (a click while the context menu
// still closes would go to the menu), and the picture is taken once the view
// shows what it pictures.
TEST(MainViewScreenshot, PolylineWithAnArcAndTheTrackLine)
{
    MainViewFixture f;
    QObject *menu = f.menuEntry("contextMenu");
    ASSERT_NE(menu, nullptr);
    QObject *input = f.mainView->findChild<QObject *>(QStringLiteral("inputLayer"));
    ASSERT_NE(input, nullptr);
    auto segment = [&](QPoint at, const char *entry) {
        f.rightClick(at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, kHangBoundMs));
        f.trigger(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->property("visible").toBool(); }, kHangBoundMs));
    };
    f.setOperation("drawPolyline");
    f.click(QPoint(200, 150));
    f.click(QPoint(400, 150));
    segment(QPoint(400, 150), "arcSegment");
    ASSERT_TRUE(f.mainView->property("arcSegment").toBool());
    f.click(QPoint(400, 350));
    segment(QPoint(400, 350), "straightSegment");
    // 2 px off the horizontal through the last vertex: tracked onto it.
    f.move(QPoint(250, 352));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return f.mainView->property("mousePos").toPointF() == QPointF(250, 352)
                   && !input->property("trackPath").toString().isEmpty()
                   && input->property("whitePath").toString().contains(QLatin1String(" A "));
        },
        kHangBoundMs));
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(ScreenshotCheck::settledGrab(&f.view.window), "polyline-arc-track",
                          QRect(150, 100, 500, 300)),
              QString());
}
