// The test cut: the job run again and again through process control's run
// and its worker, with the cutter's galvo block run over the simulated card.

#include "ProcessRunFixture.h"

#include "common/KWait.h"

#include <QMutex>
#include <QProcess>

namespace {

// Runs CutTest's repeat loop end to end and checks the count text it shows, the buttons of process
// control and the results the cutter reports. A test sets count, delay and pull-out, starts the
// cut, then pumps events until both CutTest and the repeat worker have stopped. Runs report
// through finishedCut, while processFinished and the cut-finished output stand for the test cut as
// a whole. Slots that must see a value at the moment of its signal are connected directly, so data
// they share with the test is locked or atomic.
constexpr int doorPort = 9;
// Waits of the test cut, the worker and the cutter run at this part of their time.
constexpr double kTimeScale = 0.05;

} // namespace

class TestCut : public ProcessRunFixture
{
protected:
    void SetUp() override
    {
        ProcessRunFixture::SetUp();
        // Saved after the base set-up, so that TearDown can put back this wiring when openDoor has
        // replaced it.
        inputs = hw->gpioInput();
        hw->setReturnHomeTimeOut(2);
        CutTest::init();
        addBlock(100, 50, 0);
        CDataModelManger::instance()->decodeBlockList(false);
        // No pause between runs by default; tests that need one set their own value afterwards.
        test->setDelayTime(0);
        // At 0.05 a nominal wait of 500 ms takes 25 ms, and time bounds in the tests are
        // multiplied by the same factor.
        KWait::setTimeScale(kTimeScale);
        sim->clearLog();
    }
    void TearDown() override
    {
        // A failed ASSERT can leave a long test cut going. It is stopped and waited for first, so
        // that the inputs and the base fixture do not change underneath it.
        test->stopCut();
        endOfTestCut();
        hw->setGpioInput(inputs);
        // The flag sits on a shared instance; left true by one test, it would release the next
        // test's second run too early.
        test->setPulloutFinsh(false);
        ProcessRunFixture::TearDown();
    }

    bool endOfTestCut()
    {
        // Both must be idle: between two runs the worker has stopped while the test cut still goes
        // on.
        return pumpUntil([this] { return !test->isRunning() && !process->repeatWorker->isRunning(); });
    }
    // Starts the test cut and waits for its end.
    bool runTestCut()
    {
        test->startCut();
        return endOfTestCut();
    }
    bool cutFinishedOn() const { return output(cutFinishedPort); }
    // Wires the safety door and opens it.
    void openDoor()
    {
        CGlobalParameter::instance()->setSafetyDoorCheck(true);
        QList<int> wired = inputs;
        // Only function 3 moves to the door port; the copy keeps the other inputs as they were.
        wired[3] = doorPort;
        hw->setGpioInput(wired);
        // The port is a bit number here: port 9 gives 1 << 9 = 512.
        sim->setGpIn(1, 1 << doorPort);
    }
    // The texts of cutCount in the order it showed them, and when.
    struct CountTexts
    {
        // The clock starts before the connection, so each recorded time has a valid origin. The
        // direct connection reads the text inside the emission; a queued slot could run after the
        // count had moved on and miss a text.
        explicit CountTexts(CutTest *test)
        {
            clock.start();
            QObject::connect(test, &CutTest::cutCountChanged, &context, [this, test] {
                QMutexLocker lock(&mutex);
                texts << test->cutCount();
                times << clock.elapsed();
            }, Qt::DirectConnection);
        }
        // Returns a copy made under the lock, as a signal may append while a test compares.
        QStringList all() const
        {
            QMutexLocker lock(&mutex);
            return texts;
        }
        mutable QMutex mutex;
        QStringList texts;
        // Milliseconds on clock, index for index with texts. Read without the lock, so only after
        // the test cut has ended.
        QList<qint64> times;
        QElapsedTimer clock;
        // Ends the connection first when the recorder goes.
        QObject context;
    };

    CutTest *test = CutTest::instance();
    QList<int> inputs;
    // Context of the tests' own connections: they end with the test.
    QObject context;
};

// With a count of 1 there is no next run to wait for. The delay of 1000000 ms would still hold the
// end back for 50 s when scaled.
TEST_F(TestCut, OneRunEndsWithoutWaitingForThePullOutOrTheDelay)
{
    test->setCutCount(QStringLiteral("1"));
    CGlobalParameter::instance()->setAutoPullout(true);
    test->setDelayTime(1000000);
    QSignalSpy finished(process, &CProcessAction::processFinished);
    QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
    CountTexts counts(test);

    ASSERT_TRUE(runTestCut());
    // After the last run the text goes back from progress to the plain count that was typed.
    EXPECT_EQ(counts.all(), (QStringList{"1/1", "1"}));
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0][0].toInt(), KCutter::RunCompleted);
    EXPECT_FALSE(litAxisPositions().isEmpty());
    EXPECT_FALSE(test->testCut());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(cutFinishedOn());
    // Idle: start on, the others off, the controls enabled.
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    EXPECT_FALSE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
    EXPECT_TRUE(process->enableProcessBtnCtrl());
    EXPECT_TRUE(process->enableMarkLocateBtnCtrl());
}

