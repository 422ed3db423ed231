// The two-platform array grid: its visit and display orders, the run's
// rearranging of the grid lists, the array cut of one platform on the
// simulated card (each block's run scripted) and the per-block locating.

#include "automation/DualPlatAutoProcess.h"
#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/CProcessAction.h"
#include "process/KCutter.h"
#include "vision/CMarkLocatorAction.h"

#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Sets size and offsets only; the lists keep their old length until resetArrayList or
// prepareArrayOrder runs. The object is returned so that a call can be chained to it.
DualPlatAutoProcess &grid(DualPlatAutoProcess &dual, int columns, int rows, double ox, double oy)
{
    dual.setNumberX(columns);
    dual.setNumberY(rows);
    dual.setOffsetX(ox);
    dual.setOffsetY(oy);
    return dual;
}

} // namespace

// Visit i lies in row i / columns; odd rows run backwards. With 3 columns, visit 4 is in row 1 at
// 4 % 3 = 1, counted from the right, which is again column 1.
TEST(ArrayOrder, SerpentineVisitAndDisplayIndexOfTheFourSignCases)
{
    // 3 columns, 2 rows: (0,0) (1,0) (2,0) then back (2,1) (1,1) (0,1).
    const QList<QPoint> visits = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (int i = 0; i < visits.size(); ++i) {
        // Starts at -1, which is no valid column or row, so an output left unwritten shows up.
        int j = -1, r = -1;
        DualPlatAutoProcess::visitBlock(i, 3, j, r);
        EXPECT_EQ(QPoint(j, r), visits[i]) << i;
    }
    struct Case
    {
        double ox, oy;
        // Entry i is the display cell of the block visited i-th. Cells count from the top left, so
        // a positive Y offset puts row 0 at the bottom: block (0, 0) of 3 x 2 gets cell (2 - 1 -
        // 0) * 3 + 0 = 3. A negative X offset mirrors the columns and gives 5; a negative Y offset
        // keeps the row and gives 0.
        QList<int> order;
    };
    const Case cases[] = {
        {50, 30, {3, 4, 5, 2, 1, 0}},
        {0, 0, {3, 4, 5, 2, 1, 0}},
        {-50, 30, {5, 4, 3, 0, 1, 2}},
        {-50, -30, {2, 1, 0, 3, 4, 5}},
        {50, -30, {0, 1, 2, 5, 4, 3}},
        // A rounding crumb is no negative offset.
        {-0.0000005, 30, {3, 4, 5, 2, 1, 0}},
        {-0.0000005, -0.0000005, {3, 4, 5, 2, 1, 0}},
    };
    for (const Case &c : cases) {
        DualPlatAutoProcess dual;
        grid(dual, 3, 2, c.ox, c.oy).resetArrayList();
        QSignalSpy indexSignals(&dual, &DualPlatAutoProcess::arryListIndexChanged);
        dual.prepareArrayOrder();
        EXPECT_EQ(dual.arryListIndex(), c.order) << c.ox << " " << c.oy;
        // The order is rebuilt without a change signal, so whatever listens to the list isn't told
        // of it.
        EXPECT_EQ(indexSignals.count(), 0);
    }
    // Visits outside the grid give -1, and so does a grid without columns, where the row could not
    // be computed by division.
    EXPECT_EQ(DualPlatAutoProcess::displayIndex(6, 3, 2, 0, 0), -1);
    EXPECT_EQ(DualPlatAutoProcess::displayIndex(-1, 3, 2, 0, 0), -1);
    EXPECT_EQ(DualPlatAutoProcess::displayIndex(0, 0, 2, 0, 0), -1);
}

