// The two-platform production on the simulated card: the run's start and
// end, the platform workers' cycles, the cutter token between them, stop,
// pause and resume. Each block's run is scripted; the token comes back
// through a stand-in of the grid widget's hand-back.

#include "automation/DualPlatAutoProcess.h"
#include "common/KWait.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "layers/LayerParameter.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <memory>

namespace {

// The same factor goes to the program's waits and to the simulator's clock, so both shrink
// together; scaling only one would shift the time-outs against the simulated motion.
constexpr double kScale = 0.05;

// Output functions on ports of word 1: lamps 0..2, load 13/14 on 3/4,
// unload 15/16 on 5/6, suction 17/18 on 7/8, cut done 19 on 9.
const QMap<int, int> kOutputPorts = {{0, 0}, {1, 1}, {2, 2}, {13, 3}, {14, 4}, {15, 5},
                                      {16, 6}, {17, 7}, {18, 8}, {19, 9}};
// Input functions: start 13/14 on 1/2, load done 23/24 on 3/4, unload done 25/26 on 5/6.
const QMap<int, int> kInputPorts = {{13, 1}, {14, 2}, {23, 3}, {24, 4}, {25, 5}, {26, 6}};

// The hardware lists are indexed by function number, so each gets 31 entries with -1 wherever the
// maps name no port. Output function 17 gets port 7, which outputOn reads as bit 1 << 7 = 0x80;
// output functions 3 to 12 stay unwired.
void wireIo()
{
    CHardwareConfig *hardware = CHardwareConfig::instance();
    QList<int> outputs, inputs, levels;
    for (int i = 0; i <= 30; ++i) {
        outputs << kOutputPorts.value(i, -1);
        inputs << kInputPorts.value(i, -1);
        levels << 1;
    }
    hardware->setGpioOutput(outputs);
    hardware->setGpioInput(inputs);
    hardware->setGpioInputlevel(levels);
}

} // namespace

