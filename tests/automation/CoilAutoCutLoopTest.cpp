// The simple coil loop on the simulated card: cuts, pulls on the W axis or by
// the PLC, the material check, the count and the residue, the end of a run,
// stops, failures and the refused start. The cuts are scripted runs in place
// of process control's (each a short run the test can hold); the pulls,
// inputs and outputs are the simulator's. The main thread handles events while
// the loop runs: its boxes and hand-overs come here.

#include "automation/CapAutoProcess.h"
#include "automation/CapPara.h"
#include "common/KInteraction.h"
#include "layers/LayerParameter.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CapParaManager.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/MarkModule.h"

#include "CoilIoMap.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace {

CapAutoProcess *loop()
{
    return CapAutoProcess::instance();
}

CapPara *para()
{
    return CapPara::instance();
}

CProcessAction *process()
{
    return CProcessAction::instance();
}

constexpr int kPlcPulledBit = 1 << 5;
constexpr int kMaterialBit = 1 << 6;
constexpr quint32 kRed = 1u << 0, kYellow = 1u << 1, kGreen = 1u << 2, kPlcMotor = 1u << 10, kPressRoller = 1u << 12,
                   kCutFinished = 1u << 19;

int count(const QList<QByteArray> &requests, const QByteArray &prefix)
{
    int n = 0;
    for (const QByteArray &r : requests)
        n += r.startsWith(prefix) ? 1 : 0;
    return n;
}

// The moves of the pull axis in the command log, in mm.
QList<double> pulls(const QList<QByteArray> &requests)
{
    QList<double> lengths;
    for (const QByteArray &r : requests)
        if (r.startsWith("#4j="))
            lengths << r.mid(4).toDouble() / 1000.0;
    return lengths;
}

// The output words written, in order.
QList<quint32> outputWrites(const QList<QByteArray> &requests)
{
    QList<quint32> words;
    for (const QByteArray &r : requests)
        if (r.startsWith("M39="))
            words << quint32(r.mid(4).toLongLong());
    return words;
}

// Cuts scripted in place of process control's run: each started one counts,
// takes the next result of the script (succeeded when the script is out) and
// lasts while held is set. A declined start answers false.
struct ScriptedRuns
{
    QMutex lock;
    QList<bool> results;
    int declineAt = 0; // the n-th start is declined (1-based); 0 never
    std::atomic<int> started{0};
    std::atomic<bool> held{false};
    // What the pull axis had been commanded when each cut started.
    QList<int> pullsBefore;
    std::function<QList<QByteArray>()> log;

    void install()
    {
        CapAutoProcess::setRunHook(
            [this] {
                QMutexLocker guard(&lock);
                const int n = ++started;
                pullsBefore << (log ? count(log(), "#4j=") : 0);
                if (n == declineAt)
                    return false;
                process()->setCutSucceeded(results.isEmpty() ? true : results.takeFirst());
                return true;
            },
            [this] { return held.load(); });
    }
};

// The simple coil machine (type 3, a W axis) on the simulator: the pull axis
// on motor 4 at 1000 counts per mm, outputs by their function numbers, the
// PLC's pull-done input on bit 5 and the material input on bit 6, all waits
// at a twentieth.
class CoilLoop : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        KWait::setTimeScale(0.05);
        sim->setTimeScale(0.05);
        ASSERT_TRUE(open(record(0)));
        sim->setIVariable(424, 2000); // mm/s
        motion->setCard(&card);
        CHardwareConfig *hardware = CHardwareConfig::instance();
        hardware->setAxisCtrlMode(3);
        hardware->setPlcPullMatrial(false);
        hardware->setRightInLeftOut(false);
        wireCoilIo({{8, 5}, {11, 6}});
        para()->setCoilWidth(50);
        para()->setPullOutMatrial(false);
        CapParaManager::instance()->setProcessCountResidue(0);
        CMarkLocatorAction *locator = CMarkLocatorAction::instance();
        locator->modules.clear();
        locator->markOffset = QPointF();
        LayerParameter::instance()->setCtrlEnable(true);
        CGlobalParameter::instance()->setCtrlEnable(true);
        runs.log = [this] { return requests(); };
        runs.install();
        sim->clearLog();
    }
    void TearDown() override
    {
        runs.held = false;
        if (loop()->isRunning()) {
            loop()->stopAutoCut();
            finished();
        }
        CapAutoProcess::setRunHook({}, {});
        KCutter::instance()->setPause(false);
        CMarkLocatorAction::instance()->setPause(false);
        CMarkLocatorAction::instance()->stopRequested = false;
        process()->setProcessStopRequested(false);
        motion->setCard(nullptr);
        CHardwareConfig::instance()->setAxisCtrlMode(0);
        sim->setTimeScale(1.0);
        CardFixture::TearDown();
    }
    void start(int processCount, int residue)
    {
        para()->setProcessCount(processCount);
        para()->setProcessCountResidue(residue);
        loop()->startAutoCut();
    }
    static bool finished() { return QTest::qWaitFor([] { return !loop()->isRunning(); }, 60000); }
    quint32 outputs() const
    {
        const QList<quint32> words = outputWrites(requests());
        return words.isEmpty() ? 0 : words.last();
    }

    CMotionControlManager *motion = CMotionControlManager::instance();
    ScriptedRuns runs;
};

} // namespace

