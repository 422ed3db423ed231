// Process control against the card simulator: the checks before a start, the
// start up to the hand-off, pause, continue and stop, the cutter's end, the
// pull-out and its wait, and the elapsed-time counters.

#include "ProcessControlFixture.h"
#include "MarkLocatingStandIn.h"

#include "documents/KDocumentManager.h"
#include "entities/KEntityCircle.h"
#include "jobedit/CDataModelManger.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "process/CProcessAction.h"
#include "process/CutTest.h"
#include "tests/jobedit/FlyingCutStandIn.h"
#include "tests/support/VarnokTest.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// --- checks before a start -------------------------------------------------

TEST_F(ProcessControl, EachFailedCheckShowsItsBoxAndChangesNothing)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "40");
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString text; // empty: the checks pass
        bool standardOk = false;
    };
    CGlobalParameter *global = CGlobalParameter::instance();
    FlyingCutStandIn &fly = FlyingCutStandIn::plugged();
    const Case cases[] = {
        {"emergency stop pressed", [&] { process->setEmergencyStopCtrl(false); }, QStringLiteral("急停按下，不能加工！")},
        {"door active high", [&] { global->setSafetyDoorCheck(true); wireInput(3, doorPort, 1, true); },
         QStringLiteral("安全门打开不能加工！")},
        {"door active low", [&] { global->setSafetyDoorCheck(true); wireInput(3, doorPort, 0, false); },
         QStringLiteral("安全门打开不能加工！")},
        {"door closed", [&] { global->setSafetyDoorCheck(true); wireInput(3, doorPort, 0, true); }, QString()},
        {"door not wired", [&] { global->setSafetyDoorCheck(true); sim->setGpIn(1, 0xFFFF); }, QString()},
        {"door open, check off", [&] { wireInput(3, doorPort, 1, true); }, QString()},
        {"curtain interrupted", [&] { global->setOpticalGrating(true); wireInput(2, curtainPort, 1, true); },
         QStringLiteral("光栅打开不能加工")},
        {"curtain not wired", [&] { global->setOpticalGrating(true); sim->setGpIn(1, 0xFFFF); }, QString()},
        {"mixed cut without data", [&] { global->setMixCut(true); },
         QStringLiteral("混合加工模式下没有生成数据,不能加工!")},
        {"mixed cut with data, no frames",
         [&] {
             global->setMixCut(true);
             CDataModelManger::instance()->setDataReadySucceed(true);
             KDocumentManager::instance()->clearEntities();
         },
         QString()},
        {"no block frames", [&] { KDocumentManager::instance()->clearEntities(); },
         QStringLiteral("不是块模式不能加工！")},
        {"one-axis flying needs frames",
         [&] {
             fly.platFly = true;
             KDocumentManager::instance()->clearEntities();
         },
         QStringLiteral("不是块模式不能加工！")},
        {"two-axis flying being planned",
         [&] {
             fly.platFly = true;
             fly.cutType = 1;
             fly.planningIdle = false;
             fly.prepared = true;
         },
         QStringLiteral("数据正在规划，不能加工！")},
        {"two-axis flying not planned",
         [&] {
             fly.platFly = true;
             fly.cutType = 1;
         },
         QStringLiteral("没有进行二维飞行数据规划，不能加工！"), true},
        {"two-axis flying planned, no frames",
         [&] {
             fly.platFly = true;
             fly.cutType = 1;
             fly.prepared = true;
             KDocumentManager::instance()->clearEntities();
         },
         QString()},
    };
    const Buttons running{false, true, true, false};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        baseline();
        c.arrange();
        freshDialogs();
        setButtons(running);
        process->setProcessStopRequested(true);
        process->setNeedLocate(false);
        stopAtTheHandOff();
        QSignalSpy total(process, &CProcessAction::startTotalTime);
        process->startProcess();
        EXPECT_FALSE(process->processStopRequested());
        EXPECT_TRUE(process->needLocate());
        EXPECT_EQ(buttons(), running);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(boxes().isEmpty());
            EXPECT_EQ(total.count(), 1);
            continue;
        }
        ASSERT_EQ(boxes().size(), 1);
        const KInteraction::MessageRequest box = boxes().first();
        EXPECT_EQ(box.text, c.text);
        EXPECT_TRUE(box.title.isEmpty());
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_TRUE(box.modal);
        if (c.standardOk) {
            EXPECT_TRUE(box.textButtons.isEmpty());
            EXPECT_EQ(box.buttons, QMessageBox::Ok);
        } else {
            ASSERT_EQ(box.textButtons.size(), 1);
            EXPECT_EQ(box.textButtons.first().text, QStringLiteral("确定"));
        }
        EXPECT_TRUE(outputWrites().isEmpty());
        EXPECT_EQ(total.count(), 0);
    }
}

