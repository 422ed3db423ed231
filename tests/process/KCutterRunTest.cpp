// The cutter's galvo block run: the run frame, its result, the block loop and
// the per-layer set-up, against the simulated card.

#include "BlockMarkingFixture.h"
#include "CutterRunSupport.h"
#include "MarkLocatingStandIn.h"
#include "RecordingLaser.h"
#include "VarnokTest.h"

#include "editor/KDrawingView.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "jobedit/CDataModelManger.h"
#include "lasers/CLaserHolder.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CameraSettingParameter.h"
#include "motion/MCC_ORV_SCANSDG.h"
#include "motion/TScanMarkPara.h"
#include "motion/TScannerPara.h"
#include "process/CProcessAction.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <memory>

namespace {

// The recording scanner that also keeps the mark parameters it was given.
class MarkParaScanner : public CallRecordingScanner
{
public:
    // One entry per SetMarkPara call, in call order, so an index here is the position of a layer's
    // set-up within the run: with layers 3, 7, 3, 7 the entry at 1 belongs to the first set-up of
    // layer 7.
    QList<TScanMarkPara> paras;
    bool SetMarkPara(const TScanMarkPara &para) override
    {
        // The values go to paras and the call itself to calls, so that tests can compare numbers
        // and still count or order SetMarkPara among the other scanner calls. True tells the
        // cutter that the card took the parameters.
        paras.append(para);
        calls.append({QStringLiteral("SetMarkPara"), {}, QString()});
        return true;
    }
};

constexpr double kHead = 10.0; // camera head height: the focus of every layer

} // namespace

// Runs the cutter on blocks whose layers carry distinct settings. Each value is derived from the
// layer number, so a number seen in the traffic names the layer it came from: power 70, frequency
// 7000 and mark speed 107 can only be layer 7.
class CutterRun : public BlockMarkingFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below already use the simulator and the
        // layer table it prepares.
        BlockMarkingFixture::SetUp();
        useScanner(&scanner);
        fastMotors();
        sim->setTimeScale(0.001);
        CutterRunSupport::configureGalvoRun(kHead);
        // A value other than 0 lets the tests tell the configured lag, sent as I5250=7, from the
        // I5250=0 of one-axis flying.
        CGlobalParameter::instance()->setLaserLagTimeUs(7);
        for (int k = 1; k <= 12; ++k) {
            // Power is 10 * k and the frequency below it 1000 * k, so frequency is 100 times power
            // for every layer. OnlyTheBlocksLayersAreSetUp relies on that ratio to pick out these
            // requests.
            setLayer(&LayerParameter::power, &LayerParameter::setPower, 10 * k, k);
            setLayer(&LayerParameter::freq, &LayerParameter::setFreq, 1000 * k, k);
            setLayer(&LayerParameter::markSpeed, &LayerParameter::setMarkSpeed, 100 + k, k);
            setLayer(&LayerParameter::jumpSpeed, &LayerParameter::setJumpSpeed, 2000.0 + k, k);
            setLayer(&LayerParameter::jumpDelay, &LayerParameter::setJumpDelay, 300 + k, k);
            setLayer(&LayerParameter::markDelay, &LayerParameter::setMarkDelay, 400 + k, k);
            setLayer(&LayerParameter::polygonDelay, &LayerParameter::setPolygonDelay, 500 + k, k);
            setLayer(&LayerParameter::laserOnDelay, &LayerParameter::setLaserOnDelay, 600 + k, k);
            setLayer(&LayerParameter::laserOffDelay, &LayerParameter::setLaserOffDelay, 700 + k, k);
            // One repeat and one turn make a plain line cost one MarkTo in one buffer, the base
            // count from which the tests that raise the repeats work.
            setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 1, k);
            setLayer(&LayerParameter::turnCnt, &LayerParameter::setTurnCnt, 1, k);
            setLayer(&LayerParameter::headHeight, &LayerParameter::setHeadHeight, 0.0, k);
            setLayer(&LayerParameter::enablePlatformMove, &LayerParameter::setEnablePlatformMove, false, k);
            setLayer(&LayerParameter::enableGvPso, &LayerParameter::setEnableGvPso, false, k);
            setLayer(&LayerParameter::enableSpwmFps, &LayerParameter::setEnableSpwmFps, false, k);
            setLayer(&LayerParameter::noCutTheLayerDirll, &LayerParameter::setNoCutTheLayerDirll, false, k);
        }
        KDrawingView::instance(); // on this thread, before the run repaints it
        // Traffic caused by the set-up is dropped here, so that requests counted or ordered in a
        // test belong to its run.
        sim->clearLog();
    }
    void TearDown() override
    {
        // A test that leaves early through an ASSERT may still have a run going. The thread has to
        // end before the block lists are cleared and the base fixture goes down, as it reads both.
        cutter.stop();
        cutter.wait();
        CDataModelManger::instance()->clearBlockLists();
        BlockMarkingFixture::TearDown();
    }

    KBlockRecordPtr addBlock(double x, double y, const QList<int> &layers)
    {
        return CutterRunSupport::addBlock(x, y, layers);
    }
    int run() { return CutterRunSupport::run(cutter); }

    int countCalls(const QString &name) const { return scanner.count(name); }

    MarkParaScanner scanner;
    VarnokTest::MessageCapture log;
    VarnokTest::ScriptedDialogs dialogs;
};

