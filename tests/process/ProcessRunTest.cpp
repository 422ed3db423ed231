// Whole jobs through process control: the start, the repeat worker's run of
// the cutter and its end, failures and stops, the locating decision, the mode
// and layer choices of the process run, and the worker's threads.

#include "MarkLocatingStandIn.h"
#include "ProcessRunFixture.h"

#include "jobedit/CutPreView.h"

#include "entities/ManualMicroJoint.h"

#include <QProcess>
#include <QSignalSpy>

class ProcessRun : public ProcessRunFixture
{
protected:
    // The end of a run that is not announced: idle buttons and lamps, the
    // controls released, no "加工完成" and the cut-finished output off.
    void expectIdleWithoutFinished()
    {
        EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
        EXPECT_TRUE(process->enableProcessBtnCtrl());
        EXPECT_TRUE(process->enableMarkLocateBtnCtrl());
        EXPECT_FALSE(boxTexts().contains(QStringLiteral("加工完成")));
        EXPECT_EQ(finished.count(), 0);
        EXPECT_EQ(outputWord() & (redBit | greenBit | yellowBit | cutFinishedBit), yellowBit);
    }
    int workerResult() const
    {
        return results.size() == 1 ? results.first().first().toInt() : -1 - results.size();
    }

    QSignalSpy finished{process, &CProcessAction::processFinished};
    QSignalSpy results{process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished};
};

TEST_F(ProcessRun, SplitJobOfTwoBlocksFromStartToFinish)
{
    CGlobalParameter *global = CGlobalParameter::instance();
    global->setAutoPullout(true);
    global->setShowMsgOnCutFinished(true);
    LayerParameter::instance()->setCtrlEnable(true);
    global->setCtrlEnable(true);
    PlatformSettingParameter::instance()->setFetchPosAbsX(30);
    PlatformSettingParameter::instance()->setFetchPosAbsY(40);
    sim->setGpOut(1, yellowBit | cutFinishedBit);
    const KEntityHandle a = addBlock(100, 50, 0);
    const KEntityHandle b = addBlock(150, 50, 1);
    QSignalSpy total(process, &CProcessAction::startTotalTime);
    // What the machine shows while the cutter runs (its end is taken before
    // the worker's).
    QList<Buttons> running;
    QList<bool> editing;
    QObject::connect(KCutter::instance(), &KCutter::finishedCut, process, [&] {
        running << buttons();
        editing << process->enableProcessBtnCtrl() << LayerParameter::instance()->ctrlEnable()
                << CGlobalParameter::instance()->ctrlEnable();
    });

    startAndWait();
    ASSERT_TRUE(pumpUntil([&] { return !dialogs.messages().isEmpty(); }));

    EXPECT_EQ(total.count(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("数据准备完成")));
    EXPECT_EQ(running, QList<Buttons>{(Buttons{false, true, true, false})});
    EXPECT_EQ(editing, (QList<bool>{false, false, false}));
    // Running lamps with cut finished off first, idle with it on at the end.
    const QList<int> words = outputWrites();
    ASSERT_GE(words.size(), 4);
    EXPECT_EQ(words.at(3), greenBit);
    EXPECT_EQ(words.last() & (redBit | greenBit | yellowBit | cutFinishedBit), yellowBit | cutFinishedBit);
    EXPECT_EQ(motorFlagSets(), (QList<int>{2, 3, 3}));
    // Both blocks were marked, each at its own platform position.
    EXPECT_EQ(litAxisPositions().size(), 2);
    EXPECT_TRUE(a->testFlag(KEntity::CutDone));
    EXPECT_TRUE(b->testFlag(KEntity::CutDone));
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_TRUE(process->cutSucceeded());
    EXPECT_FALSE(process->cutRunning());
    EXPECT_EQ(CUserParaConfig::instance()->cutCount(), 1);
    EXPECT_TRUE(requests().contains("#1j=30000.0000"));
    // Idle again, the controls and the operator's editing rights back, announced.
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_TRUE(process->enableMarkLocateBtnCtrl());
    EXPECT_TRUE(LayerParameter::instance()->ctrlEnable());
    EXPECT_TRUE(CGlobalParameter::instance()->ctrlEnable());
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("加工完成")});
}

TEST_F(ProcessRun, EditingRightsComeBackAsTheLoginLeftThem)
{
    LayerParameter::instance()->setCtrlEnable(false);
    CGlobalParameter::instance()->setCtrlEnable(false);
    addBlock(100, 50, 0);
    startAndWait();
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_FALSE(LayerParameter::instance()->ctrlEnable());
    EXPECT_FALSE(CGlobalParameter::instance()->ctrlEnable());
}

