// The machine steps the cutter's runs share, against the card simulator:
// velocity check, block-centre move, focus moves, axis and optical-path
// waits, and the per-run zero offset.

#include "CutterFixture.h"
#include "ProcessTestSupport.h"
#include "TwoPlatformStandIn.h"
#include "VarnokTest.h"
#include "tests/jobedit/CoilProductionStandIn.h"

#include "jobedit/KBlockRecord.h"
#include "layers/CUserParaConfig.h"
#include "machineparams/CGlobalParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "settings/KDeviceConfig.h"

#include <QSignalSpy>
#include <atomic>
#include <thread>

namespace {

// Scripts the message boxes, calling back at each one.
class BoxLog
{
public:
    // Puts its own handler in place of the current one and keeps the old one for the destructor.
    // The handler captures this, so a BoxLog has to stay at one address and outlive the code under
    // test.
    explicit BoxLog(std::function<void(int)> onBox = {})
        : m_onBox(std::move(onBox))
    {
        m_previous = KInteraction::setMessageHandler([this](const KInteraction::MessageRequest &r) {
            // The box is stored before the callback runs, so onBox receives a count starting at 1
            // that includes the box now open.
            boxes << r;
            if (m_onBox)
                m_onBox(boxes.size());
            // Each box is answered with OK at once, so a step that asks the operator goes on
            // without anyone at the screen.
            return QMessageBox::Ok;
        });
    }
    // Puts back the handler found at construction. Nested logs must therefore end in reverse
    // order, which scoped locals do by themselves.
    ~BoxLog() { KInteraction::setMessageHandler(m_previous); }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &b : boxes)
            t << b.text;
        return t;
    }
    QList<KInteraction::MessageRequest> boxes;

private:
    std::function<void(int)> m_onBox;
    KInteraction::MessageHandler m_previous;
};

} // namespace

// Gives each step test a short poll time, a Z axis that is present and in use, and work mode 0.
// Tests that need another state change it after this set-up.
class CutterSteps : public CutterFixture
{
protected:
    void SetUp() override
    {
        CutterFixture::SetUp();
        // 50 ms polls take 1 ms.
        KWait::setTimeScale(1.0 / 50);
        // Z takes part when it is both not switched off here and present in the hardware set-up
        // below; ZCountsAsInPositionWithoutIt turns off one at a time.
        CGlobalParameter::instance()->setNoUseAxisZ(false);
        hw->setHaveAxisZ(true);
        coil.mode = 0;
    }

    // Tests write the work mode through this reference, and moveFocus then picks its motors by it.
    CoilProductionStandIn &coil = CoilProductionStandIn::plugged();
};

// The two speeds agree up to a difference of 2: 1500 against 1502 passes, 1497 and 1503 fail by 3.
// A user speed of 100000000 with either sign passes whatever the gap, and the sign counts, so -5
// against 5 fails.
TEST_F(CutterSteps, VelocityCheckComparesCommandedAndUserSpeed)
{
    struct Case
    {
        qint64 commanded;
        qint64 user;
        bool agree;
    };
    const Case cases[] = {
        {1500, 1500, true}, {1500, 1497, false}, {1500, 1502, true},      {1500, 100000000, true},
        {1500, -100000000, true}, {-5, 5, false}, {1500, 1503, false},
    };
    for (const Case &c : cases) {
        sim->setMotorVelocity(1, c.commanded, c.user);
        sim->clearLog();
        VarnokTest::MessageCapture log;
        EXPECT_EQ(cutter.queryMotorVelocity(1), c.agree) << c.commanded << " " << c.user;
        // A pair that agrees is settled by one query. A mismatch is asked for a second time, which
        // makes two requests, and the pair is logged only then.
        EXPECT_EQ(count("#1V"), c.agree ? 1 : 2) << c.user;
        const QString line = QStringLiteral("1VV:%1,USR:%2").arg(c.commanded).arg(c.user);
        EXPECT_EQ(log.contains(line), !c.agree) << log.texts().join(QLatin1Char('|')).toStdString();
    }

    // Replies that are not velocities read as nothing and never run past the reply.
    for (const QByteArray &reply : {QByteArray("garbage"), QByteArray(), QByteArray("V:"), QByteArray("USR:"),
                                    QByteArray("V:99999999999999999999999,USR:-99999999999999999999999"),
                                    QByteArray(300, '7')}) {
        // The previous answer is removed first so that each odd reply is the one in force. The
        // loop expects no particular result, just that the query returns for empty, cut-off,
        // overflowing and overlong text.
        sim->clearFaults();
        sim->addFault(CardSimFault::answer("#1V", reply, -1));
        cutter.queryMotorVelocity(1);
    }
    sim->clearFaults();
    sim->setMotorVelocity(1, 10, 100);
    // A real mismatch of 10 against 100 is still found afterwards, so the odd replies left nothing
    // behind that makes the check pass.
    EXPECT_FALSE(cutter.queryMotorVelocity(1));
}