// Uses the real driver instead of the recording scanner, so the order of a run can be read from
// the requests that reach the simulated card, and the laser's path from what the card executed.
TEST_F(CutterRun, OneBlockThroughTheDriverInMachineOrder)
{
    sim->setIVariable(30, 1);
    sim->setGalvoDrainRate(1e5);
    auto driver = makeDriver();
    // A fatal assertion inside makeDriver only leaves makeDriver, not this test, so its failure
    // has to be asked for before the driver is used.
    ASSERT_FALSE(HasFailure());
    useScanner(driver.get());
    QSignalSpy power(&cutter, &KCutter::setPowerFreq);

    auto b = KBlockRecordPtr::create();
    b->centreX = 100;
    b->centreY = 50;
    // A closed 10 mm square around the block centre (100, 50). The first corner is repeated to
    // close it, and relative to the centre its sides lie at -5 and 5, which the check of the laser
    // path uses.
    KEntityHandle square(new KEntityPolyline({{95, 45, 0}, {105, 45, 0}, {105, 55, 0}, {95, 55, 0}, {95, 45, 0}}));
    square->setLayer(kLayer);
    b->entities.append(square);
    CDataModelManger::instance()->runBlockGrids[0].blocks.append(b);
    sim->clearLog();
    sim->clearExecutionLog();

    EXPECT_EQ(run(), KCutter::RunCompleted);
    // The recording scanner is put back before the driver is destroyed, so that nothing is left
    // pointing at a deleted scanner.
    useScanner(&scanner);
    driver.reset();

    // The machine's traffic in the order of the run.
    const QList<QByteArray> r = requests();
    // Gives the index of the first request with this prefix at or after from, or -1. The -1 cannot
    // slip through the chain of comparisons below: lag is asserted to be at least 0 and each later
    // index must be greater than one already checked.
    auto first = [&](const QByteArray &prefix, int from = 0) {
        for (int i = from; i < r.size(); ++i)
            if (r[i].startsWith(prefix))
                return i;
        return -1;
    };
    const int lag = first("I5250=7");
    const int centre = first("#1j=");
    const int focus = first("#3j=");
    const int analog = first("#3D");
    const int spwm = first("SPWM ");
    const int open = first("open gmbuf");
    ASSERT_GE(lag, 0);
    EXPECT_LT(lag, centre);
    // The search starts at the move to the centre, so a position request sent before the move does
    // not count. The position must be asked for after the move and, by the next check, the focus
    // move comes later than the centre move.
    EXPECT_LT(centre, first("#1P", centre));
    EXPECT_LT(centre, focus);
    EXPECT_LT(focus, analog);
    EXPECT_LT(analog, first("#4D"));
    EXPECT_LT(analog, spwm);
    EXPECT_LT(spwm, open);
    EXPECT_EQ(r.count("I5250=7"), 1);
    EXPECT_TRUE(r.last() == "PR" || r.lastIndexOf("PR") > open);
    EXPECT_TRUE(sim->galvoLines().contains("M13D3.0000"));

    // The laser went on along the square only.
    int lit = 0;
    for (const CardSimExecution &e : sim->executionLog()) {
        // Only laser-on G01 moves of buffer 1 count as marking. Jumps and moves with the laser off
        // may pass anywhere.
        if (e.buffer != 1 || !e.line.startsWith("G01") || !e.laserOn)
            continue;
        ++lit;
        const QPointF at = e.galvo;
        // On an edge means that x or y is 5 from the centre within 0.001. That alone would accept
        // (5, 7), which lies on the extension of a side, so the two limits below also keep each
        // point within the square.
        const bool onEdge = std::abs(std::abs(at.x()) - 5) < 1e-3 || std::abs(std::abs(at.y()) - 5) < 1e-3;
        EXPECT_TRUE(onEdge) << at.x() << "," << at.y();
        EXPECT_LE(std::abs(at.x()), 5 + 1e-3);
        EXPECT_LE(std::abs(at.y()), 5 + 1e-3);
    }
    // Four sides need at least four lit moves. The bound also keeps the loop from passing without
    // having checked a single move.
    EXPECT_GE(lit, 4);

    EXPECT_FALSE(sim->laserOn());
    ASSERT_GE(power.size(), 1);
    // The square's layer is 3, hence power 10 * 3 and frequency 1000 * 3, sent to laser 0.
    EXPECT_EQ(power.first(), (QList<QVariant>{30.0, 3000, 0}));
    // The stop flag is also set after a completed run, so it says that the cutter is no longer
    // working and not that somebody stopped it. The result of the run tells the two apart.
    EXPECT_TRUE(cutter.stopRequested());
    EXPECT_TRUE(square->testFlag(KEntity::CutDone));
    bool done = false;
    for (const VarnokTest::LoggedMessage &m : log.messages())
        done = done || (m.type == QtInfoMsg && m.text == QStringLiteral("切割完成"));
    EXPECT_TRUE(done);
    EXPECT_GT(cutter.markedPasses(), 0);
}