// The count ends the run before the residue does, or the residue before the
// count; one pull after each cut but the last, then the final pull.
TEST_F(CoilLoop, CutsUntilTheCountOrTheResidueThenPullsOnceMore)
{
    const struct
    {
        int processCount, residue;
        int cuts, residueLeft;
    } cases[] = {{3, 5, 3, 2}, {0, 1, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.processCount);
        sim->clearLog();
        runs.started = 0;
        runs.pullsBefore.clear();
        QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
        QSignalSpy totalTime(process(), &CProcessAction::stopTotalTime);
        start(c.processCount, c.residue);
        ASSERT_TRUE(finished());
        EXPECT_EQ(runs.started.load(), c.cuts);
        QList<int> expectedBefore;
        for (int i = 0; i < c.cuts; ++i)
            expectedBefore << i;
        EXPECT_EQ(runs.pullsBefore, expectedBefore) << "cut, pull, cut, ...";
        const QList<QByteArray> log = requests();
        EXPECT_EQ(pulls(log), QVector<double>(c.cuts, 50.0).toList()) << log.join(' ').toStdString();
        // Each pull is preceded by its zeroing (the axis stands at 0 after it).
        EXPECT_EQ(count(log, "#4hmz"), c.cuts);
        EXPECT_LT(log.indexOf("#4hmz"), log.indexOf("#4j=50000"));
        EXPECT_EQ(loop()->doneCount.load(), c.cuts);
        EXPECT_EQ(para()->processCountResidue(), c.residueLeft);
        EXPECT_TRUE(QTest::qWaitFor([&] { return CapParaManager::instance()->processCountResidue() == c.residueLeft; },
                                    5000));
        const quint32 word = outputs();
        EXPECT_EQ(word & (kRed | kGreen | kYellow | kPressRoller | kCutFinished), kYellow | kCutFinished)
            << std::hex << word;
        EXPECT_EQ(finishedSpy.count(), 1);
        EXPECT_EQ(totalTime.count(), 1);
        EXPECT_TRUE(process()->startBtn());
        EXPECT_FALSE(process()->stopBtn());
        EXPECT_FALSE(process()->pauseBtn());
        EXPECT_FALSE(process()->continueBtn());
        EXPECT_TRUE(process()->enableProcessBtnCtrl());
        EXPECT_TRUE(process()->enableMarkLocateBtnCtrl());
    }
}

// The run locks parameter editing and gives it back as the login had it: an
// operator's stays locked, an administrator's comes back.
TEST_F(CoilLoop, EditingComesBackAsTheLoginAllowedIt)
{
    for (const bool editing : {true, false}) {
        SCOPED_TRACE(editing);
        LayerParameter::instance()->setCtrlEnable(editing);
        CGlobalParameter::instance()->setCtrlEnable(editing);
        runs.held = true;
        start(1, 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return runs.started.load() == 1; }, 10000));
        EXPECT_FALSE(LayerParameter::instance()->ctrlEnable());
        EXPECT_FALSE(CGlobalParameter::instance()->ctrlEnable());
        EXPECT_FALSE(process()->startBtn());
        EXPECT_TRUE(process()->stopBtn());
        EXPECT_TRUE(process()->pauseBtn());
        runs.held = false;
        ASSERT_TRUE(finished());
        EXPECT_EQ(LayerParameter::instance()->ctrlEnable(), editing);
        EXPECT_EQ(CGlobalParameter::instance()->ctrlEnable(), editing);
    }
}

