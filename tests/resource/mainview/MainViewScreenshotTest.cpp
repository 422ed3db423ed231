// Pictures of the canvas view on the suite's X server: rulers, the selection
// frame in both modes and a polyline in progress, compared with screenshots/.

#include "MainViewFixture.h"

#include "ScreenshotCheck.h"

namespace {

ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_MAINVIEW_DIR "/screenshots"),
                           QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

QImage settledShot(MainViewFixture &f)
{
    QTest::qWait(150);
    return ScreenshotCheck::grab(&f.view.window);
}

} // namespace

TEST(MainViewScreenshot, RulersAtFactor250WithTheMouseMarker)
{
    MainViewFixture f;
    f.viewAt(250.0, QPointF(130, 300));
    // The first move only enters the window.
    f.move(QPoint(290, 190));
    f.move(QPoint(300, 200));
    EXPECT_EQ(f.mainView->property("mousePos").toPointF(), QPointF(300, 200));
    const QImage shot = settledShot(f);
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(shot, "rulers-top", QRect(0, 0, 800, 25)), QString());
    EXPECT_EQ(check.check(shot, "rulers-left", QRect(0, 0, 25, 700)), QString());
}

TEST(MainViewScreenshot, SelectionFrameInBothModes)
{
    MainViewFixture f;
    f.service("actionDispatch")->setProperty("box", QRectF(10, 20, 40, 30));
    QMetaObject::invokeMethod(f.service("drawingView"), "notifyUpdate");
    f.move(QPoint(700, 600));
    const QRect region(180, 80, 440, 340);
    const ScreenshotCheck check = screenshots();
    EXPECT_EQ(check.check(settledShot(f), "frame-translate", region), QString());
    f.mainView->setProperty("rotateMode", true);
    f.move(QPoint(710, 600));
    EXPECT_EQ(check.check(settledShot(f), "frame-rotate", region), QString());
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
    EXPECT_EQ(check.check(ScreenshotCheck::grab(&f.view.window), "polyline-arc-track", QRect(150, 100, 500, 300)),
              QString());
}