// A block with a mark beyond the scanner field fails the run before any of
// its layers is marked; the blocks before it are cut, none after it.
TEST_F(CutterRun, ABlockBeyondTheFieldFailsTheRunBeforeItIsMarked)
{
    sim->setIVariable(30, 1);
    sim->setGalvoDrainRate(1e5);
    auto driver = makeDriver();
    ASSERT_FALSE(HasFailure());
    useScanner(driver.get());

    const KBlockRecordPtr first = addBlock(10, 10, {2, 5});
    // This block starts with an ordinary mark on layer 2, and the one out of reach is added on
    // layer 5. If the field were checked layer by layer, layer 2 would be marked before the run
    // failed.
    const KBlockRecordPtr second = addBlock(80, 10, {2});
    KEntityHandle far(new KEntityLine(80, 10, 120, 10)); // 40 mm from the block centre
    far->setLayer(5);
    // The order number is what the message names as the graphic, here the 9th of layer 5, and not
    // its position in the block's list.
    far->setOrder(9);
    second->entities.append(far);
    const KBlockRecordPtr third = addBlock(150, 10, {2});

    EXPECT_EQ(run(), KCutter::RunFailed);
    useScanner(&scanner);
    driver.reset();

    for (const KEntityHandle &e : first->entities)
        EXPECT_TRUE(e->testFlag(KEntity::CutDone)) << e->layer();
    for (const KBlockRecordPtr &b : {second, third})
        for (const KEntityHandle &e : b->entities)
            EXPECT_FALSE(e->testFlag(KEntity::CutDone)) << e->layer();
    // One box for the whole run: the failure is reported once, with the offset from the block
    // centre (120 - 80, 10 - 10) and not the position on the platform.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("图层5第9个图形超出振镜范围(40.000, 0.000)，不能加工"));
    // The first block's two layers opened the galvo buffer; the second none.
    EXPECT_EQ(requests().count("open gmbuf"), 2);
    EXPECT_FALSE(sim->laserOn());
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
}

