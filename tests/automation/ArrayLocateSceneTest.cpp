// The per-block locating of the two-platform array on the simulated machine:
// the program's mark locator and its automatic thread find each block's
// marks in the card simulator's camera scene, and the array cut then cuts
// each block at its located zero.

#include "tests/vision/LocatingMachine.h"
#include "tests/vision/SceneFixture.h"
#include "tests/vision/SceneView.h"

#include "automation/DualPlatAutoProcess.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/KVisionView.h"

#include <QThread>

#include <cmath>
#include <functional>

namespace {

// The job's one module: two marks 10 mm apart.
const QList<QPointF> kMarks = {{10, 10}, {20, 10}};
// Each block's marks lie this far from where its nominal zero puts them.
const QPointF kShift(0.12, -0.06);

} // namespace

class ArrayLocateScene : public SceneFixture
{
protected:
    void SetUp() override
    {
        // Before the status poll starts: its card client reads the environment.
        qputenv("VARNOK_MVS_LIBRARY", CAMSIM_MVS_LIBRARY_PATH);
        SceneFixture::SetUp();
        LocatingMachine::setUp(kept);
        kept.keep(CUserParaConfig::instance(), {"useAutoProcess"});
        CamSimEngine::instance()->setTimeScale(0);
        KWait::setTimeScale(0.05);
        KCutter::instance()->switchPlatform(1);
        prepareSceneView(view);
        ASSERT_FALSE(view->cameraName().isEmpty());
        card.SetZero(0, 0);

        MarkModule module;
        module.moduleNo = 1;
        module.status = QStringLiteral("[N]");
        module.markCount = kMarks.size();
        for (int j = 0; j < kMarks.size(); ++j)
            module.marks[std::size_t(j)] = {kMarks[j].x(), kMarks[j].y(), 0, 0};
        locator->modules = {module};
        locator->templateNames = QVector<QString>(kMarks.size()).toList();
        locator->refreshTableData();
        for (auto &platform : locator->blockModules)
            for (QList<MarkModule> &list : platform)
                list.clear();

        dual->stopRequested = false;
        dual->setNumberX(2);
        dual->setNumberY(2);
        dual->setOffsetX(60);
        dual->setOffsetY(40);
        dual->setUseArrayLocator(true);
        dual->resetArrayList();
        dual->prepareArrayOrder();
        dual->buildCutBlockIndex();
        dual->clearBlockZeros();
    }
    void TearDown() override
    {
        DualPlatAutoProcess::setBlockRunHook({});
        locator->autoRepeatThread.stopRequested = true;
        locator->requestStop();
        waitFor([&] { return locator->autoRepeatThread.isFinished() && !locator->running; });
        view->stopLive();
        view->setTypeIndex(0);
        kept.restore();
        SceneFixture::TearDown();
        qunsetenv("VARNOK_MVS_LIBRARY");
    }
    // Circles of 0.5 mm for block (j, r) from the zero (x0, y0), shifted.
    void marksOfBlock(int j, int r, QPointF zero)
    {
        for (const QPointF &p : kMarks) {
            const QPointF at = p + zero + QPointF(j * 60, r * 40) + kShift;
            ASSERT_TRUE(addMark(CardSimSceneMark::circle(at.x(), at.y(), 0.5)));
        }
    }
    // Runs work on a worker while this thread handles events.
    bool onWorker(const std::function<void()> &work)
    {
        QThread *worker = QThread::create(work);
        worker->start();
        const bool ended = waitFor([&] { return worker->isFinished(); }, 12 * kHangBoundMs);
        worker->wait();
        delete worker;
        return ended;
    }
    QPointF zero1() const
    {
        double x = 0, y = 0;
        const_cast<MCC_TEST_BASIC &>(card).GetZero(&x, &y);
        return {x, y};
    }

    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    KVisionView *view = KVisionView::instance();
    PropertyKeeper kept;
    VarnokTest::ScriptedDialogs dialogs;
};

