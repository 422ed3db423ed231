// The two-platform production end to end: test mode, a 1 x 1 grid and a
// one-block job cut by process control's real run and the cutter on the
// simulated card, while the dialog's grid widget hands the cutter back at
// each platform's end. Process control's start is not in yet: the tests call
// startAutoProcess as it will, after decoding the job's blocks.

#include "tests/process/ProcessRunFixture.h"

#include "automation/DualPlatAutoProcess.h"
#include "common/KWait.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "vision/CMarkLocatorAction.h"

#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

class DualPlatProduction : public ProcessRunFixture
{
protected:
    // Platform 2's material lies this far beyond platform 1's in X.
    static constexpr double kPlatform2ShiftMm = 200.0;

    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        // The production's waits are scaled; the in-place time-outs still give the axes their time.
        KWait::setTimeScale(0.05);
        CUserParaConfig::instance()->setUseAutoProcess(true);
        hw->setAxisCtrlMode(1);
        hw->setHaveCCDAxis(false);
        // A job without marks: nothing is located.
        CMarkLocatorAction::instance()->modules.clear();
        dual->stopRequested = false;
        dual->clearBlockZeros();
        dual->setNumberX(1);
        dual->setNumberY(1);
        dual->setOffsetX(0);
        dual->setOffsetY(0);
        dual->resetArrayList();
        dual->setTestMode(true);
        dual->setUsePLC(false);
        dual->setPlat1ProcessCount(0);
        dual->setPlat2ProcessCount(0);
        dual->setUnLoadPosAbsY1(30);
        dual->setUnLoadPosAbsY2(30);
        engine.rootContext()->setContextProperty(QStringLiteral("dualPlatAutoProcess"), dual);
        engine.rootContext()->setContextProperty(QStringLiteral("processAction"), process);
    }
    void TearDown() override
    {
        if (dual->isRunning())
            dual->stopAutoProcess();
        EXPECT_TRUE(pumpUntil([this] { return !dual->isRunning(); }));
        dual->wait();
        grid.reset();
        QObject::disconnect(dual, nullptr, &operatorStop, nullptr);
        dual->setTestMode(false);
        // The program's production: later tests find it idle, not stopped.
        dual->stopRequested = false;
        CUserParaConfig::instance()->setUseAutoProcess(false);
        hw->setAxisCtrlMode(0);
        ProcessRunFixture::TearDown();
    }

    // A one-block job on platform 1 at zero (20, 30) and on platform 2 at the
    // same zero shifted in X; decoded as process control's start does.
    void prepareJob()
    {
        homeAndSetZero(20, 30);
        card.SetZero2(20 + kPlatform2ShiftMm, 30);
        addBlock(100, 50, 0);
        CDataModelManger::instance()->decodeBlockList(false);
        sim->clearExecutionLog();
    }

    // The operator stops once the cut before hand-back `count` has ended.
    // Connected before the widget, this runs before the widget's handler
    // gives the cutter back.
    void stopAtHandBack(int count)
    {
        stopAt = count;
        QObject::connect(dual, &DualPlatAutoProcess::resetCutBlockContent, &operatorStop, [this] {
            if (++handBacks == stopAt)
                dual->stopAutoProcess();
        });
    }

    // The job, the operator's stop at hand-back `count` and the grid widget
    // of the two-platform dialog, as main.qml has it; false when the widget
    // did not load.
    bool prepareProduction(int count)
    {
        prepareJob();
        stopAtHandBack(count);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/DualPlatArraySelect.qml")));
        grid.reset(component.create());
        EXPECT_NE(grid, nullptr) << component.errorString().toStdString();
        return grid != nullptr;
    }
    // Handles events until the production stopped at hand-back `count` has ended.
    bool waitStopped(int count)
    {
        const bool ended = pumpUntil([&] { return handBacks >= count && !dual->isRunning(); });
        EXPECT_TRUE(ended) << handBacks << log.texts().join('\n').toStdString() << boxTexts().join('|').toStdString();
        return ended;
    }
    // The platform named by a cut's start log.
    static int platformOf(const QString &text) { return text.contains(QStringLiteral("平台2")) ? 2 : 1; }
    // The four lines of the square, cut at platform n's block: platform 1 on
    // motors 1 and 2, platform 2 on motors 5 and 6, shifted by its zero.
    static void expectCutAt(int n, const QList<CardSimExecution> &lines)
    {
        ASSERT_EQ(lines.size(), 4);
        for (const CardSimExecution &e : lines) {
            if (n == 1) {
                EXPECT_NEAR(e.axis1, 120000, 1);
                EXPECT_NEAR(e.axis2, 80000, 1);
            } else {
                EXPECT_NEAR(e.axis5, 120000 + kPlatform2ShiftMm * 1000, 1);
                EXPECT_NEAR(e.axis6, 80000, 1);
            }
        }
    }

    // The galvo lines the laser was on for, in the order cut.
    QList<CardSimExecution> litLines() const
    {
        QList<CardSimExecution> lit;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == 1 && e.line.startsWith("G01") && e.laserOn)
                lit << e;
        return lit;
    }

    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    QObject operatorStop;
    int handBacks = 0;
    int stopAt = 0;
    QQmlEngine engine;
    std::unique_ptr<QObject> grid;
};

