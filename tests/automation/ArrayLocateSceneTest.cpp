// The per-block locating of the two-platform array on the simulated machine:
// the program's mark locator and its automatic thread find each block's
// marks in the card simulator's camera scene, and the array cut then cuts
// each block at its located zero; the production's camera cycle locates a
// platform (or each block of its grid) before the cut.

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
    // The camera rides its own X axis (motor 8), as on a machine with a camera
    // axis: the locator moves and reads that axis there.
    void cameraOnItsOwnAxis()
    {
        CardSimSceneCamera camera;
        camera.xMotor = 8;
        ASSERT_TRUE(setCamera(0, camera));
        view->reconnect();
        QString reply;
        card.GetResponseText(QStringLiteral("#8->1000W2"), reply);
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
    cameraOnItsOwnAxis();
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

// The production's camera cycle on a machine whose camera rides its own X
// axis (motor 8). Platform 1 is loaded by the PLC ("左上料完成" held on) and
// platform 2 never is (its input is not wired), so platform 1 alone takes the
// camera and the cutter; its unloading waits for a "左下料完成" that never
// comes: one cut at most, and nothing has to hand the cutter back.
class ArrayLocateCycle : public ArrayLocateScene
{
protected:
    void SetUp() override
    {
        ArrayLocateScene::SetUp();
        kept.keep(dual, {"usePLC", "testMode", "plat1ProcessCount", "plat2ProcessCount", "locPosAbsY1",
                         "loadPosAbsY1", "unLoadPosAbsY1", "locPosAbsY2", "loadPosAbsY2", "unLoadPosAbsY2"});
        kept.keep(hardware, {"gpioInput", "gpioInputlevel"});
        cameraOnItsOwnAxis();
        QList<int> inputs, levels;
        for (int function = 0; function <= 30; ++function) {
            inputs << (function == kLoadDone ? kLoadDonePort : -1);
            levels << 1;
        }
        hardware->setGpioInput(inputs);
        hardware->setGpioInputlevel(levels);
        sim->setGpIn(1, quint16(1u << kLoadDonePort));

        card.SetZero(start.x(), start.y());
        card.SetZero2(0, 0);
        dual->setUsePLC(true);
        dual->setTestMode(false);
        dual->setPlat1ProcessCount(0);
        dual->setPlat2ProcessCount(0);
        dual->setLocPosAbsY1(start.y());
        dual->setLoadPosAbsY1(start.y());
        dual->setUnLoadPosAbsY1(start.y());
        dual->setLocPosAbsY2(0);
        dual->setLoadPosAbsY2(0);
        dual->setUnLoadPosAbsY2(0);
        hardware->setHaveCCDAxis(true);
        CUserParaConfig::instance()->setUseAutoProcess(true);
        CProcessAction::instance()->setCutSucceeded(true);
        DualPlatAutoProcess::setBlockRunHook([this] {
            QMutexLocker lock(&runsLock);
            runPlatforms << KCutter::instance()->getCurPlatNo();
            runZeros << zero1();
            runIndices << dual->currentIndex();
            return true;
        });
    }
    void TearDown() override
    {
        if (dual->isRunning())
            dual->stopAutoProcess();
        EXPECT_TRUE(waitFor([&] { return !dual->isRunning(); }, 2 * kHangBoundMs));
        dual->wait();
        ArrayLocateScene::TearDown();
    }
    // Grid of columns x 1 with every block selected.
    void grid(int columns)
    {
        dual->setNumberX(columns);
        dual->setNumberY(1);
        dual->resetArrayList();
    }
    // Runs the production until the log shows `end` and platform 1 stands on
    // its initial zero again, then stops it; false when `end` never came.
    bool produceUntil(const QString &end)
    {
        dual->startAutoProcess();
        // Bounded well below the test's own time-out, so that a miss shows its log.
        const bool reached = waitFor([&] { return log.contains(end); }, 4 * kHangBoundMs);
        waitFor([&] { return zero1() == start; });
        after = zero1();
        dual->stopAutoProcess();
        EXPECT_TRUE(waitFor([&] { return !dual->isRunning(); }, 2 * kHangBoundMs));
        dual->wait();
        return reached;
    }
    QString head() const { return log.texts().mid(0, 60).join('|'); }
    QList<QPointF> zerosOfRuns() const
    {
        QMutexLocker lock(&runsLock);
        return runZeros;
    }

    static constexpr int kLoadDone = 23; // 左上料完成
    static constexpr int kLoadDonePort = 3;
    const QPointF start{5, 3};
    CHardwareConfig *hardware = CHardwareConfig::instance();
    VarnokTest::MessageCapture log;
    mutable QMutex runsLock;
    QList<int> runPlatforms;
    QList<QPointF> runZeros;
    QList<int> runIndices;
    QPointF after;
};

// One block: platform 1 is located from its initial zero over the scene,
// cut once through the located result and given its initial zero back.
TEST_F(ArrayLocateCycle, APlatformIsLocatedBeforeItsCutAndGetsItsInitialZeroBack)
{
    grid(1);
    marksOfBlock(0, 0, start);

    ASSERT_TRUE(produceUntil(QStringLiteral("平台1切割完成"))) << head().toStdString();

    EXPECT_EQ(log.count(QStringLiteral("平台1上料完成")), 1);
    EXPECT_EQ(log.count(QStringLiteral("平台1原零点：X=5.000,Y=3.000")), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("平台1到定位点位置")));
    EXPECT_EQ(log.count(QStringLiteral("平台1开始定位")), 1);
    EXPECT_EQ(log.count(QStringLiteral("定位失败")), 0) << head().toStdString();
    EXPECT_EQ(log.count(QStringLiteral("平台1定位完成")), 1);
    EXPECT_EQ(log.count(QStringLiteral("平台1开始切割")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("平台2开始定位")));
    EXPECT_TRUE(dual->plat1LocateOk);
    EXPECT_TRUE(locator->locatedPlatform1) << "the cut goes through the located result";
    const QList<QPointF> zeros = zerosOfRuns();
    ASSERT_EQ(zeros.size(), 1);
    EXPECT_NEAR(zeros[0].x(), start.x() + kShift.x(), 0.02) << "cut at the located zero";
    EXPECT_NEAR(zeros[0].y(), start.y() + kShift.y(), 0.02);
    {
        QMutexLocker lock(&runsLock);
        EXPECT_EQ(runPlatforms, QList<int>({1}));
    }
    EXPECT_EQ(after, start) << "the initial zero is back after the cut";
    EXPECT_EQ(dual->plat1ProcessCount(), 1);
    EXPECT_EQ(dual->plat2ProcessCount(), 0);
}

