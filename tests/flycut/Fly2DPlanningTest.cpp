// Two-axis data preparation and the planning thread over the program's twelve
// managers and the card simulator: the checks before planning, sequential and
// parallel planning with one layer failing, and what the outcome leaves for
// process control and the preview.

#include "Fly2DPlanningFixture.h"

#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "editor/KDrawingView.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "flycut/CFlyScan2DMgr.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/Fly2DPreview.h"
#include "flycut/KFly2DManagersImp.h"
#include "jobedit/CDataModelManger.h"
#include "process/KCutter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>

namespace {

class Fly2DPlanning : public Fly2DPlanningFixture
{
};

} // namespace

TEST_F(Fly2DPlanning, TheChecksBeforePlanning)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    // Nothing collected.
    ASSERT_TRUE(plan());
    EXPECT_EQ(boxTexts(), QStringList{"数据为空不能进行数据规划！"});
    EXPECT_TRUE(preparedPlans().isEmpty());

    // A fill mode without a fill distance starts nothing.
    addToPlan(0, new KEntityCircle(10, 10, 3, 0, false));
    f->setFlyScanWorkMode(2);
    f->setFillDist(0);
    dialogs.reset();
    dialogs = std::make_unique<VarnokTest::ScriptedDialogs>();
    ASSERT_TRUE(plan());
    EXPECT_EQ(boxTexts(), QStringList{"二维飞行填充间距不能小于0！"});
    EXPECT_TRUE(preparedPlans().isEmpty());
    EXPECT_FALSE(f->dataReady());

    // Mode 0 takes no fill distance: it plans.
    f->setFlyScanWorkMode(0);
    ASSERT_TRUE(plan());
    EXPECT_EQ(preparedPlans(), QList<int>{0});
    EXPECT_TRUE(f->dataReady());
    EXPECT_TRUE(log->contains(QStringLiteral("数据规划成功")));
    // The run was the first to reach the editor in this process: its
    // dispatcher must still be served by the GUI thread, or a job started
    // later waits for ever on it.
    QCoreApplication::processEvents();
    EXPECT_EQ(KActionDispatch::instance()->thread(), QCoreApplication::instance()->thread());
}

TEST_F(Fly2DPlanning, AFailedLayerStopsSequentialPlanningAndLeavesNoDataReady)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    f->setDataReadySucceed(true); // an earlier success must not survive this run
    addToPlan(0, new KEntityLine(0, 0, 5, 5));
    addToPlan(1, new KEntityLine(0, 0, 6, 6));
    addToPlan(3, new KEntityLine(0, 0, 7, 7));
    failing << 1;
    // The states as the planning thread sets them; the connection ends with
    // the test.
    QList<bool> states;
    QObject guard;
    QObject::connect(f, &Fly2DCutPara::readyDataBtnCtrlChanged, &guard,
                     [&states, f] { states << f->readyDataBtnCtrl(); }, Qt::DirectConnection);
    ASSERT_TRUE(plan());
    EXPECT_EQ(preparedPlans(), (QList<int>{0, 1})) << "layer 4 is never started";
    EXPECT_TRUE(log->contains(QStringLiteral("数据规划失败")));
    EXPECT_FALSE(log->contains(QStringLiteral("数据规划成功")));
    EXPECT_FALSE(f->dataReady());
    EXPECT_EQ(states, (QList<bool>{false, true}));
    EXPECT_TRUE(f->readyDataBtnCtrl());
}

TEST_F(Fly2DPlanning, AllLayersPlannedInAFillModeShowSuccessAndThePreview)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    f->setFlyScanWorkMode(2);
    addToPlan(0, new KEntityCircle(10, 10, 3, 0, false));
    addToPlan(1, new KEntityCircle(30, 10, 3, 0, false));
    addToPlan(3, new KEntityCircle(50, 10, 3, 0, false));
    Fly2DPreview::instance()->resetPath();
    ASSERT_TRUE(plan());
    EXPECT_EQ(preparedPlans(), (QList<int>{0, 1, 3}));
    EXPECT_TRUE(f->dataReady());
    EXPECT_EQ(boxTexts(), QStringList{"数据规划成功"});
    // The run hands the shapes to the GUI thread.
    ASSERT_TRUE(VarnokTest::waitUntil([] {
        QCoreApplication::processEvents();
        return Fly2DPreview::instance()->paths().size() == 3;
    }));

    // A job opened afterwards: no data, no preview.
    f->setDataReadySucceed(false);
    EXPECT_FALSE(f->dataReady());
    EXPECT_TRUE(Fly2DPreview::instance()->paths().isEmpty());
}

