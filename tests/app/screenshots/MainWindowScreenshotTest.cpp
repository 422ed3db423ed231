// Pictures of the main window on the suite's X server: the ribbon at both
// sides of the selection group's width limit, the file menu with recent
// files, the left toolbar and the ribbon in another style.

#include "../MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"

namespace {

ScreenshotCheck screenshots()
{
    return ScreenshotCheck(QStringLiteral(VARNOK_SCREENSHOT_REF_DIR), QStringLiteral(VARNOK_SCREENSHOT_OUT_DIR));
}

QRect sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

// An administrator logged in at an idle machine: the start tab shows.
void loggedIn()
{
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable({true, true, true, true, true, true, true, true});
    AdminLogin::instance()->setFristLogin(false);
}

QImage settledShot(MainWindowTest::Window &w)
{
    QTest::mouseMove(w.window, QPoint(w.window->width() - 5, w.window->height() - 5));
    QTest::qWait(150);
    return ScreenshotCheck::grab(w.window);
}

} // namespace

TEST(MainWindowScreenshot, RibbonAtBothSidesOfTheSelectionLimit)
{
    loggedIn();
    for (const int width : {1127, 1128}) {
        MainWindowTest::Window w(false, QSize(width, 800));
        ASSERT_TRUE(w.window);
        emit AdminLogin::instance()->login();
        EXPECT_EQ(screenshots().check(settledShot(w), QStringLiteral("ribbon-start-%1").arg(width),
                                      sceneRect(w.item("region_MainTop"))),
                  QString());
    }
}

TEST(MainWindowScreenshot, FileMenuWithThreeRecentFiles)
{
    loggedIn();
    KUserSetting::instance()->setRecentFile(
        {"/home/operator/jobs/plate-a.dxf", "/home/operator/jobs/plate-b.dxf", "/home/operator/jobs/frame.jqc"});
    CUserParaConfig::instance()->setRecentFileCount(3);
    MainWindowTest::Window w(false, QSize(1280, 800));
    ASSERT_TRUE(w.window);
    ASSERT_TRUE(w.click("button_file"));
    QObject *menu = w.object("fileMenu");
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->property("opened").toBool(); }, 3000));
    auto *popup = menu->property("contentItem").value<QQuickItem *>()->parentItem();
    ASSERT_TRUE(popup);
    EXPECT_EQ(screenshots().check(settledShot(w), QStringLiteral("file-menu-recent"), sceneRect(popup)), QString());
}

TEST(MainWindowScreenshot, LeftToolbarColumn)
{
    loggedIn();
    MainWindowTest::Window w(false, QSize(1280, 800));
    ASSERT_TRUE(w.window);
    QQuickItem *column = w.item("toolColumn");
    ASSERT_TRUE(column);
    EXPECT_EQ(screenshots().check(settledShot(w), QStringLiteral("left-toolbar"), sceneRect(column)), QString());
}

TEST(MainWindowScreenshot, RibbonInTheWindows7Style)
{
    loggedIn();
    MainWindowTest::Window w(false, QSize(1280, 800));
    ASSERT_TRUE(w.window);
    emit AdminLogin::instance()->login();
    QMetaObject::invokeMethod(w.object("mainTop"), "chooseStyle", Q_ARG(QVariant, 4));
    EXPECT_EQ(screenshots().check(settledShot(w), QStringLiteral("ribbon-windows7"), sceneRect(w.item("region_MainTop"))),
              QString());
}
