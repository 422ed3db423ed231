// The coil task manager with process control's real run: a queue row of two
// pieces of a one-block drawing, loaded through the manager's task loading,
// marked twice by the repeat worker and the cutter on the simulated card,
// head 1 pulling after each pass, and the production finished.

#include "automation/CCapTaskMgr.h"
#include "automation/CapPara.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CUserParaManager.h"

#include "GuiTaskTable.h"
#include "tests/documents/DxfTestSupport.h"
#include "tests/process/ProcessRunFixture.h"

#include <QFile>
#include <QSignalSpy>

// Settings live in singletons that outlast the test, so TearDown switches automatic processing and
// the axis mode back before the base fixture closes down.
class CoilTaskRealRun : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        // The pulls' time-outs are waits too: at a twentieth they still give the axis its time.
        KWait::setTimeScale(0.05);
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setAxisCtrlMode(2);
        // Both parameter holders get the same size, and a block of 20 by 20 takes the 8 by 6
        // drawing whole, so each piece is one block.
        for (const char *name : {"blockWidth", "blockHeight"}) {
            CUserParaManager::instance()->setProperty(name, 20);
            CUserParaConfig::instance()->setProperty(name, 20);
        }
        CapPara *para = CapPara::instance();
        para->setWorkMode(0);
        para->setBackMargin(0);
        para->setFrontMargin(0);
        // With both margins 0 a piece advances 8, so two pieces make 16 and stay short of this
        // distance.
        para->setDistance(20);
        para->setMultSectionCut(0);
        para->setRotate(false);
        para->setUseOffset(false);
        para->setFirstZeroX(100);
        para->setFirstZeroY(50);
        para->setPullOutMatrial(false);
        CCapTaskMgr::connectSignals();
    }
    void TearDown() override
    {
        CCapTaskMgr *manager = CCapTaskMgr::instance();
        // A failed ASSERT leaves the test body early with the manager still running, so it has to
        // be released before the base fixture goes.
        if (manager->isRunning())
            manager->release();
        CUserParaConfig::instance()->setUseAutoProcess(false);
        hw->setAxisCtrlMode(0);
        ProcessRunFixture::TearDown();
    }

    QSignalSpy results{process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished};
    GuiTaskTablePlug plug;
};

TEST_F(CoilTaskRealRun, CutsTheQueuedPieceTwiceAndFinishes)
{
    const QString path = VarnokTest::workDir() + QStringLiteral("/coil-real8.dxf");
    DxfTest::python(QStringLiteral("doc = ezdxf.new('R2000')\n"
                                   "doc.modelspace().add_lwpolyline([(0, 0), (8, 0), (8, 6), (0, 6)], close=True)\n"
                                   "doc.saveas('%1')\n")
                        .arg(path)
                        .toUtf8());
    ASSERT_TRUE(QFile::exists(path));
    // The size text must agree with the rectangle drawn above, or the manager refuses the task;
    // "2" is the residue to count down.
    table().rows = {taskRow(path, "2", "8*6")};
    CCapTaskMgr *manager = CCapTaskMgr::instance();
    manager->startTask();
    // Events must keep being handled during the wait, because the manager's thread has the table
    // read and updated on this one.
    ASSERT_TRUE(pumpUntil([manager] { return manager->isFinished(); }));
    QCoreApplication::processEvents();

    EXPECT_EQ(results.size(), 2) << log.texts().join('\n').toStdString();
    for (const QList<QVariant> &r : results)
        EXPECT_EQ(r.first().toInt(), int(CAutoRepeatThreadCallback::RunFinished));
    // The thread ends after an abort too; only this flag tells the two apart.
    EXPECT_FALSE(manager->stopped);
    EXPECT_EQ(table().rows.at(0).at(3), QStringLiteral("0"));
    EXPECT_FALSE(litAxisPositions().isEmpty()) << "the block was marked";
    int passes = 0;
    // The conditional takes the whole && chain, so this adds one per laser-on G01 line in buffer
    // 1; results.size() above holds the exact number of passes.
    for (const CardSimExecution &e : sim->executionLog())
        passes += e.buffer == 1 && e.line.startsWith("G01") && e.laserOn ? 1 : 0;
    EXPECT_GE(passes, 2);
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("加工完成"))) << boxTexts().join('|').toStdString();
    const QList<int> sets = motorFlagSets();
    // first() and last() need a non-empty list, hence the ASSERT.
    ASSERT_FALSE(sets.isEmpty());
    EXPECT_EQ(sets.first(), 2);
    EXPECT_EQ(sets.last(), 3);
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    // The mask leaves other outputs out: yellow alone is the idle lamp.
    EXPECT_EQ(outputWord() & (redBit | greenBit | yellowBit), yellowBit);
}