// No mark where the camera looks: the platform is unloaded uncut, whether
// the locator runs in the production's own mode or not (a failure that left
// the platform's locate flag set would cut it as located).
TEST_F(ArrayLocateCycle, APlatformThatCannotBeLocatedIsUnloadedUncut)
{
    grid(1);
    CameraSettingParameter::instance()->setMaxRecognizeDelay(300);
    for (const bool autoProcess : {true, false}) {
        SCOPED_TRACE(autoProcess ? "useAutoProcess" : "without useAutoProcess");
        CUserParaConfig::instance()->setUseAutoProcess(autoProcess);
        log.clear();

        ASSERT_TRUE(produceUntil(QStringLiteral("平台1到下料位置"))) << head().toStdString();

        EXPECT_EQ(log.count(QStringLiteral("平台1定位失败，移到下料位")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1开始定位")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1自动定位失败,停止识别！")), autoProcess ? 1 : 0);
        EXPECT_FALSE(log.contains(QStringLiteral("平台1定位完成")));
        EXPECT_FALSE(log.contains(QStringLiteral("平台1开始切割")));
        EXPECT_FALSE(dual->plat1LocateOk);
        EXPECT_TRUE(zerosOfRuns().isEmpty());
        EXPECT_EQ(after, start);
        EXPECT_EQ(dual->plat1ProcessCount(), 0);
    }
}

// A grid of 2 x 1 with array locating: the cycle locates each block from the
// initial zero (instead of one locate of the platform) and cuts each block at
// its located zero; a block without marks fails the platform, which is then
// unloaded uncut although the other block was found.
TEST_F(ArrayLocateCycle, AGridIsLocatedBlockByBlockAndCutAtTheLocatedZeros)
{
    CameraSettingParameter::instance()->setMaxRecognizeDelay(300);
    for (const bool secondMarked : {true, false}) {
        SCOPED_TRACE(secondMarked ? "both blocks marked" : "block 2 without marks");
        grid(2);
        sim->clearScene();
        marksOfBlock(0, 0, start);
        if (secondMarked)
            marksOfBlock(1, 0, start);
        dual->clearBlockZeros();
        dual->setPlat1ProcessCount(0);
        log.clear();
        {
            QMutexLocker lock(&runsLock);
            runPlatforms.clear();
            runZeros.clear();
            runIndices.clear();
        }
        const QString end = secondMarked ? QStringLiteral("平台1切割完成") : QStringLiteral("平台1到下料位置");

        ASSERT_TRUE(produceUntil(end)) << head().toStdString();

        EXPECT_EQ(log.count(QStringLiteral("平台1原零点：X=5.000,Y=3.000")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1阵列块1开始定位")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1阵列块2开始定位")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1新零点：X=5.000,Y=3.000")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1新零点：X=65.000,Y=3.000")), 1);
        EXPECT_EQ(log.count(QStringLiteral("平台1开始定位")), 0) << "no single locate of the platform";
        EXPECT_EQ(log.count(QStringLiteral("平台1自动定位失败,停止识别！")), secondMarked ? 0 : 1);
        const std::pair<double, double> first = dual->blockZero(1, 0);
        EXPECT_NEAR(first.first, start.x() + kShift.x(), 0.02);
        EXPECT_NEAR(first.second, start.y() + kShift.y(), 0.02);
        EXPECT_EQ(after, start) << "the initial zero is back";
        if (!secondMarked) {
            EXPECT_EQ(log.count(QStringLiteral("平台1定位失败，移到下料位")), 1);
            EXPECT_FALSE(dual->plat1LocateOk);
            EXPECT_FALSE(log.contains(QStringLiteral("平台1开始切割")));
            EXPECT_TRUE(zerosOfRuns().isEmpty());
            EXPECT_EQ(dual->plat1ProcessCount(), 0);
            continue;
        }
        EXPECT_EQ(log.count(QStringLiteral("平台1定位完成")), 1);
        const std::pair<double, double> second = dual->blockZero(1, 1);
        EXPECT_NEAR(second.first, start.x() + 60 + kShift.x(), 0.02);
        EXPECT_NEAR(second.second, start.y() + kShift.y(), 0.02);
        const QList<QPointF> zeros = zerosOfRuns();
        ASSERT_EQ(zeros.size(), 2);
        {
            QMutexLocker lock(&runsLock);
            EXPECT_EQ(runIndices, QList<int>({0, 1}));
            EXPECT_EQ(runPlatforms, QList<int>({1, 1}));
        }
        for (int t = 0; t < 2; ++t) {
            const std::pair<double, double> located = dual->blockZero(1, t);
            EXPECT_NEAR(zeros[t].x(), located.first, 1e-3) << t;
            EXPECT_NEAR(zeros[t].y(), located.second, 1e-3) << t;
        }
        EXPECT_EQ(dual->plat1ProcessCount(), 1);
    }
}