// A cutter that fails, or that has nothing to run in its mode, ends the run
// without the pull-out and without "finished".
TEST_F(ProcessRun, FailedCutsAreNotFinished)
{
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        // The run's motor speeds hold the focus axis.
        {"focus axis never arrives", [] { MotorSettingParameter::instance()->setMotorSpeedZ(QStringLiteral("0")); }},
        {"one-axis flying", [this] { flyingCut.platFly = true; }},
    };
    CGlobalParameter::instance()->setAutoPullout(true);
    CGlobalParameter::instance()->setShowMsgOnCutFinished(true);
    PlatformSettingParameter::instance()->setFetchPosAbsX(30);
    addBlock(100, 50, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetSwitches();
        CGlobalParameter::instance()->setAutoPullout(true);
        CGlobalParameter::instance()->setShowMsgOnCutFinished(true);
        fastMotors();
        c.arrange();
        results.clear();
        finished.clear();
        const int boxes = dialogs.messages().size();
        sim->clearLog();
        startAndWait();
        EXPECT_FALSE(boxTexts().mid(boxes).contains(QStringLiteral("加工完成")));
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFailed);
        EXPECT_FALSE(process->cutSucceeded());
        EXPECT_FALSE(requests().contains("#1j=30000.0000"));
        expectIdleWithoutFinished();
    }
}

TEST_F(ProcessRun, StopDuringTheCut)
{
    CGlobalParameter::instance()->setShowMsgOnCutFinished(true);
    sim->setGalvoDrainRate(0); // the scanner never works its buffer off
    addBlock(100, 50, 0);
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return !sim->galvoLines().isEmpty(); }));
    process->stopProcess();
    waitForWorker();
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunStopped);
    EXPECT_FALSE(KCutter::instance()->isRunning());
    EXPECT_FALSE(process->cutSucceeded());
    expectIdleWithoutFinished();
}

TEST_F(ProcessRun, RepeatCutWithoutLocatingAgain)
{
    // A located module that maps every point onto itself.
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    locator.modules = 1;
    locator.located = true;
    CGlobalParameter::instance()->setNoAutoLocAsRepeatCut(true);
    addBlock(100, 50, 0);
    startAndWait();
    EXPECT_TRUE(log.contains(QStringLiteral("进入不自动定位模式")));
    EXPECT_FALSE(log.contains(QStringLiteral("定位失败")));
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
    EXPECT_EQ(litAxisPositions().size(), 1);
    EXPECT_TRUE(output(cutFinishedPort));
}

// Whether a run locates first, by the machine: coil production locates a new
// piece, not the first section of a multi-section coil; a one-axis machine
// with a camera axis in automatic production locates block by block instead.
TEST_F(ProcessRun, TheMachineDecidesWhetherTheRunLocatesFirst)
{
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();
    locator.modules = 1;
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
    const int mode = hw->axisCtrlMode();
    const bool ccdAxis = hw->haveCCDAxis();
    const struct
    {
        const char *name;
        int axisCtrlMode;
        int sections;
        double section;
        bool ccdAxis;
        bool locates;
    } cases[] = {
        {"coil, first section", 2, 1, 0, false, false},
        {"coil, later section", 2, 1, 2, false, true},
        {"coil without sections", 2, 0, 0, false, true},
        {"one-axis with a camera axis", 1, 0, 0, true, false},
        {"one-axis without one", 1, 0, 0, false, true},
    };
    const KEntityHandle square = addBlock(100, 50, 0);
    // What the automatic production's start leaves: the job decoded.
    CDataModelManger::instance()->decodeBlockList(false);
    CUserParaConfig::instance()->setUseAutoProcess(true);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hw->setAxisCtrlMode(c.axisCtrlMode);
        hw->setHaveCCDAxis(c.ccdAxis);
        coil.sections = c.sections;
        coil.section = c.section;
        // A coil's section is cut from the entities numbered for it.
        square->setModule(int(c.section) + 1);
        locator.recognitions = 0;
        locator.located = false;
        log.clear();
        ASSERT_TRUE(process->runProcess());
        waitForWorker();
        EXPECT_TRUE(log.contains(QStringLiteral("数据准备完成")));
        EXPECT_EQ(locator.recognitions, c.locates ? 1 : 0);
        EXPECT_EQ(log.contains(QStringLiteral("定位成功，准备加工")), c.locates);
    }
    coil.sections = 0;
    coil.section = 0;
    hw->setAxisCtrlMode(mode);
    hw->setHaveCCDAxis(ccdAxis);
}

