// Pictures of the main window on the suite's X server: the ribbon at both
// sides of the selection group's width limit, the file menu with recent
// files, the left toolbar, the ribbon in another style, and the ribbon and
// the machine panel at 1366 x 768 and 1920 x 1080 in Chinese and English.

#include "../MainWindowSupport.h"

#include "ScreenshotCheck.h"

#include "layers/CUserParaConfig.h"
#include "machineparams/AdminLogin.h"
#include "process/CProcessAction.h"
#include "settings/KUserSetting.h"

#include <QTranslator>

#include <algorithm>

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

// The mouse parked in the corner, away from every pictured control.
QImage settledShot(MainWindowTest::Window &w)
{
    QTest::mouseMove(w.window, QPoint(w.window->width() - 5, w.window->height() - 5));
    return ScreenshotCheck::settledGrab(w.window);
}

// No caption on the ribbon's tab runs past its button, its group or the
// ribbon.
void checkRibbonFits(QQuickItem *ribbon, int tab)
{
    for (const QString &caption : ScreenshotCheck::overflowingCaptions(ribbon, QRectF(sceneRect(ribbon))))
        ADD_FAILURE() << "tab " << tab << ": " << caption.toStdString();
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
        {"/home/operator/jobs/plate-a.dxf", "/home/operator/jobs/plate-b.dxf", "/home/operator/jobs/frame.vkc"});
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

// The window at the smallest screen it is sold for and at full HD, in
// Chinese and in English: the ribbon and the machine panel as pictures, and
// what must hold whatever the pictures: no ribbon tab title wider than its
// tab, no caption of the machine buttons running past its button, and the
// panel's last entries reachable by scrolling it.
TEST(MainWindowScreenshot, RibbonAndPanelAtBothSizesInBothLanguages)
{
    Q_INIT_RESOURCE(varnok_translations);
    loggedIn();
    for (const MainWindowTest::Language &l : MainWindowTest::languages) {
        const MainWindowTest::LanguageScope language(l);
        for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2x%3").arg(QLatin1String(l.name)).arg(size.width()).arg(size.height()).toStdString());
            MainWindowTest::Window w(false, size);
            ASSERT_TRUE(w.window);
            emit AdminLogin::instance()->login();
            // The first style, whichever an earlier test chose.
            QMetaObject::invokeMethod(w.object("mainTop"), "chooseStyle", Q_ARG(QVariant, 0));
            QCoreApplication::processEvents();

            for (int tab = 0; tab < 7; ++tab) {
                QQuickItem *t = w.item(QStringLiteral("ribbonTab_%1").arg(tab));
                ASSERT_TRUE(t);
                for (QQuickItem *child : t->childItems()) {
                    if (child->property("text").isValid()) {
                        EXPECT_LE(child->property("contentWidth").toReal(), t->width()) << tab;
                    }
                }
            }
            QQuickItem *buttons = w.item(QStringLiteral("machineButtons"));
            ASSERT_TRUE(buttons);
            for (QQuickItem *button : buttons->childItems()) {
                QQuickItem *label = nullptr;
                for (QQuickItem *child : button->childItems())
                    if (child->objectName() == QLatin1String("label"))
                        label = child;
                if (!label || label->property("text").toString().isEmpty())
                    continue;
                EXPECT_LE(label->x() + label->property("contentWidth").toReal(), button->width() + 0.5)
                    << button->objectName().toStdString();
            }

            const QString name = QStringLiteral("%1-%2x%3").arg(QLatin1String(l.name)).arg(size.width()).arg(size.height());
            const QImage shot = settledShot(w);
            EXPECT_EQ(screenshots().check(shot, QStringLiteral("ribbon-") + name, sceneRect(w.item("region_MainTop"))),
                      QString());
            EXPECT_EQ(screenshots().check(shot, QStringLiteral("panel-") + name, sceneRect(w.item("region_MainRight"))),
                      QString());

            // On every tab: no caption wider than its ribbon button, no
            // title wider than its group.
            for (int tab = 0; tab < 7; ++tab) {
                ASSERT_TRUE(w.click(QStringLiteral("ribbonTab_%1").arg(tab)));
                checkRibbonFits(w.item("region_MainTop"), tab);
            }
            ASSERT_TRUE(w.click(QStringLiteral("ribbonTab_0")));

            // Scrolled to its end, the panel shows its last check boxes.
            QQuickItem *panel = w.item(QStringLiteral("machinePanel"));
            ASSERT_TRUE(panel);
            panel->setProperty("contentY", std::max(0.0, panel->property("contentHeight").toReal() - panel->height()));
            QCoreApplication::processEvents();
            const QRectF shown = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            for (const char *entry : {"processAllCheck", "ccdZeroCheck", "autoProcessCheck"}) {
                QQuickItem *item = w.item(QLatin1String(entry));
                ASSERT_TRUE(item) << entry;
                EXPECT_TRUE(shown.contains(sceneRect(item))) << entry;
            }
        }
    }
}