TEST_F(ProcessControl, PressedEmergencyStopRefusesBeforeAskingTheCard)
{
    process->setEmergencyStopCtrl(false);
    EXPECT_FALSE(process->checkBeforeStart());
    EXPECT_TRUE(requests().isEmpty());
    process->setEmergencyStopCtrl(true);
    EXPECT_TRUE(process->checkBeforeStart());
    EXPECT_EQ(count("ver"), 1);
}

TEST_F(ProcessControl, SilentCardIsReportedAsDisconnected)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "40");
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.match = "ver";
    silent.times = -1;
    sim->addFault(silent);
    VarnokTest::MessageCapture log;
    process->startProcess();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("板卡连接已断开！"));
    EXPECT_TRUE(boxes().first().title.isEmpty());
    bool warned = false;
    for (const VarnokTest::LoggedMessage &m : log.messages())
        warned |= m.type == QtWarningMsg && m.text == QStringLiteral("板卡连接已断开!");
    EXPECT_TRUE(warned);
    EXPECT_TRUE(outputWrites().isEmpty());
    EXPECT_TRUE(process->startBtn());
}

// The motors each machine type asks about, with every motor homed, and that
// clearing any one of them refuses while the others do not matter.
TEST_F(ProcessControl, HomingCheckAsksTheMotorsOfTheMachineType)
{
    CUserParaConfig::instance()->setCheckProcessFinishHome(true);
    struct Case
    {
        int mode;
        bool haveZ;
        bool noUseZ;
        QList<int> motors;
    };
    const Case cases[] = {
        {0, false, false, {1, 2}},       {0, true, false, {1, 2, 3}},    {0, true, true, {1, 2}},
        {3, true, false, {1, 2, 3}},     {5, false, false, {1, 2}},      {5, true, false, {1, 2, 3}},
        {1, false, false, {1, 2, 4}},    {1, true, false, {1, 2, 4, 3}}, {1, true, true, {1, 2, 4}},
        {2, false, false, {1, 2}},       {2, true, false, {1, 2, 5, 6}}, {2, true, true, {1, 2}},
        {4, true, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mode %1, Z %2, no Z %3").arg(c.mode).arg(c.haveZ).arg(c.noUseZ).toStdString());
        hw->setAxisCtrlMode(c.mode);
        hw->setHaveAxisZ(c.haveZ);
        CGlobalParameter::instance()->setNoUseAxisZ(c.noUseZ);
        for (int motor = 1; motor <= 6; ++motor)
            sim->setMVariable(motor * 100 + 3, 1);
        sim->clearLog();
        EXPECT_TRUE(process->checkBeforeStart());
        QList<int> asked;
        for (const QByteArray &r : requests())
            if (r.size() == 4 && r.startsWith('M') && r.endsWith("03"))
                asked << r.mid(1, 1).toInt();
        EXPECT_EQ(asked, c.motors);
        for (int motor = 1; motor <= 6; ++motor) {
            sim->setMVariable(motor * 100 + 3, 0);
            freshDialogs();
            EXPECT_EQ(process->checkBeforeStart(), !c.motors.contains(motor)) << "motor " << motor;
            if (c.motors.contains(motor)) {
                ASSERT_EQ(boxes().size(), 1);
                EXPECT_EQ(boxes().first().text, QStringLiteral("回零没有完成，不能加工！"));
            }
            sim->setMVariable(motor * 100 + 3, 1);
        }
    }
    CUserParaConfig::instance()->setCheckProcessFinishHome(false);
    sim->clearLog();
    sim->setMVariable(103, 0);
    EXPECT_TRUE(process->checkBeforeStart());
    EXPECT_EQ(countPrefix("M103"), 0);
    hw->setAxisCtrlMode(0);
}

// --- start, pause, continue, stop -----------------------------------------

TEST_F(ProcessControl, StartSwitchesTheRunningLampsThenClearsCutFinished)
{
    sim->setGpOut(1, redBit | yellowBit | cutFinishedBit);
    process->setProcessStopRequested(true);
    process->setNeedLocate(false);
    process->setTotalProcessTimes(QStringLiteral("00:05:00"));
    stopAtTheHandOff();
    QSignalSpy total(process, &CProcessAction::startTotalTime);
    process->startProcess();
    EXPECT_FALSE(process->processStopRequested());
    EXPECT_TRUE(process->needLocate());
    const QList<int> expected{yellowBit | cutFinishedBit, yellowBit | greenBit | cutFinishedBit,
                              greenBit | cutFinishedBit, greenBit};
    EXPECT_EQ(outputWrites(), expected);
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(process->totalProcessTimes(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(timer("totalTimer")->isActive());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ProcessControl, PauseAndContinueSwitchPausesButtonsAndLamps)
{
    KCutter *cutter = KCutter::instance();
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    setButtons({false, true, true, false});
    process->pauseProcess();
    EXPECT_TRUE(cutter->isPaused());
    EXPECT_TRUE(locator.paused);
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
    EXPECT_EQ(outputWrites().size(), 3);
    EXPECT_EQ(lastOutputWord(), yellowBit);

    sim->clearLog();
    process->resumeProcess();
    EXPECT_FALSE(cutter->isPaused());
    EXPECT_FALSE(locator.paused);
    EXPECT_EQ(buttons(), (Buttons{false, true, true, false}));
    EXPECT_EQ(outputWrites().size(), 3);
    EXPECT_EQ(lastOutputWord(), greenBit);

    // A test cut keeps its stop button off.
    CutTest::instance()->setTestCut(true);
    setButtons({false, false, true, false});
    process->pauseProcess();
    EXPECT_EQ(buttons(), (Buttons{false, false, false, true}));
    process->resumeProcess();
    EXPECT_EQ(buttons(), (Buttons{false, false, true, false}));
}

TEST_F(ProcessControl, StopEndsTheRunEverywhereAndReturnsToIdle)
{
    KCutter *cutter = KCutter::instance();
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    process->pauseProcess();
    locator.stopRequested = false;
    process->onStartTotalTime();
    process->onStartTime();
    process->setEnableProcessBtnCtrl(false);
    process->setEnableMarkLocateBtnCtrl(false);
    sim->clearLog();
    QSignalSpy stopTotal(process, &CProcessAction::stopTotalTime);
    process->stopProcess();
    EXPECT_TRUE(process->processStopRequested());
    EXPECT_TRUE(locator.stopRequested);
    EXPECT_FALSE(cutter->isPaused());
    EXPECT_FALSE(locator.paused);
    EXPECT_TRUE(cutter->stopRequested());
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_TRUE(process->enableMarkLocateBtnCtrl());
    EXPECT_EQ(stopTotal.count(), 1);
    EXPECT_FALSE(timer("totalTimer")->isActive());
    // Manual speeds: the "I<n>24=" family of all eight motors.
    for (int motor = 1; motor <= 8; ++motor)
        EXPECT_EQ(countPrefix(QByteArray("I") + QByteArray::number(motor) + "24="), 1) << motor;
    EXPECT_EQ(outputWrites().size(), 3);
    EXPECT_EQ(lastOutputWord(), yellowBit);
}

TEST_F(ProcessControl, TimeOutAndLimitSignalsOfTheCutterSetTheStopFlag)
{
    for (auto signal : {&KCutter::inPlaceTimeout, &KCutter::fly2DHitsLimit}) {
        process->setProcessStopRequested(false);
        emit(KCutter::instance()->*signal)();
        EXPECT_TRUE(process->processStopRequested());
    }
}

// --- the cutter's end -------------------------------------------------------

TEST_F(ProcessControl, CutterEndIsTakenQueuedWithTheRulesOfEachResult)
{
    struct Case
    {
        int result;
        bool mixCut;
        bool succeeded;
        bool counted;
        const char *logged; // why an uncounted plain run was not counted
    };
    // Only a completed piece counts: a stopped or failed one is logged as such.
    const Case cases[] = {
        {0, false, true, true, nullptr},
        {1, false, false, false, "加工已停止，未计入加工数量"},
        {2, false, false, false, "加工未完成，未计入加工数量"},
        {0, true, true, false, nullptr},
        {2, true, false, false, nullptr},
    };
    CGlobalParameter *global = CGlobalParameter::instance();
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setFetchPosAbsX(300);
    platform->setFetchPosAbsY(200);
    manager->setRelZeroByCoord(100, 50);
    global->setAutoPullout(true);
    fastMotors();
    KCutter::instance()->init(); // a second start-up wiring delivers nothing twice
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("result %1, mixed %2").arg(c.result).arg(c.mixCut).toStdString());
        global->setMixCut(c.mixCut);
        CUserParaConfig::instance()->setCutCount(7);
        process->setCutRunning(true);
        process->setCutSucceeded(!c.succeeded);
        process->onStartTime();
        process->onStartTotalTime();
        sim->clearLog();
        VarnokTest::MessageCapture log;
        emit KCutter::instance()->finishedCut(c.result);
        EXPECT_TRUE(process->cutRunning()); // not before the GUI thread takes it
        deliver();
        EXPECT_FALSE(process->cutRunning());
        EXPECT_EQ(process->cutSucceeded(), c.succeeded);
        EXPECT_EQ(CUserParaConfig::instance()->cutCount(), c.counted ? 8 : 7);
        EXPECT_EQ(log.count(QStringLiteral("未计入加工数量")), c.logged ? 1 : 0);
        if (c.logged)
            EXPECT_TRUE(log.contains(QString::fromUtf8(c.logged)));
        EXPECT_EQ(timer("processTimer")->isActive(), c.mixCut);
        EXPECT_EQ(timer("totalTimer")->isActive(), c.mixCut);
        const bool pulled = c.result == 0 && !c.mixCut;
        EXPECT_EQ(count("#1j=300000.0000"), pulled ? 1 : 0);
        EXPECT_EQ(count("#2j=200000.0000"), pulled ? 1 : 0);
        EXPECT_EQ(countPrefix("#"), pulled ? 2 : 0);
        EXPECT_TRUE(outputWrites().isEmpty()); // no buzzer unless asked for
    }
}

TEST_F(ProcessControl, CutterEndBeepsOnlyWhenAskedAndLeavesArrayRunsAlone)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    global->setBeepOnCutFinished(true);
    global->setAutoPullout(true);
    process->setArrayProcessMode(true);
    process->onStartTotalTime();
    process->onCutFinish(0);
    EXPECT_EQ(outputWrites(), (QList<int>{buzzerBit, 0}));
    EXPECT_TRUE(process->cutSucceeded());
    EXPECT_EQ(countPrefix("#"), 0); // an array run pulls out itself
    EXPECT_TRUE(timer("totalTimer")->isActive());
}

