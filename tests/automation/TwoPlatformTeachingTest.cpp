// The two-platform production's positions taught from and moved to on the
// simulated card, its grid lists, its counters' reset and its stop on the
// cutter's missing flying data.

#include "automation/DualPlatAutoProcess.h"
#include "machineparams/CDualPlatformParaManager.h"
#include "machineparams/VarnokFile.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"
#include "settings/SettingAccess.h"

#include "tests/machineparams/ParamTestSupport.h"
#include "tests/motion/CardFixture.h"
#include "VarnokTest.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <thread>

namespace {

// Each Y name directly follows its X name. The teaching test finds the X and takes the next entry
// as its Y, so the pairs must stay together.
const char *const kPositions[] = {"loadPosAbsX1",   "loadPosAbsY1",   "unLoadPosAbsX1", "unLoadPosAbsY1",
                                  "locPosAbsX1",    "locPosAbsY1",    "loadPosAbsX2",   "loadPosAbsY2",
                                  "unLoadPosAbsX2", "unLoadPosAbsY2", "locPosAbsX2",    "locPosAbsY2"};

// Every taught position, in the order of kPositions.
QList<double> positions(const DualPlatAutoProcess &dual)
{
    QList<double> values;
    // Read by property name: a misspelt name would give an invalid variant and so a plain 0, not
    // an error.
    for (const char *name : kPositions)
        values << dual.property(name).toDouble();
    return values;
}

// Numbers the slots upwards from base. With 1, loadPosAbsX1 gets 1 and locPosAbsY2 gets 12, so no
// two slots are equal and a value written to the wrong one shows.
void setPositions(DualPlatAutoProcess &dual, double base)
{
    for (const char *name : kPositions)
        dual.setProperty(name, base++);
}

} // namespace

// The two-platform machine (platform mode 1) on the simulator, its moves
// arriving at once; platform 1's zero (100.0004, 5), platform 2's (-50, 3).
class TwoPlatformCard : public CardFixture
{
protected:
    void SetUp() override
    {
        // The base class has to run first, because the steps below use its simulator and card.
        CardFixture::SetUp();
        // A failed ASSERT in SetUp makes the test framework skip the test body, so no test runs on
        // a card that did not open.
        ASSERT_TRUE(open(record(1)));
        // Gives the same value to variables 124, 224 and so on up to 824, one for each of the
        // eight motors.
        for (int motor = 1; motor <= 8; ++motor)
            sim->setIVariable(motor * 100 + 24, 1e7);
        card.SetZero(100.0004, 5);
        card.SetZero2(-50, 3);
        // The manager is a singleton and outlives the fixture, but it now points to the fixture's
        // card. TearDown takes the pointer back.
        manager->setCard(&card);
        setPositions(dual, 1);
        // Comes last, so that the requests of the setup do not count in a test's requests().
        sim->clearLog();
    }
    void TearDown() override
    {
        // Before the base class is torn down, so the singleton no longer refers to the card while
        // that goes away.
        manager->setCard(nullptr);
        // Done here and not in the test that sets it, so the short timeout is removed even when
        // that test stops at a failed ASSERT.
        qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
        CardFixture::TearDown();
    }
    // Motor counts at 1000 per mm.
    void place(int motor, double mm) { sim->setMotorPosition(motor, mm * 1000.0); }

    CMotionControlManager *manager = CMotionControlManager::instance();
    DualPlatAutoProcess dual;
};