// Runs the real production threads while a hook stands in for the block run and a slot for the
// grid widget. The production object belongs to the test, but manager, hardware and process are
// singletons, so what a test sets on them has to be set again or undone for the next one.
class DualPlatCycle : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A failed assertion here leaves SetUp at once; googletest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(open(record(1)));
        KWait::setTimeScale(kScale);
        sim->setTimeScale(kScale);
        card.SetZero(0, 0);
        card.SetZero2(0, 0);
        manager->setCard(&card);
        wireIo();
        hardware->setHaveCCDAxis(false);
        dual.setNumberX(1);
        dual.setNumberY(1);
        dual.resetArrayList();
        // The four load and unload positions differ so that a move can be recognised by its counts
        // alone: 100 is sent as 100000, 120 as 120000 and load position 10 as 10000.
        dual.setUnLoadPosAbsY1(100);
        dual.setUnLoadPosAbsY2(120);
        dual.setLoadPosAbsY1(10);
        dual.setLoadPosAbsY2(20);
        dual.setLocPosAbsY1(50);
        dual.setLocPosAbsY2(60);
        // The hook replaces the block run, so the cut's result stays as set here unless a script
        // changes it.
        process->setCutSucceeded(true);
        // Called off the test's thread: a script may block here until the test body releases it.
        // Hence the atomics, and the mutex around runs.
        DualPlatAutoProcess::setBlockRunHook([this] {
            const int platform = KCutter::instance()->getCurPlatNo();
            // A lone cut raises the counter from 0 to 1. A second one entering before the first
            // has left makes it 2, and overlapped then stays set for the test to read at the end.
            if (++cutting > 1)
                overlapped = true;
            KWait::sleep(20);
            const bool started = runScript ? runScript() : true;
            --cutting;
            {
                // The platform is listed after its script has returned, so runCount counts ended
                // cuts while cutting counts those under way.
                QMutexLocker lock(&runsLock);
                runs << platform;
            }
            return started;
        });
        // The grid widget's handler of the hand-back, on the GUI thread.
        QObject::connect(&dual, &DualPlatAutoProcess::resetCutBlockContent, &dual, [this] {
            // Leaving the signal unanswered keeps the cutter token away, which is how a test shows
            // that the next cut depends on it.
            if (!handBack)
                return;
            // With dual as context this slot runs in the thread dual was created in, so a signal
            // from another thread is handled only while the test processes events. The blocks are
            // made ready before the flag below is set, because that flag lets the next platform
            // take the cutter.
            QStringList state = dual.arrayState();
            state.replaceInStrings(QStringLiteral("processArray"), QStringLiteral("array"));
            dual.setArrayState(state);
            dual.setResetCutBlockState(true);
        });
    }
    void TearDown() override
    {
        if (dual.isRunning())
            dual.stopAutoProcess();
        // Events must keep running during the wait, since the production may still send signals to
        // this thread; a bare wait() would leave them unhandled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
        dual.wait();
        // The hooks are static and the block hook captures this fixture, so they are cleared
        // before the fixture goes, but only after the run that may call them has ended.
        DualPlatAutoProcess::setBlockRunHook({});
        DualPlatAutoProcess::setWorkerStartHook({});
        hardware->setHaveCCDAxis(false);
        // The manager outlives the fixture and must not keep a pointer to its card.
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }
    // Searches everything captured so far, so a line logged before the call satisfies it at once.
    // Waiting for a repeated line needs log.count instead.
    bool waitLog(const QString &text, int ms = 30000)
    {
        return QTest::qWaitFor([&] { return log.contains(text); }, ms);
    }
    // Meant for wired functions only: value() returns 0 for a missing key, so asking for function
    // 3 would read port 0, which is lamp 0.
    bool outputOn(int function) const { return sim->gpOut(1) & (1u << kOutputPorts.value(function)); }
    // Replaces the whole input word, so functions left out drop to 0: {13} gives 1 << 1 = 2, and
    // {} clears all inputs.
    void setInputs(std::initializer_list<int> functions)
    {
        quint16 word = 0;
        for (int f : functions)
            word |= quint16(1u << kInputPorts.value(f));
        sim->setGpIn(1, word);
    }
    int runCount() const
    {
        QMutexLocker lock(&runsLock);
        return runs.size();
    }
    // Matches the target of any motor's jog since recording began. The "j=" in the tail keeps
    // 10000 from matching a request for 100000.
    bool jogged(int counts) const
    {
        const QByteArray tail = "j=" + QByteArray::number(counts);
        for (const QByteArray &r : requests())
            if (r.startsWith('#') && r.endsWith(tail))
                return true;
        return false;
    }
    // A motor that never arrives: speed 0.
    void freezeMotors() { sim->setIVariable(224, 0), sim->setIVariable(424, 0); }

    CMotionControlManager *manager = CMotionControlManager::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    CProcessAction *process = CProcessAction::instance();
    DualPlatAutoProcess dual;
    VarnokTest::ScriptedDialogs dialogs;
    VarnokTest::MessageCapture log;
    std::atomic<int> cutting{0};
    std::atomic<bool> overlapped{false};
    bool handBack = true;
    // Mutable so that the const runCount can lock it.
    mutable QMutex runsLock;
    QList<int> runs;
    // Empty means a cut that starts and ends normally. It is read from the run's side without a
    // lock, so tests assign it before starting the production.
    std::function<bool()> runScript;
};

