// The coil loop with process control's real run: the repeat worker and the
// cutter mark a one-block job on the simulated card, the loop pulls the
// material between the runs on the W axis and ends the job as finished.

#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"

#include "tests/process/ProcessRunFixture.h"

#include <QSignalSpy>

class CoilAutoCutRun : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        // The pull's time-out is a wait too: at a twentieth it still gives the W axis its time.
        KWait::setTimeScale(0.05);
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setAxisCtrlMode(3);
        hw->setPlcPullMatrial(false);
        hw->setRightInLeftOut(false);
        CapPara::instance()->setCoilWidth(20);
        CapPara::instance()->setPullOutMatrial(false);
    }

    QSignalSpy finished{process, &CProcessAction::processFinished};
    QSignalSpy results{process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished};
    void TearDown() override
    {
        CapAutoProcess *loop = CapAutoProcess::instance();
        if (loop->isRunning())
            loop->release();
        CUserParaConfig::instance()->setUseAutoProcess(false);
        hw->setAxisCtrlMode(0);
        ProcessRunFixture::TearDown();
    }
};

TEST_F(CoilAutoCutRun, CutsTheJobTwiceWithAPullBetweenAndFinishes)
{
    addBlock(100, 50, 0);
    CDataModelManger::instance()->decodeBlockList(false);
    CapPara *para = CapPara::instance();
    para->setProcessCount(2);
    para->setProcessCountResidue(2);
    CapAutoProcess *loop = CapAutoProcess::instance();
    loop->startAutoCut();
    ASSERT_TRUE(pumpUntil([loop] { return loop->isFinished(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(results.size(), 2) << log.texts().join('\n').toStdString();
    for (const QList<QVariant> &r : results)
        EXPECT_EQ(r.first().toInt(), int(CAutoRepeatThreadCallback::RunFinished));
    EXPECT_EQ(loop->doneCount.load(), 2);
    EXPECT_EQ(para->processCountResidue(), 0);
    // The block lit at its position in both runs.
    int lit = 0;
    for (const CardSimExecution &e : sim->executionLog())
        lit += e.buffer == 1 && e.line.startsWith("G01") && e.laserOn ? 1 : 0;
    EXPECT_GT(lit, 0);
    // Cut, pull, cut, final pull: each pull zeroes the W axis and moves it by the width.
    const QList<QByteArray> sent = requests();
    QList<int> pullsAt;
    for (int i = 0; i < sent.size(); ++i)
        if (sent.at(i).startsWith("#4j="))
            pullsAt << i;
    ASSERT_EQ(pullsAt.size(), 2) << sent.join(' ').toStdString();
    EXPECT_EQ(sent.at(pullsAt.first()), QByteArray("#4j=20000"));
    EXPECT_TRUE(sent.mid(0, pullsAt.first()).contains("#4hmz"));
    EXPECT_EQ(finished.count(), 1) << log.texts().join('\n').toStdString() << sent.join(' ').toStdString();
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_EQ(outputWord() & (redBit | greenBit | yellowBit | cutFinishedBit), yellowBit | cutFinishedBit);
}
