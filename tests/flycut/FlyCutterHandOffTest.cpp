// The cutter's one-axis flying run (process mode 1): the scanner streaming
// unclamped, the focus at layer 1's height, the run list flown by the
// program's one-axis engine over the simulated card, and the run's result
// from what the engine reports.

#include "FlyJobFixture.h"
#include "tests/process/CutterRunSupport.h"

#include "machineparams/CameraSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"

namespace {

class FlyCutterHandOff : public FlyJobFixture
{
protected:
    void SetUp() override
    {
        FlyJobFixture::SetUp();
        CutterRunSupport::configureGalvoRun(5);
        MotorSettingParameter::instance()->setMeasurePrecisionZ(1000);
        setFlyLayer(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 2.0);
        fastMotors();
        KCutter::instance()->setProcessMode(1);
    }
    void TearDown() override
    {
        KCutter::instance()->setProcessMode(0);
        KCutter::instance()->setFlyLayer(1);
        CGlobalParameter::instance()->setMixCut(false);
        CDataModelManger::instance()->runBlockGrids[0].clear();
        FlyJobFixture::TearDown();
    }
    // The grid as the run list; the cutter's result.
    int runGrid(const Grid &grid)
    {
        KBlockGrid &runList = CDataModelManger::instance()->runBlockGrids[0];
        runList.clear();
        runList.blocks = grid.blocks;
        runList.rows = grid.rows;
        runList.cols = grid.cols;
        clearLogs();
        return CutterRunSupport::run(*KCutter::instance());
    }
    bool doneLogged() const { return logged(QStringLiteral("切割完成")); }
};

} // namespace

TEST_F(FlyCutterHandOff, AHoleGridFliesAndCompletes)
{
    // Mixed cutting chose the mode for layer 4: its own values fly, the focus
    // is layer 1's.
    CGlobalParameter::instance()->setMixCut(true);
    KCutter::instance()->setFlyLayer(4);
    setLayer(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 7.0, 4);
    setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100, 4);
    setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 1000.0, 4);
    setLayer(&LayerParameter::power, &LayerParameter::setPower, 60, 4);
    setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 20000, 4);
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1, 4);
    setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1, 4);
    const Grid grid = holeGrid(2, 3);
    EXPECT_EQ(runGrid(grid), KCutter::RunCompleted) << qPrintable(boxTexts().join(' '));
    EXPECT_TRUE(doneLogged());
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
    EXPECT_TRUE(requests().contains("I5250=0"));
    const auto modes = scanner->only({"SetStreamMode"});
    ASSERT_GE(modes.size(), 1);
    EXPECT_EQ(modes.first().args, (QVector<double>{1, 1})) << "streaming unclamped before the focus";
    EXPECT_NEAR(sim->motorPosition(3), (5 + 2) * 1000, 1) << "head height plus layer 1's";
    EXPECT_EQ(count("SPWM 20000,60"), 2) << "the flying layer's values";
    EXPECT_EQ(galvoLinesStartingWith("G80X").size(), 6);
    EXPECT_EQ(KFlyingCut::current()->markedPasses(), 6);

    // Without mixed cutting the run flies layer 1, whatever a mixed run left.
    CGlobalParameter::instance()->setMixCut(false);
    newDialogs();
    EXPECT_EQ(runGrid(grid), KCutter::RunCompleted) << qPrintable(boxTexts().join(' '));
    EXPECT_EQ(KCutter::instance()->flyLayer(), 1);
    EXPECT_EQ(count("SPWM 30000,40"), 2) << "layer 1's values";
}

TEST_F(FlyCutterHandOff, AFocusThatNeverArrivesLeavesTheEngineUntouched)
{
    holdMotor(3);
    EXPECT_EQ(runGrid(holeGrid(1, 2)), KCutter::RunFailed);
    EXPECT_FALSE(requests().contains("FG Z10.0000,20.0000")) << "the engine never started";
    EXPECT_EQ(count("open buffer"), 0);
    EXPECT_FALSE(doneLogged());
    EXPECT_FALSE(boxTexts().isEmpty()) << "the focus alarm";
}

TEST_F(FlyCutterHandOff, AFailedSecondUnitFailsTheRunAndAStopStopsIt)
{
    // The second unit's approach crawls: the engine shows code 3 after the
    // first unit was cut.
    const Grid grid = holeGrid(2, 2);
    int ended = 0;
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && ++ended == 1)
            FlyCutPara::instance()->setFlyJumpVelX(0.01);
    };
    EXPECT_EQ(runGrid(grid), KCutter::RunFailed);
    EXPECT_GE(KFlyingCut::current()->markedPasses(), 2) << "the first unit was cut";
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith(QStringLiteral("飞行单元2出错！错误代码：[3],")))
        << qPrintable(boxTexts().last());
    EXPECT_FALSE(doneLogged());

    // The operator's stop after the first unit: result 1.
    FlyCutPara::instance()->setFlyJumpVelX(300);
    newDialogs();
    ended = 0;
    scanner->onCall = [&](const QString &name) {
        if (name == QLatin1String("EndBuffer") && ++ended == 1)
            KCutter::instance()->stop();
    };
    EXPECT_EQ(runGrid(grid), KCutter::RunStopped);
    EXPECT_TRUE(boxTexts().isEmpty()) << qPrintable(boxTexts().join(' '));
    EXPECT_EQ(count("open gmbuf"), 1);
}