TEST_F(CutterSteps, BlockCentreReachedAtOnceReturnsWithoutWaiting)
{
    // Both motors already stand at the block centre: 10.0 and 20.0 at 1000 counts per unit are
    // 10000 and 20000 counts.
    sim->setMotorPosition(1, 10000);
    sim->setMotorPosition(2, 20000);
    sim->clearLog();
    std::atomic<bool> stop{false};
    KBlockRecord block(50, 50, 10.0, 20.0, 1, 1);
    EXPECT_TRUE(cutter.moveToBlockCentre(stop, block, 0.01, 10000));
    EXPECT_EQ(count("#1P"), 1) << "one poll";
    // The move command goes out even though the axis is already there; what is saved is the
    // waiting, not the move.
    EXPECT_TRUE(requests().contains("#1j=10000.0000"));
    EXPECT_FALSE(stop);
}

// A time-out has four effects that callers rely on: a false result, the stop flag raised for the
// rest of the run, one warning box with the same text in the log, and one inPlaceTimeout signal.
// The limit must be exceeded, not just met: 200 sleeps of 50 ms make exactly 10000 ms, so a 201st
// follows, and with the first poll that gives 202.
TEST_F(CutterSteps, BlockCentreTimeoutStopsTellsAndSignals)
{
    sim->setIVariable(124, 0); // X never arrives
    std::atomic<bool> stop{false};
    QSignalSpy timeout(&cutter, &KCutter::inPlaceTimeout);
    VarnokTest::MessageCapture log;
    BoxLog boxes;
    KBlockRecord block(50, 50, 10.0, 20.0, 1, 1);
    EXPECT_FALSE(cutter.moveToBlockCentre(stop, block, 0.01, 10000));
    EXPECT_TRUE(stop);
    // The poll after the 201st sleep of 50 ms gives up.
    EXPECT_EQ(count("#1P"), 202);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("移到块中心到位超时报警!")});
    EXPECT_EQ(boxes.boxes.value(0).icon, QMessageBox::Warning);
    EXPECT_TRUE(log.contains(QStringLiteral("移到块中心到位超时报警!")));
    EXPECT_EQ(timeout.count(), 1);
}

// A stop from another thread ends the wait with false but without a box, since the operator asked
// for it and there is nothing to report.
TEST_F(CutterSteps, BlockCentreEndsAtTheNextPollOnStop)
{
    sim->setIVariable(124, 0);
    std::atomic<bool> stop{false};
    BoxLog boxes;
    // Waits for five polls before it raises the flag, so the stop falls inside the wait and not
    // ahead of it.
    std::thread stopper([&] {
        while (sim->requests().count("#1P") < 5)
            QThread::msleep(1);
        stop = true;
    });
    KBlockRecord block(50, 50, 10.0, 20.0, 1, 1);
    // The limit of 1000000 ms would take some 20000 polls of 50 ms, so fewer than 1000 can only
    // come from the stop.
    EXPECT_FALSE(cutter.moveToBlockCentre(stop, block, 0.01, 1000000));
    // Joined before the checks because the thread works on the local stop flag by reference.
    stopper.join();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_LT(count("#1P"), 1000) << "long before the time-out";
}