TEST_F(ProcessRun, SynchronousLocatingIsLeftToTheCutter)
{
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    MarkLocatingStandIn::plugged().modules = 1;
    addBlock(100, 50, 0);
    addBlock(150, 50, 1);
    startAndWait();
    EXPECT_FALSE(log.contains(QStringLiteral("定位失败")));
    EXPECT_FALSE(log.contains(QStringLiteral("进入不自动定位模式")));
    EXPECT_TRUE(log.contains(QStringLiteral("同步定位切割识别失败,跳过第1个块切割")));
    EXPECT_TRUE(log.contains(QStringLiteral("同步定位切割识别失败,跳过第2个块切割")));
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFailed);
    expectIdleWithoutFinished();
}

TEST_F(ProcessRun, CutterModeByFlying)
{
    const struct
    {
        bool platFly;
        int type;
        int mode;
    } cases[] = {{false, 1, 0}, {true, 1, 2}, {true, 0, 1}, {true, 2, 1}};
    for (const auto &c : cases) {
        flyingCut.platFly = c.platFly;
        flyingCut.cutType = c.type;
        KCutter::instance()->setProcessMode(-1);
        ASSERT_TRUE(process->runProcess());
        EXPECT_EQ(KCutter::instance()->processMode(), c.mode) << c.platFly << " " << c.type;
        waitForWorker();
    }
}

TEST_F(ProcessRun, OpticalPathToTheGalvoOnMachineMode3)
{
    openCard(3);
    fastMotors();
    sim->setGpOut(1, 1 << opticalPathPort);
    sim->setGpIn(1, 1 << 5); // marking position reached: the path stays
    ASSERT_TRUE(process->runProcess());
    waitForWorker();
    EXPECT_TRUE(output(opticalPathPort));
    sim->setGpIn(1, 0);
    ASSERT_TRUE(process->runProcess());
    waitForWorker();
    EXPECT_FALSE(output(opticalPathPort));
}

TEST_F(ProcessRun, TheCutPreviewGoesBeforeTheRun)
{
    // The paths the preview hands the vision view.
    QList<QList<QPolygonF>> handed;
    QObject receiver;
    QObject::connect(
        CutPreView::instance(), &CutPreView::previewPaths, &receiver,
        [&handed](const QList<QPolygonF> &paths) { handed << paths; }, Qt::DirectConnection);
    CutPreView::instance()->setShowPreView(true);
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(process->runProcess());
        waitForWorker();
        ASSERT_EQ(handed.size(), run + 1);
        EXPECT_TRUE(handed.last().isEmpty());
        EXPECT_FALSE(CutPreView::instance()->showPreView());
    }
}

// --- threads ---------------------------------------------------------------------

TEST_F(ProcessRun, TheResultIsTakenBeforeTheWorkerGoesOn)
{
    // Connected after the program's own connection, this runs on the worker
    // once that one has returned: what it reads is what the GUI thread made
    // of the result. A run refused by the data check (nothing to cut) leaves
    // the flags as the start set them until then.
    QThread *ranOn = nullptr;
    bool runningSeen = true;
    bool succeededSeen = true;
    QObject::connect(
        process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished, process->repeatWorker,
        [&] {
            ranOn = QThread::currentThread();
            runningSeen = process->cutRunning();
            succeededSeen = process->cutSucceeded();
        },
        Qt::DirectConnection);
    ASSERT_TRUE(process->runProcess());
    waitForWorker();
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("选择加工的孔为0，请重新选择！")});
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFailed);
    EXPECT_NE(ranOn, process->thread());
    EXPECT_FALSE(runningSeen);
    EXPECT_FALSE(succeededSeen);
}

TEST_F(ProcessRun, EightStartsAndStopsLeaveNoWorker)
{
    sim->setGalvoDrainRate(0);
    addBlock(100, 50, 0);
    for (int cycle = 0; cycle < 8; ++cycle) {
        SCOPED_TRACE(cycle);
        results.clear();
        process->startProcess();
        ASSERT_TRUE(pumpUntil([&] { return KCutter::instance()->isRunning(); }));
        process->stopProcess();
        waitForWorker();
        EXPECT_FALSE(process->repeatWorker->isRunning());
        EXPECT_FALSE(KCutter::instance()->isRunning());
        EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunStopped);
    }
}

TEST_F(ProcessRun, ReleaseStopsARunningWorker)
{
    sim->setGalvoDrainRate(0);
    addBlock(100, 50, 0);
    process->startProcess();
    ASSERT_TRUE(pumpUntil([&] { return !sim->galvoLines().isEmpty(); }));
    process->release();
    EXPECT_FALSE(process->repeatWorker->isRunning());
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunStopped);
    EXPECT_EQ(finished.count(), 0);
}

