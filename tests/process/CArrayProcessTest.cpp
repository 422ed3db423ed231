// Step-and-repeat processing over the simulated card and the program's process
// control with scripted runs: the loop, its lamps, skips, failures, stop and
// restart, the elapsed time and the close check.

#include "ArrayProcessFixture.h"
#include "MarkLocatingStandIn.h"
#include "tests/layers/ArrayStates.h"

#include <QSignalSpy>

using namespace ArrayStates;

using ArrayRun = ArrayProcessFixture;

TEST_F(ArrayRun, ThreeByTwoMovesTheZeroThroughTheSerpentineAndBack)
{
    CGlobalParameter::instance()->setAutoPullout(true);
    LayerParameter::instance()->setCtrlEnable(true);
    CGlobalParameter::instance()->setCtrlEnable(true);
    layOut(3, 2, 5, 3);
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    QSignalSpy totalStart(process, &CProcessAction::startTotalTime);
    QSignalSpy totalStop(process, &CProcessAction::stopTotalTime);
    QSignalSpy pullout(process, &CProcessAction::waitforPulloutFinsh);

    array.startArrayCut();
    EXPECT_EQ(lamps(), QStringLiteral("--G-"));
    EXPECT_EQ(arrayButtons(), (ArrayButtons{false, true, true, false}));
    EXPECT_FALSE(array.idle());
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(zeros, (QList<QPointF>{{0, 0}, {5, 0}, {10, 0}, {10, 3}, {5, 3}, {0, 3}}));
    EXPECT_EQ(manager->getRelZero(), QPointF(0, 0));
    QList<int> indices;
    for (const QList<QVariant> &args : finished)
        indices << args.at(0).toInt();
    EXPECT_EQ(indices, (QList<int>{3, 4, 5, 2, 1, 0}));
    EXPECT_EQ(array.arrayState(), repeated(6, "processArray"));
    for (const char *line : {"平台新零点：X=0.000,Y=0.000", "平台新零点：X=5.000,Y=0.000", "平台新零点：X=10.000,Y=0.000",
                             "平台新零点：X=10.000,Y=3.000", "平台新零点：X=5.000,Y=3.000", "平台新零点：X=0.000,Y=3.000"})
        EXPECT_EQ(log.count(QString::fromUtf8(line)), 1) << line;
    EXPECT_EQ(log.count(QStringLiteral("进入阵列加工")), 1);
    EXPECT_EQ(log.count(QStringLiteral("阵列加工完成")), 1);
    EXPECT_EQ(totalStart.count(), 1);
    EXPECT_EQ(totalStop.count(), 1);
    EXPECT_EQ(pullout.count(), 1);
    EXPECT_EQ(editingDuringRun, (QList<bool>{false, false, false, false, false, false}));
    EXPECT_TRUE(LayerParameter::instance()->ctrlEnable());
    EXPECT_TRUE(CGlobalParameter::instance()->ctrlEnable());
    EXPECT_EQ(lamps(), QStringLiteral("-Y-F"));
    EXPECT_EQ(arrayButtons(), (ArrayButtons{true, false, false, false}));
    EXPECT_TRUE(array.idle());
}

TEST_F(ArrayRun, NegativeDistancesRunTowardsTheNegativeSide)
{
    layOut(3, 2, -5, -3);
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    ASSERT_TRUE(runArray());
    EXPECT_EQ(zeros, (QList<QPointF>{{0, 0}, {-5, 0}, {-10, 0}, {-10, -3}, {-5, -3}, {0, -3}}));
    QList<int> indices;
    for (const QList<QVariant> &args : finished)
        indices << args.at(0).toInt();
    EXPECT_EQ(indices, (QList<int>{2, 1, 0, 3, 4, 5}));
}

TEST_F(ArrayRun, PauseAndResumeSwitchLampsAndButtons)
{
    MarkLocatingStandIn &locating = MarkLocatingStandIn::plugged();
    layOut(1, 1, 0, 0);
    script = {Cell{400}};
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    array.pauseArrayCut();
    EXPECT_EQ(lamps(), QStringLiteral("-Y--"));
    EXPECT_EQ(arrayButtons(), (ArrayButtons{false, true, false, true}));
    EXPECT_TRUE(KCutter::instance()->isPaused());
    EXPECT_TRUE(locating.paused);
    array.resumeArrayCut();
    EXPECT_EQ(lamps(), QStringLiteral("--G-"));
    EXPECT_EQ(arrayButtons(), (ArrayButtons{false, true, true, false}));
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_FALSE(locating.paused);
    EXPECT_FALSE(array.idle()) << "pausing never ends the loop";
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(lamps(), QStringLiteral("-Y-F"));
}

TEST_F(ArrayRun, SkipsCellsNotToProcess)
{
    // 4 x 3 with a negative Y distance: row 0 of processing is the top grid row.
    layOut(4, 3, 5, -3);
    QStringList grid = array.arrayState();
    grid[1] = QStringLiteral("notArray");
    grid[6] = QStringLiteral("processArray"); // left from an earlier run, started without the dialog
    array.setArrayState(grid);
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    ASSERT_TRUE(runArray());
    QList<int> indices;
    for (const QList<QVariant> &args : finished)
        indices << args.at(0).toInt();
    EXPECT_EQ(indices, (QList<int>{0, 2, 3, 7, 5, 4, 8, 9, 10, 11}));
    EXPECT_EQ(zeros.size(), 10);
    EXPECT_FALSE(zeros.contains(QPointF(5, 0))) << "no zero move for the skipped cell";
    QStringList expected = repeated(12, "processArray");
    expected[1] = QStringLiteral("notArray");
    EXPECT_EQ(array.arrayState(), expected);
}