// Goes through the grids from 1 x 1 to 8 x 8 in the four sign cases, since single rows, single
// columns and odd or even row counts turn the serpentine differently. The way back must undo the
// way out exactly.
TEST(ArrayOrder, RunRearrangesTheStateIntoVisitOrderAndBackUnchanged)
{
    const double signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int columns = 1; columns <= 8; ++columns) {
        for (int rows = 1; rows <= 8; ++rows) {
            for (const auto &s : signs) {
                DualPlatAutoProcess dual;
                grid(dual, columns, rows, 5 * s[0], 7 * s[1]).resetArrayList();
                // Distinct entries: any misplaced one shows.
                QStringList shown;
                for (int k = 0; k < columns * rows; ++k)
                    shown << QStringLiteral("s%1").arg(k);
                dual.setArrayState(shown);
                dual.prepareArrayOrder();
                // Read before the way back below, which puts the same list into display order
                // again.
                const QStringList visited = dual.arrayState();
                const QList<int> order = dual.arryListIndex();
                ASSERT_EQ(visited.size(), shown.size());
                for (int i = 0; i < visited.size(); ++i)
                    ASSERT_EQ(visited[i], shown[order[i]]);
                dual.arrayStateToDisplayOrder();
                ASSERT_EQ(dual.arrayState(), shown) << columns << "x" << rows << " " << s[0] << s[1];
            }
        }
    }
}

TEST(ArrayOrder, CutIndexFollowsTheStateAndWrongLengthsAreRebuilt)
{
    DualPlatAutoProcess dual;
    grid(dual, 3, 2, 1, 1).resetArrayList();
    // Display order: top row 3 4 5, bottom row 0 1 2; visit 0 1 2 5 4 3 shows 3 4 5 2 1 0.
    dual.setArrayState({"array", "notArray", "processArray", "array", "notArray", "array"});
    dual.prepareArrayOrder();
    // Visits 0 to 5 take cells 3, 4, 5, 2, 1, 0, so the "processArray" of cell 2 moves to position
    // 3.
    EXPECT_EQ(dual.arrayState(),
              QStringList({"array", "notArray", "array", "processArray", "notArray", "array"}));
    QSignalSpy cutSignals(&dual, &DualPlatAutoProcess::cutArryBlockIndexChanged);
    dual.buildCutBlockIndex();
    // Only "notArray" keeps a block from being cut. Position 3 holds "processArray", a block
    // already cut, and is still true.
    EXPECT_EQ(dual.cutArryBlockIndex(), QList<bool>({true, false, true, true, false, true}));
    EXPECT_EQ(cutSignals.count(), 0);

    // A group of another grid size was loaded while the widget kept 6 cells.
    grid(dual, 2, 2, 1, 1);
    dual.prepareArrayOrder();
    // Six states don't fit four blocks, so the list is rebuilt with each block selected; the
    // earlier choice is lost rather than applied to the wrong blocks.
    EXPECT_EQ(dual.arrayState(), QStringList({"array", "array", "array", "array"}));
    dual.buildCutBlockIndex();
    EXPECT_EQ(dual.cutArryBlockIndex(), QList<bool>({true, true, true, true}));
    // Only the cut index of the wrong length.
    dual.setCutArryBlockIndex({true});
    dual.setArrayState({"notArray", "array", "array", "array"});
    dual.prepareArrayOrder();
    // One list of the wrong length is enough to rebuild both: the state had the right four
    // entries, yet its "notArray" is gone.
    EXPECT_EQ(dual.arrayState(), QStringList({"array", "array", "array", "array"}));
    EXPECT_EQ(dual.cutArryBlockIndex().size(), 4);
}