TEST_F(DualPlatCycle, WithoutPlcTheStartInputLoadsAndThePlatformIsCutAndUnloaded)
{
    dual.setUsePLC(false);
    dual.setTestMode(false);
    dual.setPlat1ProcessCount(0);
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台1进入自动化循环"));
    ASSERT_TRUE(waitLog("平台2进入自动化循环"));
    // Both Y axes were sent to their unload positions, and the card asked in place.
    EXPECT_TRUE(jogged(100000));
    EXPECT_TRUE(jogged(120000));
    EXPECT_TRUE(requests().contains("M205"));
    EXPECT_TRUE(requests().contains("M405"));
    EXPECT_FALSE(process->startBtn());
    EXPECT_TRUE(process->stopBtn());
    EXPECT_FALSE(process->enableProcessBtnCtrl());
    EXPECT_EQ(runCount(), 0) << "nothing is cut before a platform is loaded";

    setInputs({13});
    ASSERT_TRUE(waitLog("平台1开始切割"));
    EXPECT_TRUE(outputOn(17));
    // The start input is released once the cut is under way; left on, it could load the platform
    // again and add a second run to the list checked below.
    setInputs({});
    ASSERT_TRUE(waitLog("平台1下料完成"));
    EXPECT_TRUE(log.contains("平台1切割完成"));
    EXPECT_TRUE(log.contains("平台1到下料位置"));
    EXPECT_FALSE(outputOn(17));
    // Polled, because the counter need not be up yet when the unload line is logged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dual.plat1ProcessCount() == 1; }, 5000));
    EXPECT_EQ(runs, QList<int>({1}));
    EXPECT_EQ(dual.plat2ProcessCount(), 0);
    EXPECT_FALSE(log.contains("平台2开始切割"));
}

TEST_F(DualPlatCycle, InTestModeThePlatformsTakeTurnsOnTheCutterAndNeverCutTogether)
{
    dual.setUsePLC(false);
    dual.setTestMode(true);
    dual.setPlat1ProcessCount(0);
    dual.setPlat2ProcessCount(0);
    // Each cut lasts until the other platform is back waiting for the cutter:
    // on a loaded machine its unloading may take longer than a scripted cut.
    runScript = [this] {
        const CPlat1ProcessCallback &one = dual.plat1Worker;
        const CPlat2ProcessCallback &two = dual.plat2Worker;
        const bool first = KCutter::instance()->getCurPlatNo() == 1;
        QElapsedTimer bound;
        bound.start();
        // While platform 1 cuts, platform 2's state is watched, and the other way round; state 1
        // is the wait for the cutter. The bound lets a stuck worker show up as a failed
        // expectation rather than a hang.
        while ((first ? two.cycleState.load() : one.cycleState.load()) != 1 && bound.elapsed() < 10000)
            QThread::msleep(1);
        return true;
    };
    dual.startAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runCount() >= 100; }, 120000)) << runCount();
    dual.stopAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    EXPECT_FALSE(overlapped);
    QList<int> seen;
    {
        QMutexLocker lock(&runsLock);
        seen = runs;
    }
    for (int i = 1; i < seen.size(); ++i)
        EXPECT_NE(seen[i], seen[i - 1]) << "run " << i;
    // Strict turns make 100 runs 50 per platform. A run is listed before its worker counts it, and
    // the stop may leave the last one uncounted, hence 49 each and 99 together.
    EXPECT_GE(dual.plat1ProcessCount(), 49);
    EXPECT_GE(dual.plat2ProcessCount(), 49);
    EXPECT_GE(dual.plat1ProcessCount() + dual.plat2ProcessCount(), 99);
}

TEST_F(DualPlatCycle, WithoutTheHandBackTheOtherPlatformNeverCuts)
{
    handBack = false;
    dual.setUsePLC(true);
    dual.setTestMode(true);
    dual.startAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return runCount() >= 1; }, 30000));
    // Gives the other platform time to cut if it wrongly could. The production is still running
    // when the test ends, and TearDown stops it.
    QTest::qWait(KWait::scaled(3000));
    EXPECT_EQ(runCount(), 1);
    EXPECT_FALSE(dual.resetCutBlockState());
}