TEST_F(ArrayRun, NoColumnsProcessesNothingButRunsTheEndSteps)
{
    layOut(0, 2, 5, 3);
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    ASSERT_TRUE(runArray());
    EXPECT_EQ(runCalls(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(log.count(QStringLiteral("阵列加工完成")), 1);
    EXPECT_EQ(arrayButtons(), (ArrayButtons{true, false, false, false}));
    EXPECT_TRUE(array.arrayState().isEmpty());
}

// A failed or refused run ends the array: the sheet is not announced as cut.
TEST_F(ArrayRun, AFailedOrRefusedSecondCellEndsTheArrayWithoutCutFinished)
{
    const struct
    {
        const char *name;
        Cell second;
    } cases[] = {
        {"unsuccessful", Cell{20, false}},
        {"refused", Cell{20, true, true}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sim->setGpOut(1, cutFinishedBit); // the last sheet's
        layOut(3, 2, 5, 3);
        zeros.clear();
        script = {Cell{}, c.second};
        QSignalSpy finished(&array, &CArrayProcess::processFinish);
        ASSERT_TRUE(runArray());
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.first().at(0).toInt(), 3);
        QStringList expected = repeated(6, "array");
        expected[3] = QStringLiteral("processArray");
        EXPECT_EQ(array.arrayState(), expected);
        EXPECT_EQ(zeros.size(), 2);
        EXPECT_EQ(manager->getRelZero(), QPointF(0, 0));
        EXPECT_EQ(lamps(), QStringLiteral("-Y--"));
        EXPECT_TRUE(array.idle());
        joinWorker();
    }
}

TEST_F(ArrayRun, StopDuringACellEndsTheLoopWithoutWaitingForTheRun)
{
    MarkLocatingStandIn &locating = MarkLocatingStandIn::plugged();
    layOut(3, 2, 5, 3);
    // The run holds on past the stop; the loop does not wait for it.
    script = {Cell{1500, true, false, true}};
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    array.stopArrayCut();
    EXPECT_TRUE(KCutter::instance()->stopRequested());
    EXPECT_TRUE(process->processStopRequested());
    EXPECT_TRUE(locating.stopRequested);
    EXPECT_EQ(arrayButtons(), (ArrayButtons{true, false, false, false}));
    EXPECT_EQ(lamps(), QStringLiteral("-Y--"));
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(process->cutRunning()) << "the loop ended while the run still held on";
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(manager->getRelZero(), QPointF(0, 0));
    EXPECT_EQ(lamps(), QStringLiteral("-Y--"));
    EXPECT_EQ(array.arrayState(), repeated(6, "array"));
}

TEST_F(ArrayRun, FlyingDataNotReadyEndsTheLoopLikeAStop)
{
    layOut(2, 1, 5, 0);
    script = {Cell{1500, true, false, true}};
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    emit KCutter::instance()->notReadyFlyData();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(runCalls(), 1);
    EXPECT_EQ(manager->getRelZero(), QPointF(0, 0));
    EXPECT_EQ(lamps(), QStringLiteral("-Y--"));
}

TEST_F(ArrayRun, AStartRightAfterAStopWaitsForTheOldLoopsEnd)
{
    layOut(3, 1, 5, 0);
    script = {Cell{1000}};
    QStringList order;
    QObject::connect(&array, &CArrayProcess::startTimes, &array, [&] { order << "start"; }, Qt::DirectConnection);
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    QSignalSpy finished(&array, &CArrayProcess::processFinish);
    array.stopArrayCut();
    array.startArrayCut();
    EXPECT_EQ(log.count(QStringLiteral("阵列加工完成")), 1) << "the old loop's end came first";
    EXPECT_EQ(arrayButtons(), (ArrayButtons{false, true, true, false}));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(order, (QStringList{"start", "start"}));
    EXPECT_EQ(runCalls(), 4);
    EXPECT_EQ(finished.count(), 3);
    EXPECT_EQ(lamps(), QStringLiteral("-Y-F"));
}

TEST_F(ArrayRun, AStartWhileTheOldLoopHoldsOnChangesNothing)
{
    layOut(1, 1, 0, 0);
    script = {Cell{20, true, false, false, 6000}}; // the call itself takes 6 s
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    array.stopArrayCut();
    const QString lampsBefore = lamps();
    array.startArrayCut();
    EXPECT_EQ(arrayButtons(), (ArrayButtons{true, false, false, false}));
    EXPECT_EQ(lamps(), lampsBefore);
    EXPECT_EQ(log.count(QStringLiteral("进入阵列加工")), 1);
    EXPECT_TRUE(array.isRunning());
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(runCalls(), 1);
}

TEST_F(ArrayRun, TimesAndTheCloseCheckFollowTheRun)
{
    layOut(2, 1, 5, 0);
    script = {Cell{300}, Cell{20}};
    EXPECT_TRUE(array.isClosed());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    array.setProcessTimes(QStringLiteral("07:00:00"));
    array.startArrayCut();
    ASSERT_TRUE(pumpUntil([this] { return runCalls() == 1; }));
    ASSERT_TRUE(pumpUntil([this] { return array.timer()->isActive(); }));
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:00"));
    QMetaObject::invokeMethod(array.timer(), "timeout");
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:01"));

    EXPECT_FALSE(array.isClosed());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().first().text, QStringLiteral("正在加工，不能退出！"));
    EXPECT_TRUE(dialogs.messages().first().title.isEmpty());

    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(pumpUntil([this] { return !array.timer()->isActive(); }));
    EXPECT_EQ(array.processTimes(), QStringLiteral("00:00:01"));
    EXPECT_TRUE(array.isClosed());
}
