// The motion-control manager's start-up, status poll, speed switch, version
// query, limit check and shutdown against the card simulator.

#include "CardFixture.h"
#include "VarnokTest.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/MotorSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "motion/CardNumbers.h"
#include "motion/KMotionManager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <memory>

namespace {

// A first request that is absent gives an empty list, so the caller's comparison fails instead of
// matching some unrelated part of the log.
QList<QByteArray> from(const QList<QByteArray> &requests, const QByteArray &first)
{
    const int at = requests.indexOf(first);
    return at < 0 ? QList<QByteArray>() : requests.mid(at);
}


} // namespace

// Each test gets its own manager, with its card still closed. A test either runs the whole init()
// or calls openCard() and then drives pollCycle() by hand, which keeps the number of requests
// exact.
class MotionControl : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        manager = std::make_unique<CMotionControlManager>();
    }
    // The poll ends before the card is closed, and the manager is gone before the base fixture is
    // torn down. Both calls also run for tests that never started the poll or have already closed
    // the card.
    void TearDown() override
    {
        manager->stopPoll();
        manager->close();
        manager.reset();
        CardFixture::TearDown();
    }
    // The manager's card opened with the program's record, without the rest of init.
    void openCard(int mode)
    {
        // The mode has to be set before cardRecord(), which copies it into the record's nPlatMode.
        hw->setAxisCtrlMode(mode);
        HIMCCBase *c = manager->card();
        // A failed ASSERT leaves only this helper, not the test that called it. The && chain stops
        // at the first step that fails, so nothing is opened with a rejected record.
        ASSERT_TRUE(c->SetPara(CMotionControlManager::cardRecord()) && c->Config() && c->Open());
        manager->setCurPlatNo(1);
        // Drops the requests made while connecting, so that tests count only what they cause
        // themselves.
        sim->clearLog();
    }
    // Stands motor n on the upper end of a travel range.
    void onLimit(int motor)
    {
        // The position equals the end of the range and does not pass it: standing exactly on the
        // end is what the tests expect to be reported as a limit.
        sim->setMotorTravel(motor, -1000.0, 1000.0);
        sim->setMotorPosition(motor, 1000.0);
    }

    CHardwareConfig *hw = CHardwareConfig::instance();
    MotorSettingParameter *motor = MotorSettingParameter::instance();
    std::unique_ptr<CMotionControlManager> manager;
};

TEST_F(MotionControl, InitSetsTheCardUp)
{
    // Motors 1, 3 and 4 all hold 6, but the replies for 3 and 4 are replaced by "6" and "6.0000 ".
    // The expected sequence has a J/ after I102 only, so the exact text of the reply decides, not
    // its numeric value.
    sim->setIVariable(102, 6);
    sim->setIVariable(302, 6);
    sim->setIVariable(402, 6);
    sim->addFault(CardSimFault::answer("I302", "6", -1));
    sim->addFault(CardSimFault::answer("I402", "6.0000 ", -1));
    // The pause before the speeds, measured by the simulator's handlers.
    QElapsedTimer lastQuery;
    // Stays at -1 if the first speed command never arrives, which fails the lower bound checked
    // below.
    qint64 pauseMs = -1;
    // I802 is the last mode query of the start-up, so the time from here to I124= is the pause
    // alone.
    sim->setHandler("I802", [&](CardSimEngine &, const QByteArray &, CardSimSession &) {
        lastQuery.start();
        return CardSimReply::text("0.0000");
    });
    sim->setPrefixHandler("I124=", [&](CardSimEngine &, const QByteArray &, CardSimSession &) {
        pauseMs = lastQuery.elapsed();
        return CardSimReply::text("OK");
    });
    KWait::setTimeScale(0.2);
    QSignalSpy platform(manager.get(), &CMotionControlManager::curPlatNoChanged);

    manager->init();
    EXPECT_TRUE(manager->isRunning());
    // The poll thread adds its own requests to the log, so it is stopped before the log and the
    // published values are read.
    ASSERT_TRUE(manager->stopPoll());

    // Starting at "close buffer" skips whatever the connection itself sent, and the cut at 20
    // leaves out the poll's requests that follow the last speed.
    const QList<QByteArray> sequence = from(requests(), "close buffer").mid(0, 20);
    EXPECT_EQ(sequence, (QList<QByteArray>{"close buffer", "a", "I21=1", "I102", "#1J/", "I202", "I302", "I402",
                                           "I502", "I602", "I702", "I802", "I124=100", "I224=100", "I324=10",
                                           "I424=100", "I524=100", "I624=100", "I724=10", "I824=100"}));
    // The nominal pause is 500 * 0.2 = 100 ms, so the bound leaves 10 ms of slack.
    EXPECT_GE(pauseMs, 90); // 500 ms at a time scale of 0.2
    EXPECT_EQ(manager->curPlatNo(), 1);
    EXPECT_EQ(platform.count(), 1);
    EXPECT_EQ(manager->strReturnHome(), QStringLiteral("   回    零"));
    EXPECT_EQ(sim->connectionCount(), 1);
}