TEST_F(DualPlatProduction, InTestModeEachPlatformsJobIsCutOnceInTurn)
{
    ASSERT_TRUE(prepareProduction(2));
    QSignalSpy finished(process, &CProcessAction::processFinished);
    dual->startAutoProcess();
    ASSERT_TRUE(waitStopped(2));

    EXPECT_EQ(dual->plat1ProcessCount(), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(dual->plat2ProcessCount(), 1);
    EXPECT_TRUE(boxTexts().filter(QStringLiteral("阵列加工")).isEmpty()) << boxTexts().join('|').toStdString();
    QStringList cuts;
    for (const QString &text : log.texts())
        if (text.contains(QStringLiteral("开始切割")))
            cuts << text;
    // One platform, then the other; the stop came before the token was back,
    // so no cut starts after it.
    ASSERT_EQ(cuts.size(), 2) << cuts.join(QLatin1Char('|')).toStdString();
    const int first = platformOf(cuts[0]), second = platformOf(cuts[1]);
    EXPECT_NE(first, second);
    EXPECT_EQ(KCutter::instance()->getCurPlatNo(), second);

    // The card cut the square twice, each time at that platform's block,
    // with the same galvo lines.
    const QList<CardSimExecution> lines = litLines();
    ASSERT_EQ(lines.size(), 8);
    expectCutAt(first, lines.mid(0, 4));
    expectCutAt(second, lines.mid(4));
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(lines[k].galvo.x(), lines[k + 4].galvo.x(), 1e-6) << k;
        EXPECT_NEAR(lines[k].galvo.y(), lines[k + 4].galvo.y(), 1e-6) << k;
    }

    // A stopped production: idle controls, no finish.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(output(cutFinishedPort));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_EQ(dual->arrayState(), QStringList({"array"}));
}

// "停止" during a platform's pass, once the card marked the first of its two
// array blocks and the move to the second was sent: the log says the pass
// stopped, never that the platform's cut finished (only the first block's run
// did), and nothing is counted.
TEST_F(DualPlatProduction, AStopMidPassSaysThePassStoppedAndNeverFinished)
{
    dual->setNumberX(2);
    dual->setOffsetX(20);
    dual->resetArrayList();
    ASSERT_TRUE(prepareProduction(0));
    // The X moves of whichever platform cuts first (motor 1 or 5): the first
    // arrives at once, the second never.
    std::atomic<int> moves{0};
    for (int motor : {1, 5}) {
        sim->setPrefixHandler(QByteArray("#") + QByteArray::number(motor) + "j=",
                              [&, motor](CardSimEngine &engine, const QByteArray &request, CardSimSession &) {
                                  if (++moves == 1)
                                      engine.setMotorPosition(motor, request.mid(4).toDouble());
                                  return CardSimReply::text("OK");
                              });
    }
    dual->startAutoProcess();
    ASSERT_TRUE(pumpUntil([&] { return moves >= 2; })) << log.texts().join('\n').toStdString();
    EXPECT_EQ(litLines().size(), 4) << "the first block marked";
    dual->stopAutoProcess();
    ASSERT_TRUE(pumpUntil([this] { return !dual->isRunning(); }));

    const QStringList started = log.texts().filter(QStringLiteral("开始切割"));
    ASSERT_EQ(started.size(), 1) << log.texts().join('\n').toStdString();
    const int n = platformOf(started.first());
    EXPECT_EQ(log.count(QStringLiteral("平台%1切割已停止").arg(n)), 1) << log.texts().join('\n').toStdString();
    EXPECT_EQ(log.texts().filter(QStringLiteral("切割完成")), QStringList{QStringLiteral("切割完成")})
        << log.texts().join('\n').toStdString();
    EXPECT_EQ(log.count(QStringLiteral("平台1切割完成")) + log.count(QStringLiteral("平台2切割完成")), 0);
    EXPECT_TRUE(log.texts().filter(QStringLiteral("切割失败")).isEmpty());
    EXPECT_LT(log.texts().indexOf(QStringLiteral("切割完成")),
              log.texts().indexOf(QStringLiteral("加工已停止，未计入加工数量")));
    EXPECT_EQ(dual->plat1ProcessCount() + dual->plat2ProcessCount(), 0);
}