// Platform 1 of the two-platform machine on the simulator, zero (10, 20);
// each block's run is scripted and records the active relative zero.
class ArrayCut : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open(record(1)));
        // The two platforms get different zeros, so an expected (10, 20) also proves that platform
        // 1 was used.
        card.SetZero(10, 20);
        card.SetZero2(-5, -6);
        manager->setCard(&card);
        KCutter::instance()->switchPlatform(1);
        hardware->setHaveCCDAxis(false);
        grid(dual, 2, 2, 50, 30).resetArrayList();
        // The cut judges a run by this flag as well as by the hook's answer. The scripted run
        // doesn't set it by itself, so it has to stand at success beforehand.
        process->setCutSucceeded(true);
        // Runs on the cutting thread. The zero is noted before the script is called, so the size
        // of the list is the run's number, from 1. Without a script each run counts as started.
        DualPlatAutoProcess::setBlockRunHook([this] {
            runZeros << manager->getRelZero();
            return runScript ? runScript(runZeros.size()) : true;
        });
    }
    void TearDown() override
    {
        // The hook is static and holds this fixture, and the manager holds the fixture's card, so
        // both are let go before the base class tears down.
        DualPlatAutoProcess::setBlockRunHook({});
        hardware->setHaveCCDAxis(false);
        manager->setCard(nullptr);
        CardFixture::TearDown();
    }
    // cutArray on a worker, this thread handling events meanwhile.
    bool cutOnWorker()
    {
        bool answer = false;
        QThread *worker = QThread::create([&] { answer = dual.cutArray(); });
        worker->start();
        const bool ended = QTest::qWaitFor([&] { return worker->isFinished(); }, 30000);
        EXPECT_TRUE(ended);
        worker->wait();
        delete worker;
        return answer;
    }
    QStringList boxes() const
    {
        QStringList texts;
        // The list grows over the whole test, so a test with several cuts has to compare from its
        // own starting point.
        for (const KInteraction::MessageRequest &r : dialogs.messages()) {
            EXPECT_TRUE(r.title.isEmpty());
            texts << r.text;
        }
        return texts;
    }

    CMotionControlManager *manager = CMotionControlManager::instance();
    CHardwareConfig *hardware = CHardwareConfig::instance();
    CProcessAction *process = CProcessAction::instance();
    DualPlatAutoProcess dual;
    VarnokTest::ScriptedDialogs dialogs;
    QList<QPointF> runZeros;
    // Run number (from 1) -> started; may set the success flag or a stop.
    std::function<bool(int)> runScript;
};

TEST_F(ArrayCut, CutsTheArrayBlocksAtTheirZerosInVisitOrder)
{
    // Shortens the waits to a fifth, so the 50 ms and 500 ms pauses come to 110 ms together; the
    // check at the end allows 5 ms less.
    KWait::setTimeScale(0.2);
    VarnokTest::MessageCapture log;
    // Display cell 1 is block (1, 1), visited last: skipped.
    dual.setArrayState({"array", "notArray", "array", "array"});
    dual.prepareArrayOrder();
    dual.buildCutBlockIndex();
    // Set by hand here, as the cut is called directly; the cut has to clear it when it ends.
    dual.platformCutting = true;
    QSignalSpy finished(&dual, &DualPlatAutoProcess::processFinish);
    QElapsedTimer sinceLastRun;
    QList<qint64> resetAfter;
    // The direct connection takes the time in the emitting thread at the moment of the signal; a
    // queued one would add the delay of the event loop.
    QObject::connect(&dual, &DualPlatAutoProcess::resetCutBlockContent, &dual,
                     [&] { resetAfter << sinceLastRun.elapsed(); }, Qt::DirectConnection);
    // Each run restarts the timer, so at the end it counts from the last block.
    runScript = [&](int) {
        sinceLastRun.start();
        return true;
    };

    EXPECT_TRUE(cutOnWorker());

    // Offsets 50 and 30 on the zero (10, 20): block (1, 0) is cut at 10 + 50 = 60. Block (1, 1) at
    // (60, 50) is missing because it is deselected, and the cut goes on to (0, 1).
    EXPECT_EQ(runZeros, QList<QPointF>({{10, 20}, {60, 20}, {10, 50}}));
    ASSERT_EQ(finished.count(), 3);
    // The signal carries the display cell, not the visit number: in a 2 x 2 grid visits 0, 1 and 3
    // show in cells 2, 3 and 0. The state list below is still in visit order until it is turned
    // back.
    EXPECT_EQ(finished[0][0].toInt(), 2);
    EXPECT_EQ(finished[1][0].toInt(), 3);
    EXPECT_EQ(finished[2][0].toInt(), 0);
    EXPECT_EQ(dual.arrayState(), QStringList({"processArray", "processArray", "notArray", "processArray"}));
    EXPECT_EQ(manager->getRelZero(), QPointF(10, 20));
    EXPECT_FALSE(dual.platformCutting);
    ASSERT_EQ(resetAfter.size(), 1);
    // 50 ms after the block and 500 ms at the end, at a fifth.
    EXPECT_GE(resetAfter[0], KWait::scaled(DualPlatAutoProcess::kBlockSettleMs + DualPlatAutoProcess::kArrayEndMs) - 5);
    EXPECT_TRUE(log.contains("开始阵列加工..."));
    EXPECT_TRUE(log.contains("阵列加工结束！"));
    EXPECT_TRUE(boxes().isEmpty());
    dual.arrayStateToDisplayOrder();
    EXPECT_EQ(dual.arrayState(), QStringList({"processArray", "notArray", "processArray", "processArray"}));
}