// In machine mode 2 the work mode picks motor 5 with h1, motor 6 with h2, or both in that order.
// In the other modes listed, platform 1 sends h1 to motor 3, motor 7 or both, while platform 2
// sends h2 to motor 3. Example: h2 of -1.25 at 1000 counts per unit gives "#3j=-1250".
TEST_F(CutterSteps, FocusMovesByMachineModePlatformAndWorkMode)
{
    struct Case
    {
        int mode;
        int platform;
        int workMode;
        QList<QByteArray> moves; // "#<motor>j=<counts>" in order
    };
    // h1 = 2.5, h2 = -1.25 at 1000 counts per unit.
    const Case cases[] = {
        {2, 1, 0, {"#5j=2500"}},
        {2, 1, 1, {"#6j=-1250"}},
        {2, 2, 2, {"#5j=2500", "#6j=-1250"}},
        {0, 1, 0, {"#3j=2500"}},
        {0, 1, 1, {"#7j=2500"}},
        {0, 1, 2, {"#3j=2500", "#7j=2500"}},
        {0, 2, 0, {"#3j=-1250"}},
        {3, 2, 2, {"#3j=-1250"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " platform " << c.platform << " work " << c.workMode);
        openCard(c.mode);
        fastMotors();
        cutter.switchPlatform(c.platform);
        // The manager stays at platform 1 in every case, set after the switch, so the platform 2
        // rows show that the height follows the cutter's own platform.
        manager->setCurPlatNo(1);
        coil.mode = c.workMode;
        // Cleared after the set-up so that moves made while opening the card or switching platform
        // do not count.
        sim->clearLog();
        std::atomic<bool> stop{false};
        BoxLog boxes;
        EXPECT_TRUE(cutter.moveFocus(stop, 2.5, -1.25));
        QList<QByteArray> moves;
        for (const QByteArray &r : requests())
            if (r.contains("j="))
                moves << r;
        EXPECT_EQ(moves, c.moves);
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }

    // Without Z nothing moves.
    openCard(0);
    // With Z switched off the step reports success and sends the card no request at all, not even
    // a query.
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    sim->clearLog();
    std::atomic<bool> stop{false};
    EXPECT_TRUE(cutter.moveFocus(stop, 2.5, 1.0));
    EXPECT_TRUE(requests().isEmpty());
}

// With the stop flag up moveFocus returns true although Z never arrives, and shows no box. A true
// result therefore does not prove that the focus was reached; the caller has to look at its stop
// flag as well.
TEST_F(CutterSteps, FocusMoveEndedByStopLeavesItToTheCaller)
{
    coil.mode = 0;
    sim->setIVariable(324, 0);
    std::atomic<bool> stop{true};
    BoxLog boxes;
    EXPECT_TRUE(cutter.moveFocus(stop, 5.0, 0.0));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Being in position is not enough: the actual height is compared with the target too. The axis
// reports in position at 4800 counts, or 4.800, against 5.000, and the gap of 0.200 exceeds the
// tolerance of 0.090.
TEST_F(CutterSteps, FocusMissedShowsTheAxisStateOrTheTimeout)
{
    coil.mode = 0;
    // Z stops 0.2 short of every target, in position.
    sim->setPrefixHandler("#3j=", [](CardSimEngine &engine, const QByteArray &, CardSimSession &) {
        engine.setMotorPosition(3, 4800);
        return CardSimReply::text("OK");
    });
    sim->setMotorVelocity(3, 1500, 1500);
    // This variable supplies the USE field of the message; the second half sets it to 0 and
    // expects USE:[0].
    sim->setIVariable(300, 1);
    {
        std::atomic<bool> stop{false};
        BoxLog boxes;
        EXPECT_FALSE(cutter.moveFocus(stop, 5.0, 0.0));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                     "Z轴-3未到达指定位置:\n[绝对]目标位置:5.000 实际位置:4.800\n到位偏差:0.200 "
                                     "设置到位公差:[0.090] 超时时间:[5000]ms\nX:[V:1500,USR:1500,VIR:4800,REL:4800]\n"
                                     "PLIM:[0] NLIM:[0] INPOS:[1] EA:[1] USE:[1]")});
        EXPECT_EQ(boxes.boxes.value(0).icon, QMessageBox::Warning);
        EXPECT_TRUE(requests().contains("#3MS"));
        EXPECT_TRUE(requests().contains("I300"));
    }
    // The flags come from the card's status word: bit 1 the negative limit.
    sim->setMotorStatusBits(3, 1 << 1, true);
    sim->setIVariable(300, 0);
    {
        std::atomic<bool> stop{false};
        BoxLog boxes;
        EXPECT_FALSE(cutter.moveFocus(stop, 5.0, 0.0));
        // An assertion, because the next check indexes the first box and must not run on an empty
        // list.
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.endsWith(QStringLiteral("PLIM:[0] NLIM:[1] INPOS:[1] EA:[1] USE:[0]")))
            << boxes.boxes[0].text.toStdString();
    }
}