// The mark correction of the pulls between cuts takes the material's
// direction; the final pull has none.
TEST_F(CoilLoop, MarkOffsetCorrectsThePullsBetweenCutsByDirection)
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    locator->modules = {MarkModule{}};
    locator->markOffset = QPointF(2, 3);
    for (const bool rightInLeftOut : {false, true}) {
        SCOPED_TRACE(rightInLeftOut);
        CHardwareConfig::instance()->setRightInLeftOut(rightInLeftOut);
        sim->clearLog();
        start(2, 2);
        ASSERT_TRUE(finished());
        const double corrected = rightInLeftOut ? 48.0 : 52.0;
        EXPECT_EQ(pulls(requests()), (QList<double>{corrected, 50.0}));
    }
}

// 0.6 mm short counts as in place; 0.61 mm short times out with its box and
// log line, and the loop ends there without its final pull.
TEST_F(CoilLoop, ThePullAxisArrivesWithinSixTenthsOrTheLoopEndsWithItsAlarm)
{
    sim->setMotorTravel(4, -1e9, 49400);
    start(1, 1);
    ASSERT_TRUE(finished());
    EXPECT_EQ(pulls(requests()), QList<double>{50.0});

    sim->setMotorTravel(4, -1e9, 49390);
    VarnokTest::ScriptedDialogs boxes;
    VarnokTest::MessageCapture log;
    sim->clearLog();
    runs.started = 0;
    QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
    start(3, 3);
    ASSERT_TRUE(finished());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().at(0).text, QStringLiteral("拉料轴同步到位超时报警，请检查拉料轴刚性"));
    EXPECT_TRUE(log.contains(QStringLiteral("Len:WPos:50.000,acw:49.390"))) << log.texts().join('\n').toStdString();
    EXPECT_EQ(runs.started.load(), 1) << "no cut after the timed-out pull";
    EXPECT_EQ(pulls(requests()), QList<double>{50.0});
    EXPECT_EQ(para()->processCountResidue(), 2);
    // An alarm is no finished production.
    EXPECT_EQ(finishedSpy.count(), 0);
    EXPECT_FALSE(outputs() & kCutFinished);
}

// A pull whose position cannot be read ends the loop, silently.
TEST_F(CoilLoop, AnUnreadablePullAxisEndsTheLoopWithoutABox)
{
    CardSimFault garbled;
    garbled.kind = CardSimFault::Reply;
    garbled.match = "#4P";
    garbled.reply = "[ERR]";
    garbled.times = 1000;
    sim->addFault(garbled);
    VarnokTest::ScriptedDialogs boxes;
    start(3, 3);
    ASSERT_TRUE(finished());
    sim->clearFaults();
    EXPECT_EQ(runs.started.load(), 1);
    EXPECT_EQ(count(requests(), "#4j="), 1);
    EXPECT_TRUE(boxes.messages().isEmpty());
}

// By the PLC: the axis never moves, the motor output goes on and off once per
// piece as the PLC answers.
TEST_F(CoilLoop, ThePlcPullsEachPieceWhileTheAxisStands)
{
    CHardwareConfig::instance()->setPlcPullMatrial(true);
    sim->setGpIn(1, kPlcPulledBit); // the PLC answers at once
    start(2, 2);
    ASSERT_TRUE(finished());
    const QList<QByteArray> log = requests();
    EXPECT_EQ(count(log, "#4"), 0) << log.join(' ').toStdString();
    int ons = 0, offs = 0;
    bool motor = false;
    for (const quint32 word : outputWrites(log)) {
        const bool now = word & kPlcMotor;
        ons += now && !motor ? 1 : 0;
        offs += !now && motor ? 1 : 0;
        motor = now;
    }
    EXPECT_EQ(ons, 2);
    EXPECT_EQ(offs, 2);
    EXPECT_EQ(outputs() & (kPlcMotor | kCutFinished), kCutFinished);
}