// A machine type saved while the program runs reaches the card: platform 2's
// Y is motor 6 on one platform, motor 4 on two.
TEST_F(MotionControl, ASavedMachineTypeMapsThePlatformAxesAgain)
{
    hw->setAxisCtrlMode(0);
    KWait::setTimeScale(0.2);
    manager->init();
    ASSERT_TRUE(manager->stopPoll());
    HIMCCBase *card = manager->card();
    // Mode 1 comes first because init() ran with mode 0: each pass is then a real change, 0 to 1
    // and back to 0, with no new init() between them.
    for (const auto &[mode, expected] : {std::pair<int, QByteArray>{1, "#4j=1000"}, {0, "#6j=1000"}}) {
        SCOPED_TRACE(mode);
        hw->setAxisCtrlMode(mode);
        sim->clearLog();
        // A distance of 1.0 at a scale of 1000 becomes the 1000 in the command; only the motor
        // number differs between the modes.
        ASSERT_TRUE(card->MoveAxis(6, 1.0));
        QList<QByteArray> moves;
        for (const QByteArray &r : requests())
            if (r.contains("j="))
                moves << r;
        EXPECT_EQ(moves, QList<QByteArray>{expected});
    }
}

TEST_F(MotionControl, RecordComesFromTheSettings)
{
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.7"), 5123);
    hw->setAxisCtrlMode(3);
    motor->setMeasurePrecisionY(2000.5);
    motor->setMeasurePrecisionW2(-400.0);
    motor->setSoftPosLimitX(300);
    motor->setSoftNegLimitX(-5);
    motor->setSoftNegLimitW(-7);
    motor->setUseSoftPosLimitX(true);
    motor->setUseSoftNegLimitW(true);
    const TTestMccPara p = CMotionControlManager::cardRecord();
    EXPECT_EQ(p.nType, 2);
    EXPECT_EQ(p.nPlatMode, 3);
    EXPECT_EQ(p.nCardNo, 1);
    EXPECT_EQ(p.nLinkParam, 15);
    EXPECT_EQ(p.nReserved3, 1);
    EXPECT_EQ(p.nPort, 5123);
    EXPECT_EQ(p.address(), QStringLiteral("127.0.0.7"));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p.nMotorNo[i], i + 1);
    EXPECT_EQ(p.fAxisScale[0], 1000.0);
    EXPECT_EQ(p.fAxisScale[1], 2000.5);
    EXPECT_EQ(p.fAxisScale[7], -400.0);
    // The limits lie in pairs, positive then negative, for each axis: X takes 0 and 1, and W, the
    // fourth axis, has its negative limit at 2 * 3 + 1 = 7.
    EXPECT_EQ(p.nSoftLimit[0], 300);
    EXPECT_EQ(p.nSoftLimit[1], -5);
    EXPECT_EQ(p.nSoftLimit[7], -7);
    EXPECT_EQ(p.bSoftLimit[0], 1);
    // A limit's value and its switch are independent: X's negative limit is stored as -5 above,
    // yet stays off because only its positive one was enabled.
    EXPECT_EQ(p.bSoftLimit[1], 0);
    EXPECT_EQ(p.bSoftLimit[7], 1);
}