TEST_F(TwoPlatformCard, CurrentPositionIsTaughtAsAbsoluteInTheSlotOfItsIndex)
{
    // Platform 1 at (10, 20) from its zero; platform 2 (X and W) at
    // (160.0004, 40) from its.
    place(1, 110.0004);
    place(2, 25);
    // Motor 4 is the W axis. Platform 2's Y is therefore 43, or 40 from its zero at 3, while motor
    // 2 stays at 25 for platform 1.
    place(4, 43);
    struct Case
    {
        int platform;
        int index;
        const char *x;
        double absX, absY;
    };
    // Motor 1 serves both platforms, so absX is the same in all rows: 110.0004 kept to three
    // decimals is 110.0. Only absY tells which axis was read, 25 for platform 1 and 43 for
    // platform 2.
    const Case cases[] = {
        {1, 0, "loadPosAbsX1", 110.0, 25.0},
        {1, 1, "unLoadPosAbsX1", 110.0, 25.0},
        {1, 2, "locPosAbsX1", 110.0, 25.0},
        {2, 0, "loadPosAbsX2", 110.0, 43.0},
        {2, 1, "unLoadPosAbsX2", 110.0, 43.0},
        {2, 2, "locPosAbsX2", 110.0, 43.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "platform " << c.platform << " index " << c.index);
        // Back to 1 to 12, so the result of the previous case cannot pass for that of this one.
        setPositions(dual, 1);
        QList<double> expected = positions(dual);
        // Index of the X slot. For unLoadPosAbsX1 it is 2, so entries 2 and 3 become 110 and 25
        // and the other ten must keep their numbers.
        const int at = int(std::find_if(std::begin(kPositions), std::end(kPositions),
                                        [&](const char *n) { return qstrcmp(n, c.x) == 0; }) -
                           std::begin(kPositions));
        expected[at] = c.absX;
        expected[at + 1] = c.absY;
        if (c.platform == 1)
            dual.getPosAbs1(c.index);
        else
            dual.getPosAbs2(c.index);
        EXPECT_EQ(positions(dual), expected);
        // The manager holds it too, so a save keeps it.
        EXPECT_EQ(CDualPlatformParaManager::instance()->property(c.x).toDouble(), c.absX);
        EXPECT_EQ(CDualPlatformParaManager::instance()->property(kPositions[at + 1]).toDouble(), c.absY);
    }

    // An index outside the three slots reads and stores nothing.
    setPositions(dual, 1);
    const QList<double> before = positions(dual);
    sim->clearLog();
    dual.getPosAbs1(3);
    dual.getPosAbs2(-1);
    EXPECT_EQ(positions(dual), before);
    // The index is checked before the card is asked, so a wrong one causes no traffic either.
    EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').toStdString();
}

TEST_F(TwoPlatformCard, AnUnansweredPositionReadStoresNothing)
{
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "150");
    // The positions 60 and 70 differ from the 7 and 8 that the load slots of platform 2 hold, so a
    // value stored by mistake would be seen.
    place(1, 60);
    place(4, 70);
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    // Matches requests that contain the motor sign, as in #1j=. The simulator leaves up to four of
    // them unanswered, and the read has to give up by its timeout.
    silent.match = "#";
    silent.times = 4;
    sim->addFault(silent);
    QSignalSpy load(&dual, &DualPlatAutoProcess::loadPosAbsX2Changed);
    const QList<double> before = positions(dual);
    dual.getPosAbs2(0);
    EXPECT_EQ(positions(dual), before);
    EXPECT_EQ(load.count(), 0);
    // Rules out that the slots stayed unchanged merely because no request was sent.
    EXPECT_FALSE(requests().isEmpty()) << "the position was asked for";

    // Without a card nothing is read either.
    manager->setCard(nullptr);
    // Teaching and moving both have to return quietly when the manager has no card.
    dual.getPosAbs1(0);
    dual.moveToPos1(0);
    EXPECT_EQ(positions(dual), before);
}

TEST_F(TwoPlatformCard, MovesReachTheStoredMachinePositionsOnTheirPlatformsAxes)
{
    dual.setLoadPosAbsX1(110);
    dual.setLoadPosAbsY1(25);
    // With this zero the stored target (110, 25) lies at (10, 20) on the platform, yet the card
    // must get the machine position, 110 mm as 110000 counts.
    card.SetZero(100, 5);
    sim->clearLog();
    dual.moveToPos1(0);
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1j=110000.0000", "#2j=25000.0000"}));
    // The motors are read only after they have stopped, and the next move begins from rest.
    ASSERT_TRUE(waitStill(1));
    ASSERT_TRUE(waitStill(2));
    EXPECT_DOUBLE_EQ(sim->motorPosition(1), 110000.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(2), 25000.0);

    // Platform 2 of this machine type runs on X and W, with its own zero.
    dual.setLocPosAbsX2(30);
    dual.setLocPosAbsY2(40);
    sim->clearLog();
    // Index 2 is the locating position. The target 30 goes out as 30000 although platform 2's zero
    // is at -50, so the zero does not shift the stored position.
    dual.moveToPos2(2);
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1j=30000.0000", "#4j=40000.0000"}));
    ASSERT_TRUE(waitStill(1));
    ASSERT_TRUE(waitStill(4));
    EXPECT_DOUBLE_EQ(sim->motorPosition(1), 30000.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(4), 40000.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(2), 25000.0) << "platform 1's Y stays";

    // Unload of each platform, then indexes that name no position.
    dual.setUnLoadPosAbsX1(101);
    dual.setUnLoadPosAbsY1(6);
    sim->clearLog();
    dual.moveToPos1(1);
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1j=101000.0000", "#2j=6000.0000"}));
    sim->clearLog();
    // One index just past the last slot, one further out and one below zero. None may send a jog
    // to either platform.
    for (int index : {5, 3, -1}) {
        dual.moveToPos1(index);
        dual.moveToPos2(index);
    }
    EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').toStdString();
}