TEST_F(ProcessControl, PullOutMovesOnlyYUnlessTheMachineMovesXAndYTogether)
{
    PlatformSettingParameter *platform = PlatformSettingParameter::instance();
    platform->setFetchPosAbsX(300);
    platform->setFetchPosAbsY(200);
    platform->setFetchPosAbsX2(700);
    platform->setFetchPosAbsY2(250);
    fastMotors();
    openCard(1);
    manager->setRelZeroByCoord(100, 50);
    sim->clearLog();
    process->pullOut();
    // The card adds the zero back: the motor goes to the unload Y.
    EXPECT_EQ(count("#2j=200000"), 1);
    EXPECT_EQ(countPrefix("#1j="), 0);

    // Platform 2 of machine type 2 moves its own Y2.
    openCard(2);
    KCutter::instance()->switchPlatform(2);
    sim->clearLog();
    process->pullOut();
    EXPECT_EQ(count("#6j=250000"), 1);
    EXPECT_EQ(countPrefix("#5j="), 0);
    EXPECT_EQ(countPrefix("#2j="), 0);
    KCutter::instance()->switchPlatform(1);
}

TEST_F(ProcessControl, RepeatWorkerEndSetsTheRunFlags)
{
    for (int result : {0, 1, 2}) {
        process->setCutRunning(true);
        process->setCutSucceeded(result != 0);
        process->repeatFinished(result);
        EXPECT_FALSE(process->cutRunning());
        EXPECT_EQ(process->cutSucceeded(), result == 0);
    }
}