TEST_F(TestCut, RunsAgainAfterTheDelayShowingItsProgress)
{
    test->setCutCount(QStringLiteral("3"));
    // A negative delay counts by its size: -500 means 500 ms, so 25 ms at the test's scale.
    test->setDelayTime(-500);
    QSignalSpy finished(process, &CProcessAction::processFinished);
    QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
    // When each worker run handed its end over.
    QMutex endsMutex;
    QList<qint64> ends;
    QElapsedTimer clock;
    clock.start();
    CountTexts counts(test);
    QObject scope; // ends the connection before the lists it writes
    QObject::connect(process->repeatWorker, &CAutoRepeatThreadCallback::repeatFinished, &scope, [&] {
        QMutexLocker lock(&endsMutex);
        // Taken on the recorder's clock, so that it can be subtracted from counts.times.
        ends << counts.clock.elapsed();
    }, Qt::DirectConnection);

    ASSERT_TRUE(runTestCut());
    EXPECT_EQ(counts.all(), (QStringList{"1/3", "2/3", "3/3", "3"}));
    EXPECT_EQ(cuts.size(), 3);
    for (const QList<QVariant> &cut : cuts)
        EXPECT_EQ(cut[0].toInt(), KCutter::RunCompleted);
    // Three runs report three cuts but only one finished process.
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(cutFinishedOn());
    // |delayTime| lies between a run's end and the next run's start.
    ASSERT_EQ(ends.size(), 3);
    // Three runs have two gaps: times[1] - ends[0] and times[2] - ends[1]. times[3] belongs to the
    // closing text "3".
    for (int i = 0; i < 2; ++i)
        EXPECT_GE(counts.times[i + 1] - ends[i], qint64(500 * kTimeScale)) << "after run " << i + 1;
}

TEST_F(TestCut, WithAutomaticPullOutEachNextRunWaitsForIt)
{
    CGlobalParameter::instance()->setAutoPullout(true);
    // The pull-out never reports its end by itself here.
    QObject::disconnect(process, &CProcessAction::waitforPulloutFinsh, process,
                        &CProcessAction::onWaitforPulloutFinsh);
    QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
    test->setCutCount(QStringLiteral("2"));
    CountTexts counts(test);
    test->startCut();
    // The first run is over, and with the pull-out unreported the loop must now be holding back
    // the second.
    ASSERT_TRUE(pumpUntil([&] { return cuts.size() == 1 && !process->repeatWorker->isRunning(); }));
    // Many turns of the loop later the second run has not started.
    QElapsedTimer t;
    t.start();
    // Used as a timed pause that keeps handling events, so its result is not checked.
    pumpUntil([&] { return t.elapsed() > 20 * CutTest::loopMs * kTimeScale; });
    EXPECT_EQ(counts.all(), QStringList{"1/2"});
    // Shows that the second run is being waited for, and that the test cut has not simply ended.
    EXPECT_TRUE(test->isRunning());

    test->setPulloutFinsh(true);
    ASSERT_TRUE(endOfTestCut());
    EXPECT_EQ(counts.all(), (QStringList{"1/2", "2/2", "2"}));
    EXPECT_EQ(cuts.size(), 2);
}

TEST_F(TestCut, StopCutEndsItWithTheButtonsIdle)
{
    QSignalSpy finished(process, &CProcessAction::processFinished);
    // Still 5 s when scaled, which leaves ample time to stop inside the pause after the first run.
    test->setDelayTime(100000);
    test->setCutCount(QStringLiteral("1000"));
    CountTexts counts(test);
    // Atomic because the direct connection counts in the emitting thread while the test reads it.
    std::atomic<int> cuts{0};
    QObject scope; // ends the connection before the counter
    QObject::connect(KCutter::instance(), &KCutter::finishedCut, &scope, [&] { ++cuts; }, Qt::DirectConnection);
    test->startCut();
    // No events are pumped since startCut, so the flag and the buttons must change within the call
    // itself.
    EXPECT_TRUE(test->testCut());
    EXPECT_TRUE(process->pauseBtn());
    EXPECT_FALSE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    // In the pause after the first run.
    ASSERT_TRUE(pumpUntil([&] { return cuts == 1 && !process->repeatWorker->isRunning(); }));
    test->stopCut();
    // Again checked before any pumping: stopCut sets the idle buttons at once, not when the loop
    // ends.
    EXPECT_FALSE(test->testCut());
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
    EXPECT_FALSE(process->stopBtn());
    ASSERT_TRUE(endOfTestCut());
    // There is no "2/1000", so the stop broke the pause without starting another run.
    EXPECT_EQ(counts.all(), (QStringList{"1/1000", "1000"}));
    // Repeated after the end, because the closing loop must not change the buttons that stopCut
    // set.
    EXPECT_TRUE(process->startBtn());
    EXPECT_FALSE(process->stopBtn());
    EXPECT_FALSE(process->pauseBtn());
    EXPECT_FALSE(process->continueBtn());
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(cutFinishedOn());
}