TEST_F(Fly2DPlanning, ParallelPlanningIgnoresTheFlagOfAnEarlierRun)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    f->setMultiLayerSyncPlan(true);
    CDataModelManger::instance()->prepareOk = false; // left by a failed run
    addToPlan(0, new KEntityLine(0, 0, 5, 5));
    addToPlan(1, new KEntityLine(0, 0, 6, 6));
    addToPlan(3, new KEntityLine(0, 0, 7, 7));
    ASSERT_TRUE(plan());
    QList<int> got = preparedPlans();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (QList<int>{0, 1, 3}));
    EXPECT_TRUE(f->dataReady());
}

// Mixed cutting plans one layer at a time on the GUI thread.
TEST_F(Fly2DPlanning, OneLayerAtATime)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    CDataModelManger *model = CDataModelManger::instance();
    KDrawingView *view = KDrawingView::instance();

    // An empty canvas: nothing, and no message.
    view->setEntitiesCount(0);
    EXPECT_FALSE(f->readDataLayer(1));
    EXPECT_TRUE(boxTexts().isEmpty());
    EXPECT_TRUE(preparedPlans().isEmpty());

    // A fill the shape does not take: its reason, the button left off.
    KEntityHandle flat(new KEntityLine(3, 0, 3, 4));
    flat->setLayer(1);
    model->sourceEntities = {flat};
    view->setEntitiesCount(1);
    f->setFlyScanWorkMode(2);
    EXPECT_FALSE(f->readDataLayer(1));
    EXPECT_EQ(boxTexts(), QStringList{"图形宽度小于0，不能进行飞行填充规划"});
    EXPECT_FALSE(f->readyDataByLayerBtnCtrl());
    EXPECT_TRUE(preparedPlans().isEmpty());

    // Layer 2 planned while the GUI thread keeps serving its timers.
    f->setFlyScanWorkMode(0);
    KEntityHandle hole(new KEntityCircle(10, 10, 3, 0, false));
    hole->setLayer(2);
    model->sourceEntities = {flat, hole};
    imp()->manager(1)->setFacadeHook([this](int, NS_ORV_OFS2::CErrInfoStack &) {
        QThread::msleep(300);
        QMutexLocker lock(&mutex);
        prepared << 1;
        return 1;
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    EXPECT_TRUE(f->readDataLayer(2));
    timer.stop();
    EXPECT_EQ(preparedPlans(), QList<int>{1});
    EXPECT_EQ(model->fly2DLayerLists[1], QList<KEntityHandle>{hole});
    EXPECT_TRUE(log->contains(QStringLiteral("数据规划完成")));
    EXPECT_TRUE(f->readyDataByLayerBtnCtrl());
    EXPECT_GE(ticks, 5) << "the wait handles the GUI thread's events";
    model->sourceEntities.clear();
    view->setEntitiesCount(0);
}

// The exit during a planning run: the thread is joined before the
// cutter's managers go, so no running thread loses its managers.
TEST_F(Fly2DPlanning, ShutdownJoinsARunningPlanning)
{
    Fly2DCutPara *f = Fly2DCutPara::instance();
    std::atomic<bool> inside{false};
    imp()->manager(0)->setFacadeHook([&inside](int, NS_ORV_OFS2::CErrInfoStack &) {
        inside = true;
        QThread::msleep(500);
        return 1;
    });
    addToPlan(0, new KEntityLine(0, 0, 5, 5));
    addToPlan(2, new KEntityLine(0, 0, 6, 6));
    f->readyData();
    ASSERT_TRUE(VarnokTest::waitUntil([&inside] { return inside.load(); }));
    ASSERT_TRUE(f->isRunning());
    f->stopPlanning();
    EXPECT_FALSE(f->isRunning());
    EXPECT_EQ(preparedPlans(), QList<int>{}) << "no later layer starts";
    EXPECT_FALSE(f->dataReady());
    KFly2DManagers::current()->destroy();
    EXPECT_EQ(KFly2DManagers::current()->count(), 0);
    f->stopPlanning(); // nothing runs: nothing to do
}

// The program closed during a planning run: the shutdown stops the running
// manager, joins the planning thread before the managers go and returns
// from main with no thread left running.
TEST(Fly2DPlanningExit, ClosingDuringAPlanningRunEndsTheProgramCleanly)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(FLY_PLANNING_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nmanagers 0\nmissed 0\nready 0\n")) << err.constData();
    EXPECT_TRUE(err.contains("数据规划失败")) << err.constData();
}