// --- waiting for the pull-out -------------------------------------------

TEST_F(ProcessControl, PullOutWaitGivesUpAfterTheHomingTimeOut)
{
    holdMotor(2);
    CutTest::instance()->setTestCut(true);
    VarnokTest::MessageCapture log;
    emit process->waitforPulloutFinsh();
    EXPECT_TRUE(log.contains(QStringLiteral("切割完成回下料位超时退出")));
    // Two seconds in steps of 50 ms: 41 looks at the second motor.
    EXPECT_EQ(count("M205"), 41);
    EXPECT_GE(countPrefix("I124="), 1);
    const QList<QByteArray> r = requests();
    EXPECT_GT(r.lastIndexOf("I124=" + MotorSettingParameter::instance()->motorManualSpeedX().toUtf8()),
              r.lastIndexOf("M205"));
    EXPECT_TRUE(CutTest::instance()->pulloutFinsh());
}

TEST_F(ProcessControl, PullOutWaitOnThePlatformTwoWatchesMotorsOneAndFour)
{
    KCutter::instance()->switchPlatform(2);
    VarnokTest::MessageCapture log;
    process->onWaitforPulloutFinsh();
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成回下料位超时退出")));
    EXPECT_EQ(count("M105"), 1);
    EXPECT_EQ(count("M405"), 1);
    EXPECT_EQ(count("M205"), 0);
    EXPECT_EQ(countPrefix("I124="), 1);
    EXPECT_FALSE(CutTest::instance()->pulloutFinsh()); // no test cut

    holdMotor(4);
    sim->clearLog();
    process->onWaitforPulloutFinsh();
    EXPECT_TRUE(log.contains(QStringLiteral("切割完成回下料位超时退出")));
    EXPECT_EQ(count("M405"), 41);
    KCutter::instance()->switchPlatform(1);
}