TEST(TwoPlatformGrid, ResetBuildsOneCellPerBlockAndKeepsTheVisitOrder)
{
    DualPlatAutoProcess dual;
    EXPECT_EQ(dual.arrayState(), QStringList{"array"});
    // A visit order that the reset must leave alone, while the wrong cell state below has to be
    // replaced.
    dual.setArryListIndex({4, 2, 0});
    dual.setArrayState({"notArray"});
    dual.setNumberX(3);
    dual.setNumberY(2);
    QSignalSpy states(&dual, &DualPlatAutoProcess::arrayStateChanged);
    dual.resetArrayList();
    EXPECT_EQ(dual.arrayState(), QStringList(SettingAccess::filled(6, QStringLiteral("array"))));
    EXPECT_EQ(dual.cutArryBlockIndex(), QList<bool>({true, true, true, true, true, true}));
    EXPECT_EQ(dual.arryListIndex(), QList<int>({4, 2, 0}));
    // The reset replaced one entry by six without emitting arrayStateChanged, so code that relies
    // on the signal does not learn of a reset.
    EXPECT_EQ(states.count(), 0);

    // Sizes that must give empty lists. Checking the product alone would not do: -3 times -2 is 6,
    // and 2^20 times 2^20 is 2^40, which does not fit a 32-bit int.
    for (const auto &size : {std::pair<int, int>{0, 2}, {-3, -2}, {3, 0}, {1 << 20, 1 << 20}}) {
        dual.setNumberX(size.first);
        dual.setNumberY(size.second);
        dual.resetArrayList();
        EXPECT_TRUE(dual.arrayState().isEmpty()) << size.first << "x" << size.second;
        EXPECT_TRUE(dual.cutArryBlockIndex().isEmpty());
    }
}

// The QML thread and a production worker write the three lists at once.
TEST(TwoPlatformGrid, ListsWrittenFromTwoThreadsStayWhole)
{
    DualPlatAutoProcess dual;
    dual.setNumberX(4);
    dual.setNumberY(5);
    // Holds the worker back until this thread is about to write too, so that the two loops
    // overlap.
    std::atomic<bool> go{false};
    const auto writer = [&](int seed) {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 2000; ++i) {
            // Lengths run from 0 to 6. The seeds 0 and 3 make the threads write different lengths
            // in the same round, 0 against 3 in the first.
            const int n = (i + seed) % 7;
            dual.setArrayState(SettingAccess::filled(n, i % 2 ? QStringLiteral("processArray") : QStringLiteral("array")));
            dual.setArryListIndex(SettingAccess::filled(n, i));
            dual.setCutArryBlockIndex(SettingAccess::filled(n, i % 2 == 0));
            if (i % 50 == 0)
                dual.resetArrayList();
            // The checks walk over a copy, since the other thread may replace the list at any
            // moment. Both writers and the reset put in only the two words tested below.
            const QStringList copy = dual.arrayState();
            for (const QString &s : copy)
                ASSERT_TRUE(s == QLatin1String("array") || s == QLatin1String("processArray"));
            // The writers set at most six entries and the reset leaves this list alone, so even
            // the 4 by 5 grid size is a wide limit that only a damaged list would exceed.
            ASSERT_LE(dual.arryListIndex().size(), 20);
        }
    };
    std::thread worker(writer, 3);
    go = true;
    writer(0);
    // The worker uses dual and go by reference, so it has to end before they leave scope.
    worker.join();
}

