// The coil windows reached from the main window as the operator does: the
// ribbon's "卷料参数" by machine type, the task dialog's neighbours, and the
// platform zero taken from the simulated card.

#include "app/CapFileTableModel.h"
#include "app/uiStyle.h"
#include "automation/CapPara.h"
#include "machineparams/AdminLogin.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "motion/MccBinding.h"
#include "process/CProcessAction.h"
#include "tools/cardsim/CardSimRunner.h"

#include "tests/machineparams/DialogTestSupport.h"
#include "MainWindowSupport.h"
#include "VarnokTest.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QQuickWindow *shown(MainWindowTest::Window &w, const char *file)
{
    auto *window = qobject_cast<QQuickWindow *>(w.dialog(QString::fromLatin1(file)));
    EXPECT_TRUE(window) << file;
    if (window)
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, 5000)) << file;
    return window;
}

void clickIn(QQuickWindow *window, const char *name)
{
    ParamTest::DialogView::clickItem(window, ParamTest::DialogView::find(window->contentItem(), name),
                                     QString::fromLatin1(name));
}

} // namespace

TEST(CoilWindows, RibbonOpensTheCoilDialogOfTheMachineTypeAndItsNeighbours)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    ASSERT_NE(port, 0);
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
    HIMCCBase *card = CMotionControlManager::instance()->card();
    ASSERT_TRUE(card->SetPara(CMotionControlManager::cardRecord()) && card->Config() && card->Open());
    CMotionControlManager::instance()->setCurPlatNo(1);
    QDir().mkpath(qEnvironmentVariable("VARNOK_APP_DIR"));
    {
        QFile defaults(uiStyle::defaultsFile());
        ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
        defaults.write("[passwords]\nservice=kom482\n");
    }
    CapPara *para = CapPara::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    hardware->setAxisCtrlMode(2);
    CapFileTableModel::instance()->clear();
    CProcessAction::instance()->setEnableProcessBtnCtrl(true);
    CProcessAction::instance()->setEmergencyStopCtrl(true);
    AdminLogin::instance()->setUser({true, false, false});
    AdminLogin::instance()->setButtonEnable(QList<bool>({true, true, true, true, true, true, true, true}));
    MainWindowTest::Window w(false);
    ASSERT_TRUE(w.window);
    w.object(QStringLiteral("mainTop"))->setProperty("currentTab", 0);
    QCoreApplication::processEvents();

    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *task = shown(w, "CapTaskmgrDialog.qml");
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("卷料自动化"));
    EXPECT_EQ(CapFileTableModel::instance()->rowCount(), 0);
    const auto field = [&](const char *name) { return ParamTest::DialogView::find(task->contentItem(), name); };
    ASSERT_TRUE(field("field_coilArea"));
    EXPECT_EQ(field("field_coilArea")->property("text").toString(), QStringLiteral("0"));
    EXPECT_FALSE(field("field_coilWidth")->isEnabled());
    clickIn(task, "passwordButton");
    QQuickItem *password = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            password = field("passwordField");
            return password && password->isVisible();
        },
        3000));
    password->setProperty("text", QStringLiteral("kom482"));
    QMetaObject::invokeMethod(password, "accepted");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field("field_coilWidth")->isEnabled(); }, 3000));

    card->SetZero(0, 0);
    sim->setMotorPosition(1, 41250.0);
    sim->setMotorPosition(2, 8500.0);
    clickIn(task, "platformButton");
    QQuickWindow *platform = shown(w, "CapPlatformDialog.qml");
    ASSERT_TRUE(platform);
    EXPECT_EQ(platform->title(), QStringLiteral("卷料平台参数"));
    clickIn(platform, "passwordButton");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            password = ParamTest::DialogView::find(platform->contentItem(), QStringLiteral("passwordField"));
            return password && password->isVisible();
        },
        3000));
    password->setProperty("text", QStringLiteral("kom482"));
    QMetaObject::invokeMethod(password, "accepted");
    QQuickItem *current = ParamTest::DialogView::find(platform->contentItem(), "currentPositionButton");
    ASSERT_TRUE(current);
    EXPECT_TRUE(QTest::qWaitFor([current] { return current->isEnabled(); }, 3000));
    clickIn(platform, "currentPositionButton");
    EXPECT_EQ(para->firstZeroX(), 41.25);
    EXPECT_EQ(para->firstZeroY(), 8.5);
    platform->close();

    clickIn(task, "capLogButton");
    QQuickWindow *log = shown(w, "CapLogDialog.qml");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->title(), QStringLiteral("生产记录"));
    log->close();

    // The simple coil machine with a W axis: the same button, the other
    // dialog; the task dialog closes.
    hardware->setHaveAxisW(true);
    hardware->setAxisCtrlMode(3);
    EXPECT_TRUE(QTest::qWaitFor([task] { return !task->isVisible(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.click(QStringLiteral("button_capPara")));
    QQuickWindow *simple = shown(w, "CapParaDialog.qml");
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->title(), QStringLiteral("卷料自动化"));
    QQuickItem *pull = ParamTest::DialogView::find(simple->contentItem(), "pullAxisButton");
    ASSERT_TRUE(pull);
    EXPECT_TRUE(pull->isVisible());
    simple->close();

    hardware->setHaveAxisW(false);
    hardware->setAxisCtrlMode(0);
    card->Close();
    unbindMccLibrary();
    for (const QString &warning : w.warnings)
        EXPECT_FALSE(warning.contains("TypeError") || warning.contains("ReferenceError")) << warning.toStdString();
}