// --- timers ---------------------------------------------------------------

TEST(ProcessElapsedText, WholeSecondsAsHoursMinutesSeconds)
{
    const struct {
        qint64 msecs;
        const char *text;
    } cases[] = {{0, "00:00:00"},         {450, "00:00:00"},        {999, "00:00:00"},
                 {6000, "00:00:06"},      {39000, "00:00:39"},      {61000, "00:01:01"},
                 {3725000, "01:02:05"},   {90061000, "25:01:01"},   {-5000, "00:00:00"}};
    for (const auto &c : cases)
        EXPECT_EQ(CProcessAction::elapsedText(c.msecs), QLatin1String(c.text)) << c.msecs;
}

TEST_F(ProcessControl, ElapsedTimesCountTicks)
{
    QSignalSpy changed(process, &CProcessAction::processTimesChanged);
    emit process->startTime();
    EXPECT_EQ(process->processTimes(), QStringLiteral("00:00:00"));
    EXPECT_TRUE(timer("processTimer")->isActive());
    EXPECT_EQ(timer("processTimer")->interval(), 1000);
    for (int i = 0; i < 61; ++i)
        process->updateTime();
    EXPECT_EQ(process->processTimes(), QStringLiteral("00:01:01"));
    EXPECT_EQ(changed.count(), 61);
    for (int i = 0; i < 3600; ++i)
        process->updateTotalTime();
    EXPECT_EQ(process->totalProcessTimes(), QStringLiteral("01:00:00"));

    emit process->startTime();
    EXPECT_EQ(process->processTimes(), QStringLiteral("00:00:00"));
    process->updateTime();
    EXPECT_EQ(process->processTimes(), QStringLiteral("00:00:01"));

    emit process->startTotalTime();
    EXPECT_EQ(process->totalProcessTimes(), QStringLiteral("00:00:00"));
    emit process->stopTotalTime();
    EXPECT_FALSE(timer("totalTimer")->isActive());
    EXPECT_TRUE(timer("processTimer")->isActive());
}