// If the axis never gets into position, the box names the axis and gives no position details,
// unlike the box for a missed target.
TEST_F(CutterSteps, FocusNeverInPositionReportsTheTimeout)
{
    struct Case
    {
        int workMode;
        int motor;
        const char *text;
    };
    const Case cases[] = {{0, 3, "Z轴同步到位超时报警"}, {1, 7, "Z2轴同步到位超时报警"}};
    for (const Case &c : cases) {
        coil.mode = c.workMode;
        // The variable number is built from the motor: 324 for motor 3 and 724 for motor 7. Motor
        // 3 is still held in the second round, so the single Z2 text shows that work mode 1 waits
        // for motor 7 alone.
        sim->setIVariable(c.motor * 100 + 24, 0);
        std::atomic<bool> stop{false};
        VarnokTest::MessageCapture log;
        BoxLog boxes;
        EXPECT_FALSE(cutter.moveFocus(stop, 5.0, 0.0));
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(c.text)});
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.text)));
    }
}

// All three waits return true without a box once their axes have arrived. When one is held, the
// box and the log name that axis and the wait returns false.
TEST_F(CutterSteps, AxisWaitsNameTheAxesThatDidNotArrive)
{
    fastMotors();
    {
        std::atomic<bool> stop{false};
        BoxLog boxes;
        EXPECT_TRUE(cutter.waitXYZInPlace(stop));
        EXPECT_TRUE(cutter.waitXYInPlace(stop));
        EXPECT_TRUE(cutter.waitXY2InPlace(stop));
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
    holdMotor(2);
    {
        std::atomic<bool> stop{false};
        VarnokTest::MessageCapture log;
        BoxLog boxes;
        // Cleared here so that the M205 count belongs to this wait. The limit is reached after 400
        // sleeps of 50 ms, and the poll ahead of the first sleep makes 401.
        sim->clearLog();
        EXPECT_FALSE(cutter.waitXYZInPlace(stop));
        const QString text = QStringLiteral("Y轴同步到位超时报警，即将退出加工");
        EXPECT_EQ(boxes.texts(), QStringList{text});
        EXPECT_TRUE(log.contains(text));
        // 20 s of 50 ms polls.
        EXPECT_EQ(count("M205"), 401);
    }
    {
        // Y is still held, so the wait cannot succeed and the stop flag ends it. The result is
        // false here, where moveFocus returns true on a stop, but there is no box either.
        std::atomic<bool> stop{true};
        BoxLog boxes;
        EXPECT_FALSE(cutter.waitXYInPlace(stop));
        EXPECT_TRUE(boxes.boxes.isEmpty());
    }
}

// Motor 3 is held throughout. Either setting alone takes Z out of the wait and lets it pass; with
// both back to normal the same held axis makes it fail.
TEST_F(CutterSteps, ZCountsAsInPositionWithoutIt)
{
    holdMotor(3);
    std::atomic<bool> stop{false};
    CGlobalParameter::instance()->setNoUseAxisZ(true);
    EXPECT_TRUE(cutter.waitXYZInPlace(stop));
    CGlobalParameter::instance()->setNoUseAxisZ(false);
    hw->setHaveAxisZ(false);
    EXPECT_TRUE(cutter.waitXYZInPlace(stop));
    hw->setHaveAxisZ(true);
    BoxLog boxes;
    EXPECT_FALSE(cutter.waitXYZInPlace(stop));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Z轴同步到位超时报警，即将退出加工")});
}

// Each missing axis gets a box of its own, X before Y2, although motor 4 was held first. The order
// therefore comes from the wait and not from the set-up.
TEST_F(CutterSteps, SecondYDriveWaitNamesY2)
{
    holdMotor(4);
    holdMotor(1);
    std::atomic<bool> stop{false};
    BoxLog boxes;
    EXPECT_FALSE(cutter.waitXY2InPlace(stop));
    EXPECT_EQ(boxes.texts(),
              (QStringList{QStringLiteral("X轴同步到位超时退出"), QStringLiteral("Y2轴同步到位超时退出")}));
}

// The wait has no time limit: after every 36 reads without the input it tells the operator and
// starts counting again. It ends with true when the input comes on and with false on a stop.
TEST_F(CutterSteps, OpticalPathWaitAsksEvery36PollsUntilTheInputOrStop)
{
    // Galvo path (function 29, port 5): stopped at the second box.
    {
        std::atomic<bool> stop{false};
        QList<int> readsAtBox;
        VarnokTest::MessageCapture log;
        BoxLog boxes([&](int n) {
            // Taken while the box is open, so it records how many reads led up to it: 36 for the
            // first and 72 for the second.
            readsAtBox << sim->requests().count("M69");
            if (n == 2)
                stop = true;
        });
        sim->clearLog();
        EXPECT_FALSE(cutter.waitOpticalPathInPlace(stop, 5));
        const QString text = QStringLiteral("检测到振镜光路切换没有到位，将暂停加工，请处理");
        EXPECT_EQ(boxes.texts(), (QStringList{text, text}));
        EXPECT_EQ(boxes.boxes.value(0).icon, QMessageBox::Information);
        EXPECT_EQ(readsAtBox, (QList<int>{36, 72}));
        EXPECT_EQ(log.count(text), 2);
    }
    // Cut-head path (function 30, port 6): the input comes on at the first box.
    {
        std::atomic<bool> stop{false};
        // Switches on bit 6, the input for port 6, while the box is open. The 36 reads before it
        // and the one that finds the input make the 37 expected below.
        BoxLog boxes([&](int) { sim->setGpIn(1, 1 << 6); });
        sim->clearLog();
        EXPECT_TRUE(cutter.waitOpticalPathInPlace(stop, 6));
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("检测到切割头光路切换没有到位，将暂停加工，请处理")});
        EXPECT_EQ(count("M69"), 37);
    }
    // Already there: no box.
    std::atomic<bool> stop{false};
    // The input from the block above is still on, so the first read can succeed.
    BoxLog boxes;
    EXPECT_TRUE(cutter.waitOpticalPathInPlace(stop, 6));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// Each station adds an offset pair of its own to the base zero: the first pair for platform 1, the