// A run that reaches its end without marking anything gives RunFailed, must not log completion and
// still leaves the stop flag set. Each case gets there by another way: no entities, no engine, or
// no repeats.
TEST_F(CutterRun, RunsThatCutNothingFail)
{
    const struct
    {
        const char *name;
        int mode;
        bool entities;
        int repeats;
        const char *lag;
    } cases[] = {
        {"blocks without entities", 0, false, 1, "I5250=7"},
        {"one-axis flying without an engine plugged in", 1, true, 1, "I5250=0"},
        {"a layer repeated 0 times", 0, true, 0, "I5250=7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The block lists are shared by all cases, so the blocks of the previous one are removed
        // first.
        CDataModelManger::instance()->clearBlockLists();
        addBlock(10, 10, c.entities ? QList<int>{kLayer} : QList<int>{});
        addBlock(20, 10, {});
        setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, c.repeats);
        cutter.setProcessMode(c.mode);
        sim->clearLog();
        log.clear();
        EXPECT_EQ(run(), KCutter::RunFailed);
        EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
        EXPECT_TRUE(cutter.stopRequested());
        EXPECT_EQ(requests().count(c.lag), 1);
        // With entities the cutter may move or set up a layer before it finds nothing to mark, so
        // only the lag is checked. Without entities the lag must be the sole request: no axis
        // moves for an empty block.
        if (c.entities)
            continue;
        EXPECT_EQ(requests(), QList<QByteArray>{c.lag});
    }
}

TEST_F(CutterRun, OnlyTheBlocksLayersAreSetUp)
{
    // The layers are given as 7, 3 and then 3, 7, yet both blocks are expected to run 3 before 7.
    // The order therefore comes from the layer number and not from the order in which entities
    // were added.
    addBlock(10, 10, {7, 3});
    addBlock(30, 10, {3, 7});
    // Switched on for layer 7 alone, so the corner delay in its mark parameters can be compared
    // with layer 3, where it stays off.
    setLayer(&LayerParameter::enableGvPso, &LayerParameter::setEnableGvPso, true, 7);
    QSignalSpy power(&cutter, &KCutter::setPowerFreq);

    EXPECT_EQ(run(), KCutter::RunCompleted);
    QList<int> powers;
    // Keeps the requests to laser 0 whose frequency is 100 times the power, the ratio given to
    // every layer by the set-up. Anything else sent to the laser is left out.
    for (const QList<QVariant> &args : power)
        if (args.at(2).toInt() == 0 && args.at(1).toInt() == args.at(0).toInt() * 100)
            powers << args.at(0).toInt();
    // Set-up per layer change (the marking sends its own request as well).
    QList<int> changes;
    // Runs of equal powers are reduced to one entry, so 30, 30, 70, 70, 30, 70 becomes 30, 70, 30,
    // 70. This works because neighbouring layers differ, also across the two blocks: the first
    // ends with 7 and the second starts with 3.
    for (int p : powers)
        if (changes.isEmpty() || changes.last() != p)
            changes << p;
    EXPECT_EQ(changes, (QList<int>{30, 70, 30, 70}));
    EXPECT_EQ(countCalls("BeginBuffer"), 4);
    ASSERT_EQ(scanner.paras.size(), 4);
    // The second set-up of the run is layer 7 in the first block. Its values end in 7, so a field
    // filled from the wrong setting, or from layer 3, shows up as a wrong number.
    const TScanMarkPara &seven = scanner.paras[1];
    EXPECT_EQ(seven.fMarkSpeed, 107.0);
    EXPECT_EQ(seven.fJumpSpeed, 2007.0);
    EXPECT_EQ(seven.nJumpDelay, 307);
    EXPECT_EQ(seven.nMarkDelay, 407);
    EXPECT_EQ(seven.nPolygonDelay, 507);
    EXPECT_EQ(seven.nLaserOnDelay, 607);
    EXPECT_EQ(seven.nLaserOffDelay, 707);
    EXPECT_TRUE(seven.bCornerDelay);
    EXPECT_FALSE(scanner.paras[0].bCornerDelay);
    EXPECT_EQ(seven.nCornerLimit, 0);
    EXPECT_FALSE(seven.bKeepLaserAtJump);
    // "#3D" once per layer change: layers 3, 7, 3, 7.
    EXPECT_EQ(requestsStartingWith("#3D").size(), 4);
}