TEST_F(ProcessControl, ReleaseDropsBothTimersAndLeavesTheCountersSafe)
{
    CProcessAction own;
    own.init();
    own.release();
    EXPECT_EQ(own.findChild<QTimer *>(), nullptr);
    own.onStartTime();
    own.onStartTotalTime();
    own.onStopTotalTime();
    own.onCutFinish(1);
    own.updateTime();
    EXPECT_EQ(own.processTimes(), QStringLiteral("00:00:01"));
}

// --- other slots -----------------------------------------------------------

TEST_F(ProcessControl, ProcessFinishedMessageOnlyWhenAskedFor)
{
    emit process->processFinished();
    EXPECT_TRUE(boxes().isEmpty());
    CGlobalParameter::instance()->setShowMsgOnCutFinished(true);
    emit process->processFinished();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, QStringLiteral("加工完成"));
    EXPECT_TRUE(boxes().first().title.isEmpty());
    EXPECT_EQ(boxes().first().icon, QMessageBox::Information);
}

TEST_F(ProcessControl, LimitAlarmStopsTheAxisAndWarnsForAMoment)
{
    VarnokTest::MessageCapture log;
    process->onProcMotionLimitAlarm(2);
    EXPECT_EQ(count("#2j/"), 1);
    const QString text = QStringLiteral("2轴移动过程中碰到极限了，停止运动");
    EXPECT_TRUE(log.contains(text));
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes().first().text, text);
    EXPECT_EQ(boxes().first().icon, QMessageBox::Warning);
    EXPECT_EQ(boxes().first().timeoutMs, 1500);
}

TEST_F(ProcessControl, ButtonsAllTogetherAndTheVacuum)
{
    QSignalSpy stop(process, &CProcessAction::stopBtnChanged);
    process->setBtnProcessStatus(true);
    EXPECT_EQ(buttons(), (Buttons{true, true, true, true}));
    EXPECT_EQ(stop.count(), 1);
    process->setBtnProcessStatus(true);
    EXPECT_EQ(stop.count(), 1);
    process->setBtnProcessStatus(false);
    EXPECT_EQ(buttons(), (Buttons{false, false, false, false}));

    process->absordCtrl(true);
    EXPECT_EQ(lastOutputWord(), 1 << vacuumPort);
    process->absordCtrl(false);
    EXPECT_EQ(lastOutputWord(), 0);
}

} // namespace
