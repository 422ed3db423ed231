// Pictures of the machine panel's buttons, the message area and the status
// bar on the suite's X server, with recording stand-ins behind them.

#include "ControlView.h"
#include "RecordingBackends.h"
#include "ScreenshotCheck.h"

namespace {

ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

// Takes the view by a non-const reference because the grab needs a pointer to its window.
QImage settledShot(ControlView &view)
{
    return ScreenshotCheck::settledGrab(&view.window);
}

// Gives the smallest whole-pixel rectangle that contains the item in scene coordinates. The item
// must not be null, so a name passed through itemOf has to exist.
QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// A name that is not found marks the test as failed but does not stop it; the caller then receives
// null.
QQuickItem *itemOf(const ControlView &view, const char *name)
{
    QQuickItem *found = findItem(qobject_cast<QQuickItem *>(view.root.get()), QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

TEST(MainRegionsScreenshot, MachineButtonsIdleAndRunning)
{
    ControlView view;
    // The back-ends are put into the engine before the document is loaded, so its bindings find
    // them on their first evaluation.
    RecordingBackends backends(view.engine);
    ASSERT_TRUE(view.load("import QtQuick 2.15\nMainRight { width: 349; height: 1100 }\n",
                          QStringLiteral("qrc:/ControlTest.qml"), QSize(349, 1100)));
    // Parks the pointer near the lower left corner, because a pointer resting on a button could
    // change how that button is drawn.
    QTest::mouseMove(&view.window, QPoint(2, 1090));
    const ScreenshotCheck check = screenshots();
    // The region is measured once and used for both pictures, so a button that moves or changes
    // size between the two states shows up as a difference.
    const QRect grid = sceneRect(itemOf(view, "machineButtons"));
    EXPECT_EQ(check.check(settledShot(view), "machineButtons-idle", grid), QString());

    QObject *p = backends.object("processAction");
    // These five flags together make up the running state: start and locating are off, pause and
    // stop are on, and the machine is no longer idle.
    p->setProperty("startBtn", false);
    p->setProperty("pauseBtn", true);
    p->setProperty("stopBtn", true);
    p->setProperty("enableProcessBtnCtrl", false);
    p->setProperty("enableMarkLocateBtnCtrl", false);
    EXPECT_EQ(check.check(settledShot(view), "machineButtons-running", grid), QString());
}

TEST(MainRegionsScreenshot, MessageAreaWithALineInEachTab)
{
    ControlView view;
    RecordingBackends backends(view.engine);
    ASSERT_TRUE(view.load("import QtQuick 2.15\nMainBottom { width: 900; height: 160 }\n",
                          QStringLiteral("qrc:/ControlTest.qml"), QSize(900, 160)));
    QObject *canvas = backends.object("drawingView");
    QMetaObject::invokeMethod(canvas, "notifyDrawInfo", Q_ARG(QString, QStringLiteral("请选择第一点")));
    QMetaObject::invokeMethod(canvas, "notifyMessage", Q_ARG(QString, QStringLiteral("设置平台的相对零点")));
    QMetaObject::invokeMethod(canvas, "notifyWarning", Q_ARG(QString, QStringLiteral("X轴正限位报警")), Q_ARG(int, 1));
    // The stamps are fixed so the pictures do not depend on the clock.
    const struct
    {
        const char *view;
        const char *line;
    } lines[] = {{"drawView", "2026年1月2日 03:04:05.006 >> 请选择第一点"},
                 {"systemView", "2026年1月2日 03:04:05.007 >> 设置平台的相对零点"},
                 {"alarmView", "2026年1月2日 03:04:05.008 >> X轴正限位报警"}};
    // This has to come after the notifications, since each of them puts a line with the current
    // time into its view.
    for (const auto &l : lines)
        itemOf(view, l.view)->setProperty("text", QString::fromUtf8(l.line));
    QTest::mouseMove(&view.window, QPoint(890, 150));
    const ScreenshotCheck check = screenshots();
    const QRect whole(0, 0, 900, 160);
    const char *const names[] = {"messageArea-draw", "messageArea-system", "messageArea-alarm"};
    for (int tab = 0; tab < 3; ++tab) {
        // The tab number is also the index into the lines and the picture names. All three must
        // keep the order draw, system, alarm, or a picture is compared with the wrong reference.
        itemOf(view, "messageTabs")->setProperty("currentIndex", tab);
        // A blinking cursor would be in the picture or not depending on the moment of the grab.
        itemOf(view, lines[tab].view)->setProperty("cursorVisible", false);
        EXPECT_EQ(check.check(settledShot(view), names[tab], whole), QString()) << names[tab];
    }
}

TEST(MainRegionsScreenshot, StatusBar)
{
    ControlView view;
    RecordingBackends backends(view.engine);
    ASSERT_TRUE(view.load("import QtQuick 2.15\nMainStatusBar { width: 1400 }\n", QStringLiteral("qrc:/ControlTest.qml"),
                          QSize(1400, 30)));
    backends.set("motionControlManager", "currentX", 12.34567);
    // Rounds to zero at three decimals, so the picture also covers a tiny negative position.
    backends.set("motionControlManager", "currentY", -0.0004);
    backends.set("motionControlManager", "currentZ", 5.0);
    backends.set("actionDispatch", "worldMousePosition", QPointF(101.5, -20.25));
    backends.set("drawingView", "entitiesCount", 128);
    backends.set("drawingView", "selectedCount", 4);
    // Adds the second Z axis, so the picture shows the position block at its wider size.
    backends.set("hardwareConfig", "haveAxisZ2", true);
    EXPECT_EQ(screenshots().check(settledShot(view), "statusBar", QRect(0, 0, 1400, 30)), QString());
}