// A stop while waiting for the PLC leaves its motor on until the finishing
// steps switch it off; no final pull, no finished production, output 19 as
// it was.
TEST_F(CoilLoop, AStopDuringAPullEndsTheLoopWithoutTheFinishedProduction)
{
    CHardwareConfig::instance()->setPlcPullMatrial(true);
    sim->setGpIn(1, 0);
    QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
    start(3, 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return outputs() & kPlcMotor; }, 10000));
    loop()->stopAutoCut();
    EXPECT_TRUE(process()->startBtn());
    EXPECT_FALSE(process()->stopBtn());
    EXPECT_TRUE(process()->processStopRequested());
    EXPECT_TRUE(KCutter::instance()->stopRequested());
    EXPECT_TRUE(CMarkLocatorAction::instance()->stopRequested);
    ASSERT_TRUE(finished());
    const QList<quint32> words = outputWrites(requests());
    // Motor on, then the end: lamps and roller, and the motor off last.
    ASSERT_GE(words.size(), 2);
    EXPECT_TRUE(words.at(words.size() - 2) & kPlcMotor);
    EXPECT_FALSE(words.last() & kPlcMotor);
    EXPECT_FALSE(words.last() & kCutFinished);
    EXPECT_EQ(finishedSpy.count(), 0);
    EXPECT_EQ(runs.started.load(), 1);
    EXPECT_EQ(para()->processCountResidue(), 2);

    // On the axis: the pull answers false at its next poll.
    CHardwareConfig::instance()->setPlcPullMatrial(false);
    sim->setIVariable(424, 1); // 1 mm/s: the pull is still going when the stop comes
    sim->clearLog();
    start(3, 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return count(requests(), "#4j=") == 1; }, 10000));
    loop()->stopAutoCut();
    ASSERT_TRUE(finished());
    EXPECT_EQ(count(requests(), "#4j="), 1) << "no final pull";
    EXPECT_EQ(finishedSpy.count(), 0);
}

// A cut that fails or is declined ends the loop without a pull; the residue
// keeps the last counted piece. A declined start never reads the success
// flag of the run before it.
TEST_F(CoilLoop, AFailedOrDeclinedCutEndsTheLoopWithoutAPull)
{
    const struct
    {
        QList<bool> results;
        int declineAt;
    } cases[] = {{{true, false}, 0}, {{true, true}, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declineAt);
        runs.started = 0;
        runs.results = c.results;
        runs.declineAt = c.declineAt;
        sim->clearLog();
        QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
        start(5, 5);
        ASSERT_TRUE(finished());
        EXPECT_EQ(runs.started.load(), 2);
        EXPECT_EQ(count(requests(), "#4j="), 1) << "the pull after the first cut only";
        EXPECT_EQ(para()->processCountResidue(), 4);
        EXPECT_TRUE(QTest::qWaitFor([] { return CapParaManager::instance()->processCountResidue() == 4; }, 5000));
        EXPECT_EQ(finishedSpy.count(), 0);
        EXPECT_FALSE(outputs() & kCutFinished);
    }
}

// The cutter's missing flying data stops the loop at its next check.
TEST_F(CoilLoop, MissingFlyingDataStopsTheLoop)
{
    CapAutoProcess::connectSignals();
    runs.held = true;
    QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
    start(3, 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs.started.load() == 1; }, 10000));
    std::thread([] { emit KCutter::instance()->notReadyFlyData(); }).join();
    ASSERT_TRUE(QTest::qWaitFor([] { return loop()->stopRequested.load(); }, 5000));
    ASSERT_TRUE(finished());
    EXPECT_EQ(count(requests(), "#4j="), 0);
    EXPECT_EQ(finishedSpy.count(), 0);
}

// Pause and resume hold and free the cutter and the locator; the loop keeps
// waiting for the run in progress and goes on once it ends.
TEST_F(CoilLoop, PauseHoldsTheCutterAndTheLocatorWhileTheRunIsAwaited)
{
    runs.held = true;
    start(2, 2);
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs.started.load() == 1; }, 10000));
    loop()->pauseAutoCut();
    EXPECT_TRUE(KCutter::instance()->isPaused());
    EXPECT_TRUE(CMarkLocatorAction::instance()->paused);
    EXPECT_FALSE(process()->pauseBtn());
    EXPECT_TRUE(process()->continueBtn());
    QTest::qWait(300);
    EXPECT_TRUE(loop()->isRunning());
    EXPECT_EQ(count(requests(), "#4j="), 0);
    loop()->resumeAutoCut();
    EXPECT_FALSE(KCutter::instance()->isPaused());
    EXPECT_FALSE(CMarkLocatorAction::instance()->paused);
    EXPECT_TRUE(process()->pauseBtn());
    EXPECT_FALSE(process()->continueBtn());
    runs.held = false;
    ASSERT_TRUE(finished());
    EXPECT_EQ(runs.started.load(), 2);
}