// Two ways for the second block to go wrong: the run starts but leaves the success flag false, or
// it doesn't start at all. The second must be noticed from the answer alone, as the flag still
// says success.
TEST_F(ArrayCut, AFailedOrDeclinedRunEndsTheCutWithItsBoxAndTheHandOver)
{
    for (const bool declined : {false, true}) {
        SCOPED_TRACE(declined ? "declined" : "failed");
        runZeros.clear();
        // The pass before left block 0 marked as cut, so the lists are made new for the second
        // way.
        dual.resetArrayList();
        dual.prepareArrayOrder();
        dual.buildCutBlockIndex();
        process->setCutSucceeded(true);
        runScript = [&](int run) {
            if (run == 2 && declined)
                return false; // the success flag of run 1 is left standing
            process->setCutSucceeded(run != 2);
            return true;
        };
        QSignalSpy finished(&dual, &DualPlatAutoProcess::processFinish);
        QSignalSpy reset(&dual, &DualPlatAutoProcess::resetCutBlockContent);
        const int boxesBefore = boxes().size();

        EXPECT_FALSE(cutOnWorker());

        EXPECT_EQ(runZeros.size(), 2);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_EQ(boxes().mid(boxesBefore), QStringList({"阵列加工扫描切割失败！"}));
        // Only the first block is marked as cut; the failed one keeps its state and the two after
        // it are not run.
        EXPECT_EQ(dual.arrayState(), QStringList({"processArray", "array", "array", "array"}));
        // A failed cut still gives the cutter on, exactly once, and puts the starting zero back.
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(manager->getRelZero(), QPointF(10, 20));
    }
}

TEST_F(ArrayCut, AStopAfterTheZeroIsPreparedShowsItsBoxAndHandsNothingOver)
{
    // With a camera axis and array locating the block's index is set after its zero.
    hardware->setHaveCCDAxis(true);
    dual.setUseArrayLocator(true);
    // Starts from no block, so that going to block 0 is a change and signals as well.
    dual.setCurrentIndex(-1);
    dual.prepareArrayOrder();
    // Sets the stop from inside the change to index 1, that is after block 1's zero is set and
    // before its run. The direct connection is needed for this: a queued call could come after the
    // run had begun.
    QObject::connect(&dual, &DualPlatAutoProcess::currentIndexChanged, &dual,
                     [&] { dual.stopRequested = dual.currentIndex() == 1; }, Qt::DirectConnection);
    QSignalSpy reset(&dual, &DualPlatAutoProcess::resetCutBlockContent);
    dual.platformCutting = true;

    EXPECT_FALSE(cutOnWorker());

    EXPECT_EQ(runZeros, QList<QPointF>({{10, 20}}));
    EXPECT_EQ(boxes(), QStringList({"阵列加工中止"}));
    // Unlike a failure, a stop at this point doesn't hand the cutter on, and the zero of the
    // prepared block stays in place.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_FALSE(dual.platformCutting);
    // Block 1's zero was prepared.
    EXPECT_EQ(manager->getRelZero(), QPointF(60, 20));
    dual.stopRequested = false;
}