// The program's shutdown while the worker runs a job: worker and cutter are
// stopped and waited for before main returns.
TEST(ProcessRunExit, ReleaseDuringARunEndsTheProgramCleanly)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(PROCESS_RUN_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(2 * kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nresult 2\n"));
    EXPECT_FALSE(err.contains("QThread: Destroyed"));
}

// The galvo block run marks the drawn outline: a job whose entities carry cut
// settings that it leaves out asks once before it starts, and No keeps it idle.
TEST_F(ProcessRun, BlockModeAsksBeforeLeavingOutCutSettings)
{
    ManualMicroJointMap joints;
    ManualMicroJoint joint;
    joint.mjLen = 0.5;
    joints.insert(0.25, joint);
    joints.insert(0.75, joint);
    const struct
    {
        const char *name;
        QString key;
        QVariant value;
        bool asked;
    } cases[] = {
        {"kerf", QStringLiteral("cs"), QVariantMap{{"t", 0}, {"v", 0.1}}, true},
        {"lead-in", QStringLiteral("li"), QVariantMap{{"t", 0}, {"l", 1.0}, {"a", 0.0}}, true},
        {"lead-out", QStringLiteral("lo"), QVariantMap{{"t", 0}, {"l", 1.0}, {"a", 0.0}}, true},
        {"overcut", QStringLiteral("oc"), 1.0, true},
        {"gap", QStringLiteral("oc"), -0.5, true},
        {"micro-joints", QStringLiteral("mmj"), QVariant::fromValue(joints), true},
        {"joint settings alone", QStringLiteral("mj"), QVariantMap{{"avoidAngle", 0.0}}, false},
        {"zero kerf", QStringLiteral("cs"), QVariantMap{{"t", 0}, {"v", 0.0}}, false},
        {"plain outline", QString(), QVariant(), false},
    };
    const QString question = QStringLiteral("块模式不执行补偿、引线、微连接：1个图形，是否继续？");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        KDocumentManager::instance()->clearEntities();
        const KEntityHandle square = addBlock(100, 50, 0);
        if (!c.key.isEmpty())
            square->setUserValue(c.key, c.value);
        if (c.key == QStringLiteral("mmj"))
            square->setUserValue(QStringLiteral("mj"), QVariantMap{{"avoidAngle", 0.0}, {"avoidLen", 0.0}});
        const int before = dialogs.messages().size();
        log.clear();
        if (c.asked)
            dialogs.answerNextMessage(QMessageBox::No);
        process->startProcess();
        if (c.asked) {
            ASSERT_EQ(dialogs.messages().size(), before + 1);
            EXPECT_EQ(dialogs.messages().last().text, question);
            EXPECT_TRUE(log.contains(question + QStringLiteral(" 否")));
            EXPECT_FALSE(process->repeatWorker->isRunning());
            EXPECT_FALSE(square->testFlag(KEntity::CutDone));
            expectIdleWithoutFinished();
            EXPECT_EQ(results.count(), 0);
        } else {
            waitForWorker();
            EXPECT_EQ(dialogs.messages().size(), before);
            EXPECT_TRUE(square->testFlag(KEntity::CutDone));
            results.clear();
            finished.clear();
        }
    }

    // Yes cuts the job; two pieces with settings are counted once each.
    KDocumentManager::instance()->clearEntities();
    const KEntityHandle a = addBlock(100, 50, 0);
    const KEntityHandle b = addBlock(150, 50, 1);
    a->setUserValue(QStringLiteral("oc"), 1.0);
    b->setUserValue(QStringLiteral("mmj"), QVariant::fromValue(joints));
    b->setUserValue(QStringLiteral("mj"), QVariantMap{{"avoidAngle", 0.0}, {"avoidLen", 0.0}});
    log.clear();
    dialogs.answerNextMessage(QMessageBox::Yes);
    startAndWait();
    const QString two = QStringLiteral("块模式不执行补偿、引线、微连接：2个图形，是否继续？");
    EXPECT_EQ(boxTexts().count(two), 1);
    EXPECT_TRUE(log.contains(two + QStringLiteral(" 是")));
    EXPECT_TRUE(a->testFlag(KEntity::CutDone));
    EXPECT_TRUE(b->testFlag(KEntity::CutDone));
    EXPECT_EQ(workerResult(), CAutoRepeatThreadCallback::RunFinished);
}