// second for its station 2, the third for platform 2 and the fourth for station 2 there. Platform
// 2 gives 30 - 3 = 27 and 40 + 4 = 44. Three cells or machine mode 2 under auto processing leave
// both zero and range alone.
TEST_F(CutterSteps, RunZeroOffsetIsRestoredExactly)
{
    CUserParaConfig *user = CUserParaConfig::instance();
    TwoPlatformStandIn &dual = TwoPlatformStandIn::plugged();
    PlatformSettingParameter *plat = PlatformSettingParameter::instance();
    KDeviceConfig *config = KDeviceConfig::instance();
    plat->setCutRangeLeft(100.0);
    plat->setCutRangeLeft2(200.0);
    user->setOffsetX(1.5);
    user->setOffsetY(-2.0);
    user->setOffsetX2(0.25);
    user->setOffsetY2(0.5);
    user->setOffsetX3(-3.0);
    user->setOffsetY3(4.0);
    user->setOffsetX4(7.0);
    user->setOffsetY4(8.0);
    // The two platforms start from different zeros, so a write based on the wrong one shows in the
    // expected numbers.
    card.SetZero(10.0, 20.0);
    card.SetZero2(30.0, 40.0);

    struct Case
    {
        const char *name;
        bool autoProcess;
        int mode;
        int numberX;
        int station;
        int platform;
        QList<QByteArray> applied; // the zero writes of the start
        QList<QByteArray> restored;
        bool range;
    };
    const Case cases[] = {
        {"platform 1", false, 0, 1, 0, 1, {"P110=11.5000", "P210=18.0000"}, {"P110=10.0000", "P210=20.0000"}, true},
        {"platform 2", false, 0, 1, 0, 2, {"P120=27.0000", "P220=44.0000"}, {"P120=30.0000", "P220=40.0000"}, true},
        {"station 2 of two cells", true, 1, 2, 1, 1, {"P110=10.2500", "P210=20.5000"}, {"P110=10.0000", "P210=20.0000"},
         true},
        {"station 1 of two cells", true, 1, 2, 0, 1, {"P110=11.5000", "P210=18.0000"}, {"P110=10.0000", "P210=20.0000"},
         true},
        {"station 2 on platform 2", true, 1, 1, 1, 2, {"P120=37.0000", "P220=48.0000"}, {"P120=30.0000", "P220=40.0000"},
         true},
        {"three cells", true, 1, 3, 1, 1, {}, {}, false},
        {"other machine mode", true, 2, 1, 0, 1, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->setUseAutoProcess(c.autoProcess);
        hw->setAxisCtrlMode(c.mode);
        dual.cellsX = c.numberX;
        dual.cellsY = 1;
        dual.position = c.station;
        cutter.switchPlatform(c.platform);
        for (auto set : {&CUserParaConfig::setUseOffset, &CUserParaConfig::setUseOffset2,
                         &CUserParaConfig::setUseOffset3, &CUserParaConfig::setUseOffset4})
            (user->*set)(true);
        // A marker that none of the cases computes; if it is still there after the call, the cut
        // range was not updated.
        config->setCutRangeLeft(-1.0);
        sim->clearLog();

        // The start call fills this pair and the restore call takes it back, so the caller must
        // keep it for the whole run. The -99 values would show up in the restored writes if they
        // were used unfilled.
        double zx = -99.0, zy = -99.0;
        cutter.applyRunZeroOffset(zx, zy);
        QList<QByteArray> writes;
        for (const QByteArray &r : requests())
            if (r.startsWith("P1") || r.startsWith("P2"))
                writes << r;
        EXPECT_EQ(writes, c.applied);
        if (c.range)
            EXPECT_NE(config->cutRangeLeft(), -1.0);
        else
            EXPECT_EQ(config->cutRangeLeft(), -1.0) << "no range update";

        // Switched off during the run: the zero still comes back.
        for (auto set : {&CUserParaConfig::setUseOffset, &CUserParaConfig::setUseOffset2,
                         &CUserParaConfig::setUseOffset3, &CUserParaConfig::setUseOffset4})
            (user->*set)(false);
        // Inverted as well, so the restore has to go by what the start did. With auto processing
        // off, the three-cell case looks like a plain platform 1 run, yet nothing may be written
        // because nothing was applied.
        user->setUseAutoProcess(!c.autoProcess);
        config->setCutRangeLeft(-1.0);
        sim->clearLog();
        cutter.restoreRunZero(zx, zy);
        user->setUseAutoProcess(c.autoProcess);
        writes.clear();
        for (const QByteArray &r : requests())
            if (r.startsWith("P1") || r.startsWith("P2"))
                writes << r;
        EXPECT_EQ(writes, c.restored);
        EXPECT_EQ(config->cutRangeLeft() != -1.0, c.range);
        double x = 0, y = 0;
        // Both zeros are read back in every case, which also catches a restore that changes the
        // other platform's zero.
        card.GetZero(&x, &y);
        EXPECT_EQ(QPointF(x, y), QPointF(10.0, 20.0));
        card.GetZero2(&x, &y);
        EXPECT_EQ(QPointF(x, y), QPointF(30.0, 40.0));
    }

    // Without the switch: the zero stays, the range is still recomputed.
    user->setUseAutoProcess(false);
    cutter.switchPlatform(1);
    config->setCutRangeLeft(-1.0);
    sim->clearLog();
    double zx = -99.0, zy = -99.0;
    cutter.applyRunZeroOffset(zx, zy);
    cutter.restoreRunZero(zx, zy);
    EXPECT_EQ(countPrefix("P1") + countPrefix("P2"), 0);
    // The left cut range of 100.0 less the X zero of 10.0 gives 90.0.
    EXPECT_EQ(config->cutRangeLeft(), 90.0);
}