TEST_F(DualPlatCycle, AStopDuringTheInPlaceWaitStillStartsTheWorkersAndEndsAsStopped)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    // Switched on beforehand so that the test can see the run turn it off while it works and put
    // it back at its end.
    global->setAutoPullout(true);
    LayerParameter::instance()->setCtrlEnable(false); // an operator's login
    global->setCtrlEnable(false);
    dual.setUsePLC(false);
    dual.setTestMode(false);
    // Done before the start, so the moves to the unload positions cannot complete and the run
    // stays in its in-place wait.
    freezeMotors();
    QSignalSpy finished(process, &CProcessAction::processFinished);
    QSignalSpy total(process, &CProcessAction::stopTotalTime);
    dual.startAutoProcess();
    // A second M405 means the card is being polled repeatedly, so the run is inside the wait and
    // not merely on its way to it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests().count("M405") >= 2; }, 30000));
    EXPECT_FALSE(global->autoPullout());
    EXPECT_FALSE(log.contains("平台1进入自动化循环"));

    dual.stopAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    // Lets signals queued by the ended run arrive, so that a count of 0 below means none was sent.
    QTest::qWait(50);
    EXPECT_TRUE(log.contains("平台1进入自动化循环"));
    EXPECT_TRUE(log.contains("平台2进入自动化循环"));
    EXPECT_FALSE(dual.plat1Worker.isRunning());
    EXPECT_FALSE(dual.plat2Worker.isRunning());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(total.count(), 1);
    EXPECT_FALSE(outputOn(19));
    EXPECT_FALSE(outputOn(0));
    EXPECT_FALSE(outputOn(2));
    EXPECT_TRUE(outputOn(1));
    EXPECT_FALSE(outputOn(17));
    EXPECT_FALSE(outputOn(18));
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    EXPECT_FALSE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_TRUE(process->enableMarkLocateBtnCtrl());
    // The operator's login keeps parameter editing locked.
    EXPECT_FALSE(LayerParameter::instance()->ctrlEnable());
    EXPECT_FALSE(global->ctrlEnable());
    EXPECT_TRUE(global->autoPullout());
}

TEST_F(DualPlatCycle, AfterAStopTheStartComesBackOnlyWhenTheRunHasEnded)
{
    dual.setUsePLC(false);
    dual.setTestMode(true);
    // The cut in progress holds the run until the test lets it go.
    auto gate = std::make_shared<std::atomic<bool>>(false);
    // The gate is held by shared pointer because a failed assertion leaves the test body while the
    // cut may still be spinning on it. The 20 s bound is below the 30 s TearDown waits, so the run
    // can still end then.
    runScript = [gate] {
        QElapsedTimer bound;
        bound.start();
        while (!*gate && bound.elapsed() < 20000)
            QThread::msleep(1);
        return true;
    };
    dual.startAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return cutting.load() == 1; }, 30000));
    dual.stopAutoProcess();
    // A start pressed while the run still winds down would start nothing.
    EXPECT_TRUE(dual.isRunning());
    // Start stays locked as long as the thread runs, even though the stop button has already gone
    // off.
    EXPECT_FALSE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    EXPECT_FALSE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
    *gate = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    // Stopped again with nothing running, the machine stays startable.
    dual.stopAutoProcess();
    EXPECT_TRUE(process->startBtn());
}

TEST_F(DualPlatCycle, ARunWhoseWorkersEndWithoutAStopIsAFinishedProduction)
{
    LayerParameter::instance()->setCtrlEnable(true); // an administrator's login
    CGlobalParameter::instance()->setCtrlEnable(true);
    dual.setUsePLC(true);
    dual.setTestMode(false);
    dual.setNumberX(2);
    dual.resetArrayList();
    // An uneven pattern, so a list left in another order would not compare equal at the end.
    dual.setArrayState({"notArray", "array"});
    QSignalSpy finished(process, &CProcessAction::processFinished);
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台2进入自动化循环"));
    EXPECT_FALSE(LayerParameter::instance()->ctrlEnable());
    // Only the workers' own flags are raised, not the production's stop request, so the run sees
    // both workers end by themselves and treats that as a finish.
    dual.plat1Worker.stopFlag = true;
    dual.plat2Worker.stopFlag = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    // The signal may still be queued when the thread has ended, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 5000));
    EXPECT_TRUE(outputOn(19));
    EXPECT_TRUE(LayerParameter::instance()->ctrlEnable());
    EXPECT_TRUE(CGlobalParameter::instance()->ctrlEnable());
    // Back in display order.
    EXPECT_EQ(dual.arrayState(), QStringList({"notArray", "array"}));
}