// A stop set during the run ends the cut after that run, with no box, no finished block and no
// hand-over. The starting zero is put back, unlike in the stop between zero and run above.
TEST_F(ArrayCut, AStopDuringARunOrBeforeTheCutEndsItSilently)
{
    dual.prepareArrayOrder();
    runScript = [&](int) {
        dual.stopRequested = true;
        return true;
    };
    QSignalSpy reset(&dual, &DualPlatAutoProcess::resetCutBlockContent);
    QSignalSpy finished(&dual, &DualPlatAutoProcess::processFinish);

    EXPECT_FALSE(cutOnWorker());
    EXPECT_EQ(runZeros.size(), 1);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(manager->getRelZero(), QPointF(10, 20));

    // Still stopped: nothing starts.
    EXPECT_FALSE(cutOnWorker());
    // The count is still that of the first cut, so the second one ended before its first run.
    EXPECT_EQ(runZeros.size(), 1);
    dual.stopRequested = false;
}

TEST_F(ArrayCut, MoreBlocksThanTheLocatorKeepsAreNeitherLocatedNorCut)
{
    VarnokTest::MessageCapture log;
    // One row of 51 blocks, one more than the 50 the locator has places for.
    grid(dual, 51, 1, 5, 0).resetArrayList();
    dual.prepareArrayOrder();
    dual.buildCutBlockIndex();
    // Preset to true so that the refusal has to clear it; a result left over from an earlier
    // locate would otherwise let the platform count as located.
    dual.plat2LocateOk = true;
    dual.locating = false;
    const std::atomic<bool> stop{false};

    // Platform 2 with its own zero (-5, -6). The refusal comes before block 1 is begun, so that
    // zero is read back unchanged below.
    dual.locateArrayBlocks(2, -5, -6, &stop);

    EXPECT_FALSE(dual.plat2LocateOk);
    EXPECT_FALSE(dual.locating);
    EXPECT_TRUE(log.contains("阵列定位块数超过50，不能逐块定位"));
    EXPECT_FALSE(log.contains("平台2阵列块1开始定位"));
    double x = 0, y = 0;
    card.GetZero2(&x, &y);
    EXPECT_EQ(QPointF(x, y), QPointF(-5, -6));

    // Nor does the cut of such a grid guess the zeros of blocks never located;
    // it still hands the cutter on.
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    // A module with marks, the camera axis and array locating together make the cut depend on
    // zeros found block by block, which this grid can't have.
    MarkModule module;
    module.moduleNo = 1;
    module.markCount = 2;
    locator->modules = {module};
    hardware->setHaveCCDAxis(true);
    dual.setUseArrayLocator(true);
    dual.platformCutting = true;
    // Drops the message of the locate above, so the one expected below must come from the cut
    // itself.
    log.clear();
    QSignalSpy reset(&dual, &DualPlatAutoProcess::resetCutBlockContent);
    const bool answer = cutOnWorker();
    // The locator is shared by the whole test program, so its module is removed before the results
    // are checked.
    locator->modules.clear();
    EXPECT_FALSE(answer);
    EXPECT_EQ(reset.count(), 1) << "the other platform gets the cutter";
    EXPECT_TRUE(runZeros.isEmpty());
    EXPECT_FALSE(dual.platformCutting);
    EXPECT_TRUE(log.contains("阵列定位块数超过50，不能逐块定位"));
    EXPECT_EQ(manager->getRelZero(), QPointF(10, 20));
}