TEST_F(ArrayLocateScene, EachBlockIsLocatedAtItsOwnZeroAndCutThere)
{
    const QPointF start(5, 3);
    for (int r = 0; r < 2; ++r)
        for (int j = 0; j < 2; ++j)
            marksOfBlock(j, r, start);
    VarnokTest::MessageCapture log;
    const std::atomic<bool> stop{false};

    ASSERT_TRUE(onWorker([&] { dual->locateArrayBlocks(1, start.x(), start.y(), &stop); }));

    EXPECT_TRUE(dual->plat1LocateOk);
    EXPECT_EQ(zero1(), start);
    // Visit order (0,0) (1,0) (1,1) (0,1).
    const QList<QPoint> blocks = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int t = 0; t < 4; ++t) {
        const QPointF nominal = start + QPointF(blocks[t].x() * 60, blocks[t].y() * 40);
        EXPECT_EQ(log.count(QStringLiteral("平台1阵列块%1开始定位").arg(t + 1)), 1);
        EXPECT_EQ(log.count(QString::asprintf("平台1新零点：X=%.3f,Y=%.3f", nominal.x(), nominal.y())), 1);
        const std::pair<double, double> located = dual->blockZero(1, t);
        EXPECT_NEAR(located.first, nominal.x() + kShift.x(), 0.02) << t;
        EXPECT_NEAR(located.second, nominal.y() + kShift.y(), 0.02) << t;
        ASSERT_EQ(locator->blockModules[0][std::size_t(t)].size(), 1) << t;
        EXPECT_EQ(locator->blockModules[0][std::size_t(t)][0].moduleNo, 1);
    }
    EXPECT_TRUE(locator->blockModules[0][4].isEmpty());
    EXPECT_TRUE(locator->blockModules[1][0].isEmpty());

    // The cut with a camera axis sets each block's located zero before its run.
    CHardwareConfig::instance()->setHaveCCDAxis(true);
    QList<QPointF> runZeros;
    QList<int> runIndices;
    DualPlatAutoProcess::setBlockRunHook([&] {
        runZeros << zero1();
        runIndices << dual->currentIndex();
        return true;
    });
    CProcessAction::instance()->setCutSucceeded(true);
    bool answer = false;
    ASSERT_TRUE(onWorker([&] { answer = dual->cutArray(); }));
    CHardwareConfig::instance()->setHaveCCDAxis(false);
    EXPECT_TRUE(answer);
    ASSERT_EQ(runZeros.size(), 4);
    EXPECT_EQ(runIndices, QList<int>({0, 1, 2, 3}));
    for (int t = 0; t < 4; ++t) {
        const std::pair<double, double> located = dual->blockZero(1, t);
        EXPECT_NEAR(runZeros[t].x(), located.first, 1e-3) << t;
        EXPECT_NEAR(runZeros[t].y(), located.second, 1e-3) << t;
    }
}

TEST_F(ArrayLocateScene, ABlockWithoutMarksFailsThePlatformAndTheNextIsStillLocated)
{
    // Block 1 (1, 0) shows no mark; the others do.
    const QPointF start(0, 0);
    marksOfBlock(0, 0, start);
    marksOfBlock(1, 1, start);
    marksOfBlock(0, 1, start);
    CameraSettingParameter::instance()->setMaxRecognizeDelay(300);
    // The camera rides its own X axis (motor 8), as on this machine.
    CardSimSceneCamera camera;
    camera.xMotor = 8;
    ASSERT_TRUE(setCamera(0, camera));
    view->reconnect();
    QString reply;
    card.GetResponseText(QStringLiteral("#8->1000W2"), reply);
    CHardwareConfig::instance()->setHaveCCDAxis(true);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    VarnokTest::MessageCapture log;
    const std::atomic<bool> stop{false};

    ASSERT_TRUE(onWorker([&] { dual->locateArrayBlocks(1, start.x(), start.y(), &stop); }));
    CHardwareConfig::instance()->setHaveCCDAxis(false);

    EXPECT_FALSE(dual->plat1LocateOk);
    EXPECT_EQ(log.count(QStringLiteral("平台1自动定位失败,停止识别！")), 1) << log.texts().join('|').toStdString();
    for (int t = 1; t <= 4; ++t)
        EXPECT_EQ(log.count(QStringLiteral("平台1阵列块%1开始定位").arg(t)), 1) << t;
    // The block after the failed one found its marks.
    const std::pair<double, double> located = dual->blockZero(1, 2);
    EXPECT_NEAR(located.first, 60 + kShift.x(), 0.02);
    EXPECT_NEAR(located.second, 40 + kShift.y(), 0.02);
    EXPECT_EQ(zero1(), start);
}

