// The process buttons with automatic production switched on, driving the
// program's productions through process control as the program connects
// them: the two-platform production (its block runs scripted), the coil
// task manager and the coil automatic cut running process control's real
// run of a one-block job on the simulated card.

#include "automation/CCapTaskMgr.h"
#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "automation/DualPlatAutoProcess.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"

#include "tests/process/ProcessRunFixture.h"

#include <QSignalSpy>

namespace {

constexpr int kLampMask = (1 << 0) | (1 << 1) | (1 << 2);

class ProcessHandOver : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        KWait::setTimeScale(0.05);
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setPlcPullMatrial(false);
        hw->setRightInLeftOut(false);
        CapPara::instance()->setCoilWidth(20);
        CapPara::instance()->setPullOutMatrial(false);
    }
    void TearDown() override
    {
        CapAutoProcess::instance()->release();
        CCapTaskMgr::instance()->release();
        DualPlatAutoProcess::instance()->release();
        DualPlatAutoProcess::setBlockRunHook({});
        CUserParaConfig::instance()->setUseAutoProcess(false);
        hw->setHaveAxisW(false);
        hw->setAxisCtrlMode(0);
        KWait::setTimeScale(1.0);
        ProcessRunFixture::TearDown();
    }
    int lamps() const { return outputWord() & kLampMask; }

    QSignalSpy totalStarts{process, &CProcessAction::startTotalTime};
    QSignalSpy totalStops{process, &CProcessAction::stopTotalTime};
    QSignalSpy results{process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished};
};