// With the platform move on, the repeats are split into passes of at most countForPlatformMove,
// each with its own buffer and focus height. 5 repeats by 2 give 2, 2 and 1; 3 by 7 fit into one
// pass; a zero on either side gives no pass at all.
TEST_F(CutterRun, PlatformMovePasses)
{
    const struct
    {
        int repeats, perPass;
        QList<int> passes;
    } cases[] = {
        {5, 2, {2, 2, 1}},
        {5, 0, {}},
        {0, 2, {}},
        {3, 7, {3}},
    };
    setLayer(&LayerParameter::enablePlatformMove, &LayerParameter::setEnablePlatformMove, true);
    setLayer(&LayerParameter::platformMovZDis, &LayerParameter::setPlatformMovZDis, 0.5);
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.repeats << " by " << c.perPass);
        CDataModelManger::instance()->clearBlockLists();
        addBlock(10, 10, {kLayer});
        setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, c.repeats);
        setLayer(&LayerParameter::countForPlatformMove, &LayerParameter::setCountForPlatformMove, c.perPass);
        scanner.calls.clear();
        sim->clearLog();
        // The result is left out here since some cases cut nothing. What counts is the split into
        // passes and the heights.
        run();
        // Marks per pass: the line's MarkTo calls between two buffers.
        QList<int> passes;
        // Each BeginBuffer opens a new count and each MarkTo adds to the latest one. The block
        // holds a single line, so a count is the number of repeats in that pass.
        for (const CallRecordingScanner::Call &call : scanner.calls) {
            if (call.name == QLatin1String("BeginBuffer"))
                passes << 0;
            else if (call.name == QLatin1String("MarkTo") && !passes.isEmpty())
                ++passes.last();
        }
        EXPECT_EQ(passes, c.passes);
        // The focus: the layer's height first, then one step per pass.
        QList<QByteArray> heights;
        // The first pass stays at the layer's height and each further one is 0.5 higher. For three
        // passes that is 10000, 10500 and 11000, in thousandths of the height.
        for (int i = 0; i < c.passes.size(); ++i)
            heights << "#3j=" + QByteArray::number(int((kHead + 0.5 * i) * 1000));
        // The first focus move is the layer's own and comes before the passes, so it is taken off
        // the list. With no passes nothing may remain after it.
        QList<QByteArray> z = requestsStartingWith("#3j=");
        if (!z.isEmpty())
            z.removeFirst();
        EXPECT_EQ(z, heights);
    }
}

TEST_F(CutterRun, StopInsideALayerKeepsTheDoneBitsOfWhatWasCut)
{
    // The offset of 1.5 is added to the zero of 3.0 during the run, which gives P110=4.5000. The
    // checks at the end show that a stopped run also puts 3.0 back.
    CUserParaConfig::instance()->setUseOffset(true);
    CUserParaConfig::instance()->setOffsetX(1.5);
    card.SetZero(3.0, 4.0);
    sim->clearLog();
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const KBlockRecordPtr one = addBlock(10, 10, all);
    const KBlockRecordPtr two = addBlock(30, 10, all);
    scanner.onCall = [&](const QString &name) {
        // Each layer opens one buffer, so call 12 + 5 is layer 5 of the second block. The count
        // already includes the call in progress. Layers 1 to 4 of that block are finished by then
        // and keep their done bit; layer 5 and those after it must not get one.
        if (name == QLatin1String("BeginBuffer") && scanner.count(name) == 12 + 5)
            cutter.stop();
    };
    EXPECT_EQ(run(), KCutter::RunStopped);
    for (const KEntityHandle &e : one->entities)
        EXPECT_TRUE(e->testFlag(KEntity::CutDone)) << e->layer();
    for (const KEntityHandle &e : two->entities)
        EXPECT_EQ(e->testFlag(KEntity::CutDone), e->layer() <= 4) << e->layer();
    EXPECT_TRUE(requests().contains("P110=4.5000")); // the offset was in force
    EXPECT_EQ(sim->pVariable(110), 3.0);
    EXPECT_EQ(sim->pVariable(210), 4.0);
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
}