TEST(TwoPlatformCounters, ResetZerosObjectManagerAndStoreWithoutABox)
{
    ParamTest::createStore();
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    CDualPlatformParaManager *manager = CDualPlatformParaManager::instance();
    manager->setPlat1ProcessCount(12);
    manager->setPlat2ProcessCount(34);
    manager->setNumberX(2);
    // Brings 12 and 34 into the object as well; without this its zeros below could simply be the
    // start values.
    dual->syncFromParaManager();
    // Set on purpose: the reset must show no box even with the flag on, and must clear it.
    dual->setIsSave(true);
    {
        VarnokTest::ScriptedDialogs dialogs;
        dual->resetProcessCount();
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    EXPECT_EQ(dual->plat1ProcessCount(), 0);
    EXPECT_EQ(dual->plat2ProcessCount(), 0);
    EXPECT_EQ(manager->plat1ProcessCount(), 0);
    EXPECT_EQ(manager->plat2ProcessCount(), 0);
    EXPECT_FALSE(dual->isSave());
    // Read back from the store, so the zeros are shown to be saved and not just held in memory.
    const QJsonObject stored = ParamTest::storedTable(QStringLiteral("VarnokDualPlatformParaData"))
                                   .value("DualPlatformParameter")
                                   .toObject();
    EXPECT_EQ(stored.value("plat1ProcessCount"), QJsonValue(0));
    EXPECT_EQ(stored.value("plat2ProcessCount"), QJsonValue(0));
    EXPECT_EQ(stored.value("numberX"), QJsonValue(2)) << "the whole group is stored";

    // A store that lost its table says so.
    ParamTest::python(QStringLiteral("import sqlite3, sys\n"
                                     "c = sqlite3.connect(sys.argv[1])\n"
                                     "c.execute('drop table VarnokDualPlatformParaData')\n"
                                     "c.commit()\n"));
    VarnokTest::ScriptedDialogs dialogs;
    // The table is gone, so the save inside the reset fails. Success is silent, but a failure is
    // reported in one box.
    dual->resetProcessCount();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().at(0).text, QStringLiteral("参数保存失败！"));
}

TEST(TwoPlatformStop, MissingFlyingDataFromAWorkerRequestsTheStop)
{
    DualPlatAutoProcess *dual = DualPlatAutoProcess::instance();
    // The object is the shared instance, so a stop left by an earlier test has to be cleared
    // first.
    dual->stopRequested = false;
    dual->connectSignals();
    dual->connectSignals(); // once
    std::thread worker([] { emit KCutter::instance()->notReadyFlyData(); });
    worker.join();
    // The signal was emitted on another thread, so its delivery may be queued for this one.
    // qWaitFor runs the event loop meanwhile and returns as soon as the flag is set.
    EXPECT_TRUE(QTest::qWaitFor([dual] { return dual->stopRequested.load(); }, 5000));
    dual->stopRequested = false;
    emit KCutter::instance()->notReadyFlyData();
    // No event loop runs before this check, so an emit on the object's own thread must set the
    // flag before it returns.
    EXPECT_TRUE(dual->stopRequested);
}

TEST(TwoPlatformRunState, BlockZerosHoldAHundredPairsPerPlatform)
{
    DualPlatAutoProcess dual;
    EXPECT_FALSE(dual.platformCutting || dual.locating || dual.stopRequested || dual.plat1Loaded);
    EXPECT_EQ(dual.markLocPlatform, 0);
    // Index 99 is the last of the hundred slots and 100, used below, is the first one outside.
    dual.setBlockZero(1, 99, 1.5, -2.5);
    dual.setBlockZero(2, 0, 3, 4);
    dual.setBlockZero(1, 100, 9, 9); // outside: dropped
    dual.setBlockZero(3, 0, 9, 9);
    EXPECT_EQ(dual.blockZero(1, 99), std::make_pair(1.5, -2.5));
    EXPECT_EQ(dual.blockZero(2, 0), std::make_pair(3.0, 4.0));
    // A slot never written reads as (0, 0), and so does an index out of range. A caller cannot
    // tell either from a zero that was really set there.
    EXPECT_EQ(dual.blockZero(1, 0), std::make_pair(0.0, 0.0));
    EXPECT_EQ(dual.blockZero(2, 100), std::make_pair(0.0, 0.0));
    dual.clearBlockZeros();
    EXPECT_EQ(dual.blockZero(1, 99), std::make_pair(0.0, 0.0));
}