TEST_F(MotionControl, PollSignalsOnlyChanges)
{
    openCard(0);
    sim->setGpOut(1, 5);
    // The first cycle takes over the card's state and may signal changes, so the spies are created
    // only after it.
    manager->pollCycle();
    EXPECT_EQ(manager->outputState(), 5);
    EXPECT_EQ(manager->motorState(), (QList<int>{56, 56, 56, 56, 56, 56, 56, 56})); // loop closed, in position, enabled

    sim->clearLog();
    QSignalSpy x(manager.get(), &CMotionControlManager::currentXChanged);
    QSignalSpy position(manager.get(), &CMotionControlManager::notifyCutterPosition);
    QSignalSpy words(manager.get(), &CMotionControlManager::motorStateChanged);
    QSignalSpy output(manager.get(), &CMotionControlManager::outputStateChanged);
    for (int i = 0; i < 20; ++i)
        manager->pollCycle();
    EXPECT_EQ(x.count() + position.count() + words.count() + output.count(), 0);
    // Two words, four positions, eight status words, one Z2 read per cycle.
    EXPECT_EQ(requests().size(), 20 * 15);

    sim->setMotorPosition(1, 12500.0);
    manager->pollCycle();
    // 12500 counts at 1000 per unit give 12.5. The same value must also reach the KMotionManager
    // singleton.
    EXPECT_EQ(manager->currentX(), 12.5);
    EXPECT_EQ(KMotionManager::instance()->currentX(), 12.5);
    ASSERT_EQ(x.count(), 1);
    ASSERT_EQ(position.count(), 1);
    EXPECT_EQ(position.at(0).at(0).toPointF(), QPointF(12.5, 0.0));

    sim->setMotorStatusBits(3, 1 << 8, true);
    manager->pollCycle();
    manager->pollCycle();
    // Two cycles see the new bit but only the first differs from the stored words, hence one
    // signal. Bit 8 adds 256 to the 56 of motor 3, the third entry.
    EXPECT_EQ(words.count(), 1);
    EXPECT_EQ(manager->motorState().at(2), 56 | (1 << 8));
}

// In this mode Z and W come from motors 5 and 6 instead of 3 and 4. With no Z2 axis and no double
// head, Z2 shows motor 6's position too, so W and Z2 both read 8.0.
TEST_F(MotionControl, PollInPlatformModeTwo)
{
    hw->setHaveAxisZ2(false);
    hw->setUseDoubleHeadCut(false);
    openCard(2);
    sim->setMotorPosition(1, 1000.0);
    sim->setMotorPosition(2, 2000.0);
    sim->setMotorPosition(5, 7000.0);
    sim->setMotorPosition(6, 8000.0);
    manager->pollCycle();
    EXPECT_EQ(manager->currentX(), 1.0);
    EXPECT_EQ(manager->currentY(), 2.0);
    EXPECT_EQ(manager->currentZ(), 7.0);
    EXPECT_EQ(manager->currentW(), 8.0);
    EXPECT_EQ(manager->currentZ2(), 8.0);

    sim->clearLog();
    manager->setCurPlatNo(2);
    manager->pollCycle();
    // X and Y fall back to 0 rather than keeping platform 1's 1.0 and 2.0, while Z still follows
    // motor 5.
    EXPECT_EQ(manager->currentX(), 0.0);
    EXPECT_EQ(manager->currentY(), 0.0);
    EXPECT_EQ(manager->currentZ(), 7.0);
    EXPECT_EQ(requests().size(), 14); // platform 2 has no XY in this mode
}

TEST_F(MotionControl, PollThreadRunsAndStops)
{
    openCard(0);
    QSignalSpy x(manager.get(), &CMotionControlManager::currentXChanged);
    KWait::setTimeScale(0.1);
    manager->start();
    sim->setMotorPosition(1, 3000.0);
    // wait() notices only signals that arrive after it begins. The poll thread may have reported
    // the move already, and the count covers that case.
    EXPECT_TRUE(x.wait(kHangBoundMs) || x.count() > 0);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(manager->stopPoll());
    EXPECT_LT(t.elapsed(), 3000); // at most the cycle in progress
    EXPECT_FALSE(manager->isRunning());
    EXPECT_EQ(manager->currentX(), 3.0);
}