// A pause asked for while a block is marked is pending: the block's layers
// are marked to the end, and only then does the cutter hold and say so.
TEST_F(CutterRun, PauseTakesEffectBetweenBlocks)
{
    addBlock(10, 10, {1, 2, 3, 12});
    addBlock(77, 10, {1});
    // Starts as true so that the check below also fails if the hook never ran. It is atomic
    // because the hook writes it on the run's thread while the test reads it here.
    std::atomic<bool> heldWhenAsked{true};
    scanner.onCall = [&](const QString &name) {
        if (name == QLatin1String("BeginBuffer") && scanner.count(name) == 2) {
            cutter.setPause(true);
            heldWhenAsked = cutter.isHeld();
        }
    };
    // On the run's thread, as the cutter finds it holds.
    std::atomic<int> buffersWhenHeld{-1};
    std::atomic<int> held{0};
    // The direct connection runs the slot on the thread that emits, at the very moment the cutter
    // holds. A queued one would wait for an event loop, which the sleeping loop below does not
    // run, and would count the buffers too late.
    const QMetaObject::Connection holds = QObject::connect(
        &cutter, &KCutter::pauseHeld, &cutter,
        [&] {
            // The buffer count is stored before held is raised, because the test waits for held
            // and then reads the count.
            buffersWhenHeld = countCalls("BeginBuffer");
            ++held;
        },
        Qt::DirectConnection);
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    // The run has its own thread here, as this one must stay free to see the hold and to resume.
    cutter.startCut();
    QElapsedTimer t;
    t.start();
    while (held == 0 && t.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    EXPECT_FALSE(heldWhenAsked);
    ASSERT_EQ(held, 1);
    EXPECT_TRUE(cutter.isHeld());
    // It held once the paused block had finished all its layers.
    EXPECT_EQ(buffersWhenHeld, 4);
    // Time for a cutter that did not really hold to go on: the buffer count must still be 4 and no
    // move to the second block at x = 77 may have been sent.
    QThread::msleep(100);
    EXPECT_EQ(countCalls("BeginBuffer"), 4);
    EXPECT_FALSE(requests().contains("#1j=77000.0000")); // the platform stays there
    EXPECT_TRUE(cutter.isRunning());
    cutter.setPause(false);
    EXPECT_FALSE(cutter.isHeld());
    // Waiting for the thread makes the checks below final: the move to 77000, the fifth buffer (4
    // of the first block and 1 of the second) and the single end signal.
    ASSERT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    QObject::disconnect(holds);
    EXPECT_TRUE(requests().contains("#1j=77000.0000"));
    EXPECT_EQ(countCalls("BeginBuffer"), 5);
    EXPECT_EQ(held, 1);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), KCutter::RunCompleted);
}

// Without a run nothing is marked: a pause holds at once, once; one asked
// for during a run that ends first holds as the run ends.
TEST_F(CutterRun, PauseHoldsAtOnceWithoutARunOrAtTheRunsEnd)
{
    QSignalSpy held(&cutter, &KCutter::pauseHeld);
    cutter.setPause(true);
    EXPECT_TRUE(cutter.isHeld());
    // Asking again while already held must not signal a second time, nor may the resume below.
    cutter.setPause(true);
    EXPECT_EQ(held.count(), 1);
    cutter.setPause(false);
    EXPECT_FALSE(cutter.isHeld());
    EXPECT_EQ(held.count(), 1);

    // The last block's layers are being marked when the pause comes.
    addBlock(10, 10, {1, 2});
    scanner.onCall = [&](const QString &name) {
        if (name == QLatin1String("BeginBuffer") && scanner.count(name) == 1)
            cutter.setPause(true);
    };
    // There is no further block to hold before, so the pause does not block the run: both layers
    // are marked, the run completes, and the hold is signalled at its end as the second one of
    // this test.
    EXPECT_EQ(run(), KCutter::RunCompleted);
    EXPECT_EQ(countCalls("BeginBuffer"), 2);
    EXPECT_EQ(held.count(), 2);
    EXPECT_TRUE(cutter.isHeld());
    cutter.setPause(false);
}