TEST_F(DualPlatCycle, ARefusedSecondWorkerEndsAsStoppedAfterTheFirstHasEnded)
{
    // The hook's answer decides whether worker n may start: 1 is let through and 2 is refused.
    DualPlatAutoProcess::setWorkerStartHook([](int n) { return n != 2; });
    dual.setUsePLC(true);
    dual.setTestMode(false);
    QSignalSpy finished(process, &CProcessAction::processFinished);
    // Starts as true, so the check below also fails if the controls are never released.
    std::atomic<bool> firstRunningAtRelease{true};
    // The direct connection runs this in the emitting thread at the moment of the change. Queued,
    // it would look at the first worker later, when it may have ended anyway.
    QObject::connect(process, &CProcessAction::enableProcessBtnCtrlChanged, process, [&] {
        if (process->enableProcessBtnCtrl())
            firstRunningAtRelease = dual.plat1Worker.isRunning();
    }, Qt::DirectConnection);
    dual.startAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    QTest::qWait(50);
    EXPECT_TRUE(log.contains("平台2线程启动失败"));
    EXPECT_FALSE(log.contains("平台2进入自动化循环"));
    EXPECT_FALSE(firstRunningAtRelease);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(outputOn(19));
    EXPECT_TRUE(dual.stopRequested);
    // The process singleton outlives this test, while the lambda refers to its locals.
    QObject::disconnect(process, &CProcessAction::enableProcessBtnCtrlChanged, process, nullptr);
}

TEST_F(DualPlatCycle, AFailedBlockRunLeavesTheCounterAndThePlatformIsStillUnloaded)
{
    dual.setUsePLC(false);
    dual.setTestMode(false);
    // Starting from 5 tells an untouched counter from one reset to 0.
    dual.setPlat1ProcessCount(5);
    runScript = [this] {
        // Returning true says the run started; the failure is reported only through the cut
        // result, so the two are told apart.
        process->setCutSucceeded(false);
        return true;
    };
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台1进入自动化循环"));
    setInputs({13});
    ASSERT_TRUE(waitLog("平台1开始切割"));
    setInputs({});
    ASSERT_TRUE(waitLog("平台1下料完成"));
    EXPECT_EQ(dual.plat1ProcessCount(), 5);
    // The pass failed and says so: it never reads as finished.
    EXPECT_TRUE(log.contains("平台1切割失败"));
    EXPECT_FALSE(log.contains("平台1切割完成"));
    process->setCutSucceeded(true);
}

TEST_F(DualPlatCycle, AStopDuringACutMovesNoPlatformAfterIt)
{
    dual.setUsePLC(false);
    dual.setTestMode(false);
    dual.setPlat1ProcessCount(0);
    std::atomic<bool> inCut{false};
    runScript = [&] {
        inCut = true;
        QElapsedTimer bound;
        bound.start();
        // The cut ends only through the stop, so whatever the worker does next happens after the
        // stop was requested.
        while (!dual.stopRequested && bound.elapsed() < 30000)
            QThread::msleep(1);
        return true;
    };
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台1进入自动化循环"));
    setInputs({13});
    ASSERT_TRUE(QTest::qWaitFor([&] { return inCut.load(); }, 30000));
    setInputs({});
    // Marks where the log of requests stood, so that only those sent from the stop onwards are
    // searched for platform moves.
    const int before = requests().size();
    dual.stopAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));
    // The cut ended by the stop is not counted, and its platform stays where the stop left it.
    for (const QByteArray &r : requests().mid(before))
        EXPECT_FALSE(r.startsWith("#2j") || r.startsWith("#6j")) << r.constData();
    EXPECT_EQ(dual.plat1ProcessCount(), 0);
}