TEST_F(MotionControl, CheckAxisLimitByMode)
{
    struct Case
    {
        int mode;
        bool haveZ, haveZ2, doubleHead;
        QList<int> limits;
        int code; // 0: none
    };
    // The lowest examined motor on a limit wins: {1, 2} gives 1. Motor 3 counts only with a Z
    // axis, and not at all in mode 2, where motors 5 and 6 take its place under the same setting.
    // Motor 4 counts in mode 1. Motor 7 needs the double head in modes 0 and 5, but the Z2 axis in
    // mode 1. A motor outside the mode's set is ignored even on its limit: {4, 7} in mode 5 gives
    // 7.
    const Case cases[] = {
        {0, true, false, false, {}, 0},
        {0, true, false, false, {2}, 2},
        {0, true, false, false, {1, 2}, 1},
        {0, false, false, false, {3}, 0},
        {0, true, false, false, {3}, 3},
        {0, true, false, false, {7}, 0},
        {0, true, false, true, {7}, 7},
        {5, true, false, true, {4, 7}, 7},
        {1, true, true, false, {4, 7}, 4},
        {1, true, false, false, {7}, 0},
        {1, true, true, false, {7}, 7},
        {1, false, true, false, {3, 7}, 7},
        {2, false, false, false, {5, 6}, 0},
        {2, true, false, false, {6}, 6},
        {2, true, false, false, {5, 6}, 5},
        {2, true, false, false, {3, 4}, 0},
        {3, true, false, false, {4, 5, 6, 7}, 0},
        {3, true, false, false, {3}, 3},
        {4, true, false, false, {8, 2}, 2},
    };
    // One open card serves all cases, since checkAxisLimit() goes by the settings as they are at
    // the call.
    openCard(0);
    for (const Case &c : cases) {
        hw->setAxisCtrlMode(c.mode);
        hw->setHaveAxisZ(c.haveZ);
        hw->setHaveAxisZ2(c.haveZ2);
        hw->setUseDoubleHeadCut(c.doubleHead);
        // Clears the ranges left by the previous case, whose motors would otherwise still stand on
        // their limits.
        for (int m = 1; m <= 8; ++m) {
            sim->clearMotorTravel(m);
            sim->setMotorPosition(m, 0.0);
        }
        for (int m : c.limits)
            onLimit(m);
        // No case expects -9, so finding it afterwards shows that the code is left untouched when
        // no limit is found.
        int code = -9;
        EXPECT_EQ(manager->checkAxisLimit(code), c.code != 0) << "mode " << c.mode << " limits " << c.limits.size();
        EXPECT_EQ(code, c.code != 0 ? c.code : -9) << "mode " << c.mode;
    }
    // The lower end counts as well.
    hw->setAxisCtrlMode(0);
    sim->setMotorTravel(1, -1000.0, 1000.0);
    sim->setMotorPosition(1, -1000.0);
    int code = 0;
    EXPECT_TRUE(manager->checkAxisLimit(code));
    EXPECT_EQ(code, 1);
}

TEST_F(MotionControl, ApplyMotorParaByKind)
{
    openCard(0);
    // The order is that of the motors: entry i belongs to motor i + 1, so X2 is motor 5.
    const char *const axes[] = {"X", "Y", "Z", "W", "X2", "Y2", "Z2", "W2"};
    for (int i = 0; i < 8; ++i) {
        // The three kinds get separate value ranges, so a mix-up of kind or axis shows in the
        // text. For X2 they are "14", "24.5" and "-34", and kind 2 must send I524=24.5 exactly as
        // stored.
        motor->setProperty((QByteArray("motorLimitSpeed") + axes[i]).constData(), QString::number(10 + i));
        motor->setProperty((QByteArray("motorSpeed") + axes[i]).constData(), QString::number(20 + i) + ".5");
        motor->setProperty((QByteArray("motorManualSpeed") + axes[i]).constData(), QString::number(-30 - i));
    }
    for (int kind = 1; kind <= 3; ++kind) {
        sim->clearLog();
        manager->applyMotorPara(kind);
        QList<QByteArray> expected;
        for (int i = 0; i < 8; ++i) {
            const QByteArray value = kind == 1 ? QByteArray::number(10 + i)
                                   : kind == 2 ? QByteArray::number(20 + i) + ".5"
                                               : QByteArray::number(-30 - i);
            expected << "I" + QByteArray::number(i + 1) + "24=" + value;
        }
        EXPECT_EQ(requests(), expected) << "kind " << kind;
    }
    sim->clearLog();
    manager->applyMotorPara(0);
    manager->applyMotorPara(4);
    EXPECT_TRUE(requests().isEmpty());

    // A stored text that is no plain number never reaches the card.
    motor->setMotorManualSpeedY(QStringLiteral("100 #1j+"));
    VarnokTest::MessageCapture log;
    manager->applyMotorPara(3);
    const QList<QByteArray> sent = requests();
    // Only Y's command is dropped; the other seven axes still get their speeds.
    EXPECT_EQ(sent.size(), 7);
    for (const QByteArray &r : sent)
        EXPECT_FALSE(r.startsWith("I224") || r.contains("#1j")) << r.constData();
    EXPECT_TRUE(log.contains(QStringLiteral("电机速度参数无效：motorManualSpeedY")));
}