// The production's camera cycle on a machine with a camera axis: platform 1
// is located from its initial zero over the scene, cut once and given its
// initial zero back; with no marks in the scene it is unloaded uncut.
TEST_F(ArrayLocateScene, TheCameraCycleLocatesBeforeTheCutAndUnloadsAPlatformItCannotLocate)
{
    const QPointF start(5, 3);
    kept.keep(dual, {"usePLC", "testMode", "plat1ProcessCount", "locPosAbsY1", "loadPosAbsY1", "unLoadPosAbsY1"});
    for (const bool marks : {true, false}) {
        SCOPED_TRACE(marks ? "marks" : "no marks");
        sim->clearScene();
        if (marks)
            marksOfBlock(0, 0, start);
        card.SetZero(start.x(), start.y());
        dual->setNumberX(1);
        dual->setNumberY(1);
        dual->resetArrayList();
        // Unloading waits for the PLC's answer, which never comes: one cut at most.
        dual->setUsePLC(true);
        dual->setTestMode(true);
        dual->setPlat1ProcessCount(0);
        dual->setLocPosAbsY1(start.y());
        dual->setLoadPosAbsY1(start.y());
        dual->setUnLoadPosAbsY1(start.y());
        CHardwareConfig::instance()->setHaveCCDAxis(true);
        // The production's own locating mode: a failure clears the platform's locate flag.
        CUserParaConfig::instance()->setUseAutoProcess(!marks);
        CProcessAction::instance()->setCutSucceeded(true);
        QMutex runsLock;
        int platform1Runs = 0;
        DualPlatAutoProcess::setBlockRunHook([&] {
            QMutexLocker lock(&runsLock);
            if (KCutter::instance()->getCurPlatNo() == 1)
                ++platform1Runs;
            return true;
        });
        VarnokTest::MessageCapture log;

        dual->startAutoProcess();
        const QString end = marks ? QStringLiteral("平台1切割完成") : QStringLiteral("平台1定位失败，移到下料位");
        const bool reached = waitFor([&] { return log.contains(end); }, 12 * kHangBoundMs);
        waitFor([&] { return zero1() == start; });
        const QPointF after = zero1();
        dual->stopAutoProcess();
        EXPECT_TRUE(waitFor([&] { return !dual->isRunning(); }, 12 * kHangBoundMs));
        dual->wait();
        CHardwareConfig::instance()->setHaveCCDAxis(false);
        DualPlatAutoProcess::setBlockRunHook({});
        ASSERT_TRUE(reached) << log.texts().mid(0, 40).join('|').toStdString();

        EXPECT_EQ(log.count(QStringLiteral("平台1原零点：X=5.000,Y=3.000")), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("平台1到定位点位置")));
        EXPECT_EQ(log.count(QStringLiteral("平台1开始定位")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1定位完成")), marks ? 1 : 0);
        EXPECT_EQ(log.contains(QStringLiteral("平台1定位失败，移到下料位")), !marks);
        {
            QMutexLocker lock(&runsLock);
            EXPECT_EQ(platform1Runs, marks ? 1 : 0);
        }
        EXPECT_EQ(after, start) << "the initial zero is back after the cut";
        EXPECT_EQ(dual->plat1ProcessCount(), marks ? 1 : 0);
    }
}