// The program's exit during a platform's cut: the production is stopped, its
// run and both workers waited for, and the program ends normally.
TEST(DualPlatExit, AStopAtExitEndsTheProductionWithinItsBound)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(DUAL_PLAT_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(90000));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nworkers 0 0\nmissed 0\n")) << err.constData();
    EXPECT_FALSE(err.contains("线程退出超时")) << err.constData();
    EXPECT_FALSE(err.contains("QThread: Destroyed"));
}

// A production stopped after a cut starts again: the run frees the cutter
// token, process control's run takes the new start, and the next cut counts.
TEST_F(DualPlatProduction, AStoppedProductionStartsAgainAndCutsOn)
{
    ASSERT_TRUE(prepareProduction(1));
    dual->startAutoProcess();
    ASSERT_TRUE(waitStopped(1));
    ASSERT_EQ(dual->plat1ProcessCount() + dual->plat2ProcessCount(), 1);

    stopAt = 2;
    dual->startAutoProcess();
    ASSERT_TRUE(waitStopped(2));
    EXPECT_EQ(dual->plat1ProcessCount() + dual->plat2ProcessCount(), 2) << log.texts().join('\n').toStdString();
    EXPECT_EQ(litLines().size(), 8);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// A pause holds the real cutter: a production paused as it starts marks
// nothing until it is resumed, then cuts and counts. The block run started
// meanwhile leaves the operator the resume button.
TEST_F(DualPlatProduction, APausedProductionCutsOnlyAfterItIsResumed)
{
    ASSERT_TRUE(prepareProduction(1));
    dual->startAutoProcess();
    dual->pauseAutoProcess();
    ASSERT_TRUE(pumpUntil([&] { return log.contains(QStringLiteral("开始切割")); })) << log.texts().join('\n').toStdString();
    // Long enough for the block's run to have marked it, were the cutter not held.
    QElapsedTimer held;
    held.start();
    pumpUntil([&] { return held.elapsed() > 500; });
    EXPECT_TRUE(litLines().isEmpty());
    EXPECT_EQ(dual->plat1ProcessCount() + dual->plat2ProcessCount(), 0);
    EXPECT_TRUE(process->continueBtn());
    EXPECT_FALSE(process->pauseBtn());

    dual->resumeAutoProcess();
    ASSERT_TRUE(waitStopped(1));
    EXPECT_EQ(dual->plat1ProcessCount() + dual->plat2ProcessCount(), 1) << log.texts().join('\n').toStdString();
    expectCutAt(KCutter::instance()->getCurPlatNo(), litLines());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

// Once a stop is asked for, neither the cutter token nor the camera is taken,
// though the workers see their stop flags only at the run's next supervision.
TEST(DualPlatStop, AfterAStopNoPlatformTakesTheCutterOrTheCamera)
{
    DualPlatAutoProcess dual;
    dual.setResetCutBlockState(true);
    dual.stopRequested = true;
    EXPECT_FALSE(dual.takeCutterToken(1));
    EXPECT_FALSE(dual.takeCutterToken(2));
    EXPECT_TRUE(dual.resetCutBlockState());
    EXPECT_FALSE(dual.claimCamera());
    EXPECT_FALSE(dual.locating);

    dual.stopRequested = false;
    EXPECT_TRUE(dual.takeCutterToken(1));
    EXPECT_FALSE(dual.resetCutBlockState());
    EXPECT_TRUE(dual.claimCamera());
    EXPECT_FALSE(dual.claimCamera());
}