TEST_F(CutterRun, MixedCutWaitsForTheGalvoPath)
{
    openCard(3);
    fastMotors();
    CGlobalParameter::instance()->setMixCut(true);
    addBlock(10, 10, {kLayer});

    // The path is there: the run goes on after it was read.
    sim->setGpIn(1, 1 << 5);
    sim->clearLog();
    EXPECT_EQ(run(), KCutter::RunCompleted);
    const QList<QByteArray> r = requests();
    ASSERT_TRUE(r.contains("M69"));
    EXPECT_LT(r.indexOf("M69"), r.indexOf("#1j=10000.0000"));

    // It never comes: a stop ends the wait and the run, before any move.
    sim->setGpIn(1, 0);
    sim->clearLog();
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    QElapsedTimer t;
    t.start();
    // Forty reads show that the cutter is repeating the question and not merely asking once, so
    // the stop below arrives in the middle of the wait.
    while (sim->requests().count("M69") < 40 && t.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    cutter.stop();
    ASSERT_TRUE(cutter.wait(QDeadlineTimer(kHangBoundMs)));
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), KCutter::RunStopped);
    EXPECT_FALSE(requests().contains("#1j=10000.0000"));
}

TEST_F(CutterRun, BlockCentreNotReachedStopsTheRun)
{
    addBlock(10, 10, {kLayer});
    holdMotor(1);
    sim->clearLog();
    // An axis that misses the block centre ends the run as stopped, unlike the focus axis in
    // FailuresEndWithResultTwo, which ends it as failed. No buffer may be opened, as the marks
    // would land in the wrong place.
    EXPECT_EQ(run(), KCutter::RunStopped);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("移到块中心到位超时报警!"));
    EXPECT_EQ(countCalls("BeginBuffer"), 0);
}

TEST_F(CutterRun, SynchronousLocatingRefusals)
{
    CGlobalParameter::instance()->setSyncLocatorCut(true);
    // The empty block comes first to show that it is passed over: the refusal is met at the block
    // at x = 55. It still counts in the numbering, so the blocks skipped further down are called 2
    // and 3.
    addBlock(10, 10, {});
    addBlock(55, 10, {kLayer});
    MarkLocatingStandIn &locator = MarkLocatingStandIn::plugged();

    // No marks: the first block with entities is reached, then the refusal.
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_TRUE(requests().contains("#1j=55000.0000"));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("同步定位切割没有添加Mark点,不能加工！"));
    EXPECT_EQ(countCalls("BeginBuffer"), 0);

    // Two modules: grouped locating is refused.
    locator.modules = 2;
    EXPECT_EQ(run(), KCutter::RunFailed);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("同步定位切割不能使用分组定位"));

    // One module without the pause: every block is skipped and logged.
    locator.modules = 1;
    addBlock(80, 10, {kLayer});
    log.clear();
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_TRUE(log.contains(QStringLiteral("同步定位切割识别失败,跳过第2个块切割")));
    EXPECT_TRUE(log.contains(QStringLiteral("同步定位切割识别失败,跳过第3个块切割")));
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
    EXPECT_EQ(countCalls("BeginBuffer"), 0);
    // The number of boxes stays at 2 from the two runs before: a skipped block is only logged, and
    // the run goes on to the next one. As no block was cut, the result is still a failure.
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST_F(CutterRun, FailuresEndWithResultTwo)
{
    addBlock(10, 10, {kLayer});

    // A refused buffer.
    scanner.beginOk = false;
    scanner.beginReply = QStringLiteral("[ERR]");
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
    // The three failures share one block and one scanner, so each cause is taken away before the
    // next is set up. Otherwise a later run could fail for the earlier reason.
    scanner.beginOk = true;

    // A focus step of the second pass that cannot be reached.
    setLayer(&LayerParameter::enablePlatformMove, &LayerParameter::setEnablePlatformMove, true);
    setLayer(&LayerParameter::platformMovZDis, &LayerParameter::setPlatformMovZDis, 0.5);
    setLayer(&LayerParameter::countForPlatformMove, &LayerParameter::setCountForPlatformMove, 1);
    setLayer(&LayerParameter::repeatCnt, &LayerParameter::setRepeatCnt, 3);
    // The travel ends at 10250. The first pass at 10000 can be reached, the second at 10500
    // cannot, so exactly one buffer is opened before the run fails.
    sim->setMotorTravel(3, -1e9, (kHead + 0.25) * 1000);
    scanner.calls.clear();
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_EQ(countCalls("BeginBuffer"), 1);
    sim->clearMotorTravel(3);
    setLayer(&LayerParameter::enablePlatformMove, &LayerParameter::setEnablePlatformMove, false);

    // A focus axis that never arrives.
    holdMotor(3);
    scanner.calls.clear();
    // Only a rise in the number of boxes is asked for, since the runs before may have shown some
    // of their own.
    const int boxes = dialogs.messages().size();
    EXPECT_EQ(run(), KCutter::RunFailed);
    EXPECT_GT(dialogs.messages().size(), boxes);
    EXPECT_EQ(countCalls("BeginBuffer"), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("切割完成")));
}