TEST(DecimalText, PlainNumbersOnly)
{
    // Accepted is one optional sign, then digits with at most one point before, between or after
    // them, and at least one digit. Exponents, hex, commas and surrounding spaces are refused,
    // though number parsers often take some of them.
    const struct
    {
        const char *text;
        bool ok;
    } cases[] = {{"100", true}, {"12.5", true},  {"-2", true},    {"+3", true},   {".5", true},
                 {"5.", true},  {"", false},     {"-", false},    {".", false},   {"1e3", false},
                 {"1.2.3", false}, {"5 ", false}, {" 5", false},  {"abc", false}, {"100 #1j+", false},
                 {"0x10", false}, {"1,5", false}, {"--1", false}};
    for (const auto &c : cases)
        EXPECT_EQ(isDecimalText(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST_F(MotionControl, CardVersion)
{
    openCard(0);
    EXPECT_EQ(manager->getCardVersion(), 20231115);
    EXPECT_EQ(manager->getCardVersion(), 20231115);
    // The second call is answered from the stored version without asking the card.
    EXPECT_EQ(requests().count("ver"), 1);

    // Without "MCC:" the version settles at 0.
    CMotionControlManager other;
    // A new manager on the same card starts with no stored version, so it has to ask for itself.
    other.setCard(manager->card());
    sim->setVersionText("VSIM 2.0");
    EXPECT_EQ(other.getCardVersion(), 0);
    sim->setVersionText("VSIM MCC:20231115");
    // The 0 was stored because the card did answer, so the better text set since then is not read.
    EXPECT_EQ(other.getCardVersion(), 0);

    // A failed exchange is asked again next time.
    CMotionControlManager third;
    third.setCard(manager->card());
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "ver";
    sim->addFault(drop);
    // A 0 is returned here as well, but it is not stored, and the next call asks again. A caller
    // cannot tell the two kinds of 0 apart.
    EXPECT_EQ(third.getCardVersion(), 0);
    EXPECT_EQ(third.getCardVersion(), 20231115);
}

TEST_F(MotionControl, CloseKillsMotorsAndDisconnects)
{
    openCard(0);
    ASSERT_TRUE(manager->card()->OpenBuffer());
    sim->clearLog();
    manager->close();
    ASSERT_TRUE(waitDisconnected());
    // The order matters: the motors are killed first, and the buffer is closed last.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1k", "#2k", "#3k", "#4k", "#5k", "#6k", "#7k", "#8k", "save",
                                             "close buffer"}));
    // The poll goes on quietly afterwards.
    manager->pollCycle();
    // With the card closed, X reads -1 and the outputs 0, and the log stays at the ten requests of
    // close().
    EXPECT_EQ(manager->currentX(), -1.0);
    EXPECT_EQ(manager->outputState(), 0);
    EXPECT_TRUE(requests().size() == 10);
}

TEST_F(MotionControl, FinishedHomingShowsItsBox)
{
    VarnokTest::ScriptedDialogs dialogs;
    manager->onFinishReturnHome();
    // Stops the test here if no box came up, since last() must not be called on an empty list.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("回零完成"));
}

// A program that starts the manager, closes it and returns: the poll must be
// ended before the statics it uses are destroyed.
TEST(MotionControlExit, ProgramEndsCleanly)
{
    // Has to be set before the start, because the child process inherits this environment.
    qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
    QProcess probe;
    // Keeps error output apart from the standard output, which is compared to the byte below.
    probe.setProcessChannelMode(QProcess::SeparateChannels);
    probe.start(QStringLiteral(MOTION_EXIT_PROBE_PATH), QStringList());
    ASSERT_TRUE(probe.waitForFinished(kHangBoundMs));
    const QByteArray out = probe.readAllStandardOutput();
    // A crash while statics are destroyed can come after all the output is written, so the exit
    // status is checked as well as the text.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << probe.readAllStandardError().constData();
    EXPECT_EQ(probe.exitCode(), 0) << out.constData() << probe.readAllStandardError().constData();
    EXPECT_EQ(out, QByteArray("#1k #2k #3k #4k #5k #6k #7k #8k save close buffer\nconnections 0\nx -1\n"));
}