// Machine type 1: both platforms enter their cycles and go to their unload
// positions; pause and continue switch the buttons, stop ends the run.
TEST_F(ProcessHandOver, TwoPlatformProductionByTheButtons)
{
    openCard(1);
    hw->setHaveCCDAxis(false);
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    dual->setTestMode(true);
    dual->setUsePLC(false);
    dual->setNumberX(1);
    dual->setNumberY(1);
    dual->resetArrayList();
    dual->setUnLoadPosAbsY1(100);
    dual->setUnLoadPosAbsY2(120);
    // Each block's run stands in for process control's run of it.
    DualPlatAutoProcess::setBlockRunHook([] {
        KWait::sleep(20);
        return true;
    });
    addBlock(100, 50, 0);

    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] {
        return log.contains(QStringLiteral("平台1进入自动化循环")) && log.contains(QStringLiteral("平台2进入自动化循环"));
    })) << log.texts().join('\n').toStdString();
    EXPECT_TRUE(dual->isRunning());
    EXPECT_EQ(totalStarts.count(), 1);
    EXPECT_EQ(buttons(), (Buttons{false, true, true, false}));
    EXPECT_EQ(results.count(), 0); // the production runs the blocks, not the start
    ASSERT_TRUE(pumpUntil([&] {
        return sim->motorPosition(2) == 100000 && sim->motorPosition(4) == 120000;
    }));

    process->pauseProcess();
    EXPECT_EQ(buttons(), (Buttons{false, true, false, true}));
    EXPECT_TRUE(KCutter::instance()->isPaused());
    ASSERT_TRUE(pumpUntil([&] { return lamps() == yellowBit; }));
    process->resumeProcess();
    EXPECT_EQ(buttons(), (Buttons{false, true, true, false}));
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_EQ(lamps(), greenBit);

    process->stopProcess();
    EXPECT_GE(totalStops.count(), 1);
    EXPECT_TRUE(dual->stopRequested);
    EXPECT_TRUE(process->processStopRequested());
    ASSERT_TRUE(pumpUntil([&] { return dual->isFinished(); }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_EQ(lamps(), yellowBit);
}

// Machine type 2: the start reaches the coil task manager, whose run (with
// no task to plan) ends on its own; a stop sets its and its workers' flags.
TEST_F(ProcessHandOver, CoilTaskManagerByTheButtons)
{
    hw->setAxisCtrlMode(2);
    addBlock(100, 50, 0);
    CCapTaskMgr *mgr = CCapTaskMgr::instance();
    mgr->stopped = true;
    process->startProcess();
    EXPECT_FALSE(mgr->stopped);
    ASSERT_TRUE(pumpUntil([&] { return mgr->isFinished(); }));
    QCoreApplication::sendPostedEvents();
    // Its run took the motor flags of a run and gave them back.
    EXPECT_EQ(motorFlagSets(), (QList<int>{2, 3}));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_EQ(lamps(), yellowBit);

    process->stopProcess();
    EXPECT_TRUE(mgr->stopped);
    EXPECT_TRUE(mgr->stopRequested);
    EXPECT_TRUE(CLaserCutPullMatrialCallback1::instance()->stopFlag);
    EXPECT_TRUE(CLaserCutPullMatrialCallback2::instance()->stopFlag);
    EXPECT_TRUE(process->processStopRequested());
    EXPECT_EQ(lamps(), yellowBit);
}

// Machine type 3 with a W axis: the coil loop cuts the job as often as asked.
TEST_F(ProcessHandOver, CoilAutoCutStartedByTheStartButton)
{
    hw->setAxisCtrlMode(3);
    hw->setHaveAxisW(true);
    addBlock(100, 50, 0);
    CDataModelManger::instance()->decodeBlockList(false);
    CapPara *para = CapPara::instance();
    para->setProcessCount(1);
    para->setProcessCountResidue(1);
    CapAutoProcess *loop = CapAutoProcess::instance();
    process->startProcess();
    ASSERT_TRUE(pumpUntil([loop] { return loop->isFinished(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(results.size(), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(results.first().first().toInt(), int(CAutoRepeatThreadCallback::RunFinished));
    EXPECT_EQ(loop->doneCount.load(), 1);
    EXPECT_EQ(para->processCountResidue(), 0);
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_EQ(lamps(), yellowBit);
}

// Without a W axis nothing is started: the box, then the idle machine.
TEST_F(ProcessHandOver, CoilAutoCutWithoutWAxisStartsNothing)
{
    hw->setAxisCtrlMode(3);
    hw->setHaveAxisW(false);
    addBlock(100, 50, 0);
    CapPara *para = CapPara::instance();
    para->setProcessCountResidue(1);
    process->startProcess();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("没有启用拉料不能进行自动化加工！")});
    EXPECT_FALSE(CapAutoProcess::instance()->isRunning());
    EXPECT_FALSE(CapAutoProcess::instance()->isFinished());
    EXPECT_EQ(totalStarts.count(), 1);
    EXPECT_EQ(totalStops.count(), 1);
    EXPECT_EQ(lamps(), yellowBit);
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_EQ(para->processCountResidue(), 1);
}

// A run whose focus axis never arrives fails: the loop reads the failed run
// from process control and does not count the piece.
TEST_F(ProcessHandOver, CoilAutoCutDoesNotCountAFailedRun)
{
    hw->setAxisCtrlMode(3);
    hw->setHaveAxisW(true);
    addBlock(100, 50, 0);
    CDataModelManger::instance()->decodeBlockList(false);
    MotorSettingParameter::instance()->setMotorSpeedZ(QStringLiteral("0"));
    CapPara *para = CapPara::instance();
    para->setProcessCount(1);
    para->setProcessCountResidue(1);
    CapAutoProcess *loop = CapAutoProcess::instance();
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return loop->isFinished() || !results.isEmpty(); }));
    ASSERT_TRUE(pumpUntil([&] { return !process->cutRunning(); }));
    if (!loop->isFinished())
        process->stopProcess();
    ASSERT_TRUE(pumpUntil([loop] { return loop->isFinished(); }));
    QCoreApplication::processEvents();
    ASSERT_GE(results.size(), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(results.first().first().toInt(), int(CAutoRepeatThreadCallback::RunFailed));
    EXPECT_FALSE(process->cutRunning());
    EXPECT_FALSE(process->cutSucceeded());
    EXPECT_EQ(loop->doneCount.load(), 0);
    EXPECT_EQ(para->processCountResidue(), 1);
}

} // namespace