TEST_F(CutterRun, CoilProductionTakesTheCoilValues)
{
    openCard(2);
    fastMotors();
    CUserParaConfig::instance()->setUseAutoProcess(true);
    CoilProductionStandIn *cap = &coil;
    // With this off, repeats, turns and speed come from the coil and not from the layer, so the
    // speed is 100.7 and not the 103 that the set-up gave layer 3.
    cap->layerValues = false;
    cap->repeats = 2;
    cap->turns = 1;
    cap->speed = 100.7;
    addBlock(10, 10, {kLayer});
    RecordingLaser laser;
    LaserSettingParameter::instance()->setLaserType(5);
    // The fraction shows how the pulse count is formed: 4.9 gives a burst of 4, so it is cut off
    // and not rounded.
    setLayer(&LayerParameter::pulse, &LayerParameter::setPulse, 4.9);
    HILaser *savedLaser = CLaserHolder::instance()->laser1;
    CLaserHolder::instance()->laser1 = &laser;

    run();
    // Restored right after the run and ahead of the assertions, because an ASSERT may leave the
    // test and the local laser ends with it.
    CLaserHolder::instance()->laser1 = savedLaser;
    EXPECT_EQ(cap->usedRepeatCnt, 2);
    EXPECT_EQ(cap->usedTurnCnt, 1);
    // The speed reported back is cut to a whole number, 100, while the scanner below still gets
    // the full 100.7.
    EXPECT_EQ(cap->usedMarkSpeed, 100);
    ASSERT_EQ(scanner.paras.size(), 1);
    EXPECT_EQ(scanner.paras[0].fMarkSpeed, 100.7);
    EXPECT_EQ(scanner.only({"MarkTo"}).size(), 2);
    ASSERT_FALSE(laser.bursts.isEmpty());
    EXPECT_EQ(laser.bursts.first().count, 4);
}

TEST_F(CutterRun, ReleaseStopsARunningJobAndWaits)
{
    addBlock(10, 10, {kLayer});
    scanner.busyPolls = 1 << 30; // the buffer never runs empty
    std::atomic<bool> waiting{false};
    scanner.onCall = [&](const QString &name) {
        // The first QueryBuffer shows that the run has begun to wait for the buffer to empty.
        // Releasing only then tests a stop in the middle of that wait and not one before the run
        // began.
        if (name == QLatin1String("QueryBuffer"))
            waiting = true;
    };
    QSignalSpy finished(&cutter, &KCutter::finishedCut);
    cutter.startCut();
    QElapsedTimer t;
    t.start();
    while (!waiting && t.elapsed() < kHangBoundMs)
        QThread::msleep(1);
    // release returns once the thread has ended, so the checks below need no wait of their own.
    cutter.release();
    EXPECT_FALSE(cutter.isRunning());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), KCutter::RunStopped);
}

// The program's shutdown during a long run: the run is stopped and waited
// for before main returns.
TEST(CutterExit, ReleaseDuringARunEndsTheProgramCleanly)
{
    // Set before the start because the child process takes over this environment.
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    // Output and error stay apart, so that a library's warning on the error channel cannot upset
    // the exact comparison of the output.
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(CUTTER_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    // A crash while the program shuts down shows here, even if both lines had already been
    // printed.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << probe.readAllStandardError().constData();
    EXPECT_EQ(out, QByteArray("running 0\nresult 1\n"));
}