TEST_F(TestCut, RefusedStartsChangeNothing)
{
    struct Case
    {
        const char *name;
        QString count;
        bool doorOpen;
        QString text;
    };
    const Case cases[] = {
        {"door open", QStringLiteral("2"), true, QStringLiteral("安全门打开不能加工！")},
        {"not a number", QStringLiteral("abc"), false, QStringLiteral("测试切割次数无效，不能加工")},
        {"zero", QStringLiteral("0"), false, QStringLiteral("测试切割次数无效，不能加工")},
        {"negative", QStringLiteral("-2"), false, QStringLiteral("测试切割次数无效，不能加工")},
        {"empty", QString(), false, QStringLiteral("测试切割次数无效，不能加工")},
    };
    for (const Case &c : cases) {
        if (c.doorOpen)
            openDoor();
        // Fresh for each case, so that messages() holds this case's box alone.
        VarnokTest::ScriptedDialogs boxes;
        test->setCutCount(c.count);
        test->startCut();
        EXPECT_FALSE(test->isRunning()) << c.name;
        EXPECT_FALSE(test->testCut()) << c.name;
        // A refused text stays as typed and is not corrected.
        EXPECT_EQ(test->cutCount(), c.count) << c.name;
        EXPECT_TRUE(process->startBtn()) << c.name;
        EXPECT_FALSE(process->pauseBtn()) << c.name;
        ASSERT_EQ(boxes.messages().size(), 1) << c.name;
        EXPECT_EQ(boxes.messages()[0].text, c.text) << c.name;
        EXPECT_TRUE(boxes.messages()[0].modal) << c.name;
        // The door stays wired open; with the check off, the later cases get past it to the count
        // check.
        CGlobalParameter::instance()->setSafetyDoorCheck(false);
    }
    EXPECT_FALSE(process->repeatWorker->isRunning());
    EXPECT_TRUE(litAxisPositions().isEmpty());
    // The missing log line shows that a start is refused before the job data is prepared.
    EXPECT_FALSE(log.contains(QStringLiteral("数据准备完成")));
}

TEST_F(TestCut, AFailedRunEndsItWithoutFinished)
{
    test->setCutCount(QStringLiteral("3"));
    QSignalSpy finished(process, &CProcessAction::processFinished);
    QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
    // The focus axis of the second run stops short of the focus.
    QObject::connect(test, &CutTest::cutCountChanged, &context, [this] {
        if (test->cutCount() == QLatin1String("2/3")) {
            // The first run left the axis at the focus, so it is set to 0 to force a new move. Its
            // travel then ends one unit of kHead short. Being connected directly, this happens
            // before the code that announced "2/3" continues.
            sim->setMotorPosition(3, 0);
            sim->setMotorTravel(3, -1e9, (kHead - 1) * 1000);
        }
    }, Qt::DirectConnection);
    ASSERT_TRUE(runTestCut());
    // Two of three: a failed run is not followed by another.
    ASSERT_EQ(cuts.size(), 2);
    EXPECT_EQ(cuts[0][0].toInt(), KCutter::RunCompleted);
    EXPECT_EQ(cuts[1][0].toInt(), KCutter::RunFailed);
    EXPECT_EQ(test->cutCount(), QStringLiteral("3"));
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(cutFinishedOn());
    EXPECT_TRUE(process->startBtn());
}

TEST_F(TestCut, ACompletedTestCutOfTwoIsFinished)
{
    test->setCutCount(QStringLiteral("2"));
    QSignalSpy finished(process, &CProcessAction::processFinished);
    QSignalSpy cuts(KCutter::instance(), &KCutter::finishedCut);
    ASSERT_TRUE(runTestCut());
    EXPECT_EQ(cuts.size(), 2);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(cutFinishedOn());
}

TEST_F(TestCut, MissingFlyingDataEndsIt)
{
    QSignalSpy finished(process, &CProcessAction::processFinished);
    test->setCutCount(QStringLiteral("1000"));
    CountTexts counts(test);
    test->startCut();
    // The cutter reports it during the first run.
    ASSERT_TRUE(pumpUntil([] { return KCutter::instance()->isRunning(); }));
    emit KCutter::instance()->notReadyFlyData();
    // Nothing is pumped after the emit, so the stop request must be made within it.
    EXPECT_TRUE(test->stopRequested());
    EXPECT_FALSE(test->testCut());
    ASSERT_TRUE(endOfTestCut());
    EXPECT_EQ(counts.all(), (QStringList{"1/1000", "1000"}));
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(TestCut, AProgramExitingDuringATestCutExitsCleanly)
{
    // Set before the start, because the child process inherits this environment.
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.start(QStringLiteral(CUT_TEST_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(3 * kHangBoundMs));
    // Reading empties the channel, so the output is kept for both checks below.
    const QByteArray out = probe.readAllStandardOutput();
    // Checked besides the exit code, which means nothing after a crash.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << probe.readAllStandardError().constData();
    EXPECT_EQ(out, QByteArray("running 0\n"));
}
