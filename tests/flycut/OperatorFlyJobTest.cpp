// What an operator does for a one-axis flying job, through the back-ends the
// window calls: platform flying with one-axis flying saved, a drawing of holes
// opened, split into blocks of the flying distance, everything selected and
// started. Process control chooses the flying run, the cutter hands the run
// list to the flying engine, and the simulated card flies it on the line
// rates the program starts it with.

#include "tests/documents/DxfTestSupport.h"
#include "tests/process/ProcessRunFixture.h"

#include "common/KWait.h"
#include "editor/KActionDispatch.h"
#include "flycut/Fly2DCutPara.h"
#include "flycut/FlyCutPara.h"
#include "flycut/FlyCutSeams.h"
#include "flycut/KFlyingCutImp.h"
#include "jobedit/CSplitBlock.h"
#include "process/KMarkAction.h"

#include <QTemporaryDir>

namespace {

class OperatorFlyJob : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        KFlyingCutImp::connectSeams();
        Fly2DCutPara::instance()->setUsePlatFly(true);
        Fly2DCutPara::instance()->setFlyCutType(0);
        FlyCutPara *p = FlyCutPara::instance();
        p->setBUsePluseFlyFunction(false);
        p->setBlockMoveOrderXOrYPrior(true);
        p->setFlyDist(10);
        p->setFlyProcVelMaxX(150);
        p->setFlyJumpVelX(300);
        p->setFlySegDrillTimeRest(0);
        p->setUseTurnCnt(false);
        setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100, 1);
        setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0, 1);
        setLayer(&LayerParameter::power, &LayerParameter::setPower, 40, 1);
        setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 30000, 1);
        CUserParaConfig::instance()->setAutoSplitBlock(false);
        CUserParaConfig::instance()->setInPlaceTol(0.01);
        // The flying start is waited for: waits take a twentieth of their time.
        KWait::setTimeScale(0.05);
        sim->setTimeScale(0.05);
        sim->setProgramRate(500);
        sim->setGalvoDrainRate(2000);
    }
    void TearDown() override
    {
        KActionDispatch::instance()->clear();
        Fly2DCutPara::instance()->setUsePlatFly(false);
        ProcessRunFixture::TearDown();
        FlyCutSeams::connect(); // the program's seams again, for the cases after this one
    }

    QTemporaryDir dir;
    QSignalSpy finished{process, &CProcessAction::processFinished};
};

} // namespace

TEST_F(OperatorFlyJob, AHoleDrawingSplitForFlyingIsFlownToTheEnd)
{
    const QString file = dir.filePath(QStringLiteral("holes.dxf"));
    DxfTest::python("doc = ezdxf.new('R2000')\ndoc.layers.add('1')\nm = doc.modelspace()\n"
                    "for i in range(3):\n"
                    "    for j in range(2):\n"
                    "        m.add_circle((5 + 10 * i, 5 + 10 * j), 1, dxfattribs={'layer': '1'})\n"
                    "doc.saveas('" + file.toUtf8() + "')\n");
    ASSERT_TRUE(KMarkAction::instance()->openFile(file));
    homeAndSetZero(100, 100);
    CUserParaConfig::instance()->setBlockWidth(10);
    CUserParaConfig::instance()->setBlockHeight(10);
    ASSERT_TRUE(CUserParaConfig::instance()->dataCheck());
    ASSERT_TRUE(CSplitBlock::instance()->splitBlock());
    CGlobalParameter::instance()->setNoAllProcess(false);
    KActionDispatch::instance()->selectAll();
    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return finished.count() == 1; })) << boxTexts().join('\n').toStdString();
    EXPECT_TRUE(process->cutSucceeded()) << boxTexts().join('\n').toStdString();
    EXPECT_EQ(KCutter::instance()->processMode(), 1);
    int g80 = 0;
    for (const QByteArray &line : sim->galvoLines())
        g80 += line.startsWith("G80X");
    EXPECT_EQ(g80, 6) << "every hole's segment flown";
    EXPECT_EQ(CUserParaConfig::instance()->cutCount(), 1) << "the piece counted";
}