TEST_F(DualPlatCycle, AnAxisThatNeverArrivesTimesOutWithItsBox)
{
    const struct
    {
        int n;
        const char *text;
    } cases[] = {
        {2, "Y轴同步到位超时报警，即将退出加工"},
        {4, "Y2轴同步到位超时报警，即将退出加工"},
        {3, "3轴同步到位超时报警，即将退出加工"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        // The speed variable of motor n is n * 100 + 24, so motor 2 uses 224 and motor 4 uses 424.
        // It is set to 0 before the jog, so the motor has a target it cannot reach.
        sim->setIVariable(c.n * 100 + 24, 0);
        ASSERT_TRUE(card.SendCommand(QStringLiteral("#%1j=5000").arg(c.n)));
        const int boxesBefore = dialogs.messages().size();
        QElapsedTimer t;
        t.start();
        const std::atomic<bool> stop{false};
        EXPECT_FALSE(dual.waitAxisInPlace(c.n, &stop));
        // The few milliseconds of slack cover timer rounding; a wait that gave up clearly early
        // would still fail.
        EXPECT_GE(t.elapsed(), KWait::scaled(DualPlatAutoProcess::kInPlaceTimeoutMs) - 5);
        // Fatal on a mismatch, because last() below needs a message to exist.
        ASSERT_EQ(dialogs.messages().size(), boxesBefore + 1);
        EXPECT_EQ(dialogs.messages().last().text, QString::fromUtf8(c.text));
        EXPECT_TRUE(dialogs.messages().last().title.isEmpty());
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.text)));
    }
    // A standing motor is in place at once; a stop ends the wait without a box.
    EXPECT_TRUE(dual.waitAxisInPlace(1, nullptr));
    const std::atomic<bool> stop{true};
    const int boxesBefore = dialogs.messages().size();
    // Motor 2 is still short of its target from the loop above, so the false result comes from the
    // stop, and the unchanged box count shows that the time-out was not reached.
    EXPECT_FALSE(dual.waitAxisInPlace(2, &stop));
    EXPECT_EQ(dialogs.messages().size(), boxesBefore);
}

TEST_F(DualPlatCycle, PauseHoldsTheCutterAndTheLocatorWhileAWorkerUnloads)
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    KCutter *cutter = KCutter::instance();
    dual.setUsePLC(false);
    dual.setTestMode(false);
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台1进入自动化循环"));
    setInputs({13});
    ASSERT_TRUE(waitLog("平台1开始切割"));
    setInputs({});
    // The scripted cut does not go through the cutter, so holding the cutter leaves it running and
    // the worker can reach its unloading.
    dual.pauseAutoProcess();
    EXPECT_TRUE(cutter->isPaused());
    EXPECT_TRUE(locator->paused);
    EXPECT_TRUE(process->continueBtn());
    EXPECT_FALSE(process->pauseBtn());
    // The worker goes on: the platform is unloaded while the cutter is held.
    ASSERT_TRUE(waitLog("平台1下料完成"));
    EXPECT_TRUE(cutter->isPaused());
    dual.resumeAutoProcess();
    EXPECT_FALSE(cutter->isPaused());
    EXPECT_FALSE(locator->paused);
    EXPECT_FALSE(process->continueBtn());
    EXPECT_TRUE(process->pauseBtn());
    // A stop releases a held cutter too.
    dual.pauseAutoProcess();
    dual.stopAutoProcess();
    // Checked without waiting for the run to end: stopAutoProcess itself lets the cutter and the
    // locator go.
    EXPECT_FALSE(cutter->isPaused());
    EXPECT_FALSE(locator->paused);
}