// Without material the operator is told every 36 misses; material coming
// lets the next cut start.
TEST_F(CoilLoop, MissingMaterialIsToldEveryThirtySixMissesUntilItComes)
{
    para()->setPullOutMatrial(true);
    sim->setGpIn(1, 0);
    QStringList texts;
    QList<int> readsAtBox;
    // Material arrives while the second box is open.
    KInteraction::MessageHandler previous =
        KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &request) {
            texts << request.text;
            readsAtBox << count(requests(), "M69");
            if (texts.size() == 2)
                sim->setGpIn(1, kMaterialBit);
            return request.defaultButton;
        });
    VarnokTest::MessageCapture log;
    start(2, 2);
    const bool ended = finished();
    KInteraction::setMessageHandler(std::move(previous));
    ASSERT_TRUE(ended);
    const QString noMaterial = QStringLiteral("检测到没有料，将暂停加工，请处理");
    EXPECT_EQ(texts, (QStringList{noMaterial, noMaterial}));
    EXPECT_EQ(readsAtBox, (QList<int>{36, 72}));
    EXPECT_EQ(runs.started.load(), 2);
    EXPECT_EQ(log.count(QStringLiteral("检测到没有料，将暂停加工，请处理")), 2);
}

// Fault mended: a start with nothing remaining is refused and is no finished
// production, and the manager's residue is not overwritten by what an
// earlier, stopped run left.
TEST_F(CoilLoop, NothingRemainingIsRefusedWithoutAFinishedProduction)
{
    // An earlier run stopped with 3 remaining, while the PLC pulled; the
    // manager's residue was set to 0 since.
    CHardwareConfig::instance()->setPlcPullMatrial(true);
    sim->setGpIn(1, 0);
    start(5, 4);
    ASSERT_TRUE(QTest::qWaitFor([this] { return outputs() & kPlcMotor; }, 10000));
    loop()->stopAutoCut();
    ASSERT_TRUE(finished());
    ASSERT_EQ(loop()->remainingCount.load(), 3);
    EXPECT_TRUE(QTest::qWaitFor([] { return CapParaManager::instance()->processCountResidue() == 3; }, 5000));
    CapParaManager::instance()->setProcessCountResidue(0);
    CHardwareConfig::instance()->setPlcPullMatrial(false);

    VarnokTest::ScriptedDialogs boxes;
    QSignalSpy finishedSpy(process(), &CProcessAction::processFinished);
    sim->clearLog();
    runs.started = 0;
    start(5, 0);
    ASSERT_TRUE(finished());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().at(0).text, QStringLiteral("加工余量为0，不能加工！"));
    EXPECT_EQ(runs.started.load(), 0);
    EXPECT_EQ(finishedSpy.count(), 0);
    QTest::qWait(50);
    EXPECT_EQ(CapParaManager::instance()->processCountResidue(), 0);
    EXPECT_FALSE(outputs() & kCutFinished);
    EXPECT_EQ(count(requests(), "#4"), 0);
    EXPECT_TRUE(process()->startBtn());

    // A negative residue would never reach 0: refused the same way.
    start(5, -1);
    ASSERT_TRUE(finished());
    ASSERT_EQ(boxes.messages().size(), 2);
    EXPECT_EQ(boxes.messages().at(1).text, QStringLiteral("加工余量为0，不能加工！"));
    EXPECT_EQ(runs.started.load(), 0);
    EXPECT_EQ(finishedSpy.count(), 0);
}

// The program's exit during a loop's cut: the loop is stopped and waited
// for, its hand-overs taken, and the program ends normally.
TEST(CoilLoopExit, AStopAtExitEndsTheLoopWithinItsBound)
{
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(COIL_LOOP_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray out = probe.readAllStandardOutput();
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << err.constData();
    EXPECT_EQ(out, QByteArray("running 0\nmissed 0\n")) << err.constData();
    EXPECT_FALSE(err.contains("线程退出超时")) << err.constData();
    EXPECT_FALSE(err.contains("QThread: Destroyed"));
}