TEST_F(DualPlatCycle, WithPlcThePlatformIsUnloadedAndLoadedThroughTheHandshake)
{
    // Platform 2's load-done input is unwired: it never counts as loaded.
    QList<int> inputs = hardware->gpioInput();
    // The list is indexed by function, so entry 24 is platform 2's load-done input.
    inputs[24] = -1;
    hardware->setGpioInput(inputs);
    dual.setUsePLC(true);
    dual.setTestMode(false);
    // One cut only: without the hand-back the platform waits for the cutter
    // after its second load, and no further unload request comes up before the stop.
    handBack = false;
    // The PLC of platform 1: unload request 15 answered by unload done 25,
    // load request 13 by load done 23; it starts with the platform loaded.
    std::atomic<bool> actorStop{false};
    // Load done 23 is on port 3, so the word starts as 8.
    sim->setGpIn(1, quint16(1u << kInputPorts.value(23)));
    // The answers come from a thread of their own, since the test's thread is busy waiting for log
    // lines.
    QThread *actor = QThread::create([&] {
        QElapsedTimer bound;
        bound.start();
        while (!actorStop && bound.elapsed() < 60000) {
            const quint16 out = sim->gpOut(1);
            quint16 in = sim->gpIn(1);
            // Raises an answer while its request is on and leaves it alone otherwise. Request 15
            // on output port 5 sets answer 25 on input port 5, bit 0x20; request 13 on port 3 sets
            // answer 23, bit 0x08.
            const auto follow = [&](int output, int input) {
                const quint16 bit = quint16(1u << kInputPorts.value(input));
                if (out & (1u << kOutputPorts.value(output)))
                    in |= bit;
            };
            // A request held up raises its answer; the load answer drops when the platform takes it.
            follow(15, 25);
            follow(13, 23);
            // Only unload done is lowered here with its request. Load done stays up until the test
            // clears the input word.
            if (!(out & (1u << kOutputPorts.value(15))))
                in &= quint16(~(1u << kInputPorts.value(25)));
            sim->setGpIn(1, in);
            QThread::msleep(2);
        }
    });
    actor->start();
    dual.startAutoProcess();
    ASSERT_TRUE(waitLog("平台1上料完成"));
    // The load answer is taken away by the PLC once the platform has it.
    sim->setGpIn(1, 0);
    ASSERT_TRUE(waitLog("平台1到上料位置"));
    // The first load already logged this line, so a second occurrence is needed to prove the
    // reload.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("平台1上料完成") >= 2; }, 30000));
    actorStop = true;
    // The thread refers to locals of this test and must have ended before they go.
    actor->wait();
    delete actor;
    dual.stopAutoProcess();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dual.isRunning(); }, 30000));

    // The load line stands at both ends, because the cycle is followed from the first load to the
    // next one.
    const QStringList order = {"平台1上料完成", "平台1开始切割", "平台1切割完成", "平台1到下料位置",
                               "平台1下料完成", "平台1到上料位置", "平台1上料完成"};
    QStringList seen;
    for (const QString &text : log.texts()) {
        // One log line is compared with both load entries, but the check against the last step
        // seen adds it once.
        for (const QString &step : order)
            // A step tried again on the next pass logs again.
            if (text.contains(step) && (seen.isEmpty() || seen.last() != step))
                seen << step;
    }
    // Only the first seven steps are compared, so anything logged after the second load does not
    // matter.
    EXPECT_EQ(seen.mid(0, order.size()), order) << seen.join('|').toStdString();
    EXPECT_TRUE(jogged(10000)) << "the move to the load position";
    EXPECT_FALSE(log.contains("平台2上料完成"));
    EXPECT_FALSE(log.contains("平台2开始切割"));
    EXPECT_FALSE(outputOn(15));
}
