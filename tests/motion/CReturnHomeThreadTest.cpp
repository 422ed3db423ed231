// Homing of the machine's axes against the card simulator's motor model.

#include "HomingFixture.h"

#include "machineparams/CGlobalParameter.h"
#include "machineparams/LaserSettingParameter.h"
#include "machineparams/MotorSettingParameter.h"
#include "machineparams/PlatformSettingParameter.h"
#include "motion/HIMCCBase.h"
#include "motion/HIScanner.h"
#include "motion/ScannerLifecycle.h"

#include <QPointF>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QThread>

namespace {

// The button's caption while no homing runs. It is compared in full, so the padding spaces count.
const QString idle = QStringLiteral("   回    零");

// One speed per motor, in the order 1 to 8. Both lists are compared as a block with the start or
// end of the traffic, so a changed order fails as well as a changed value.
const QList<QByteArray> limitSpeeds{"I124=50", "I224=50", "I324=20", "I424=50",
                                    "I524=50", "I624=50", "I724=20", "I824=50"};
const QList<QByteArray> manualSpeeds{"I124=100", "I224=100", "I324=10", "I424=100",
                                     "I524=100", "I624=100", "I724=10", "I824=100"};

bool isPollRequest(const QByteArray &r)
{
    // The pattern is anchored at both ends: "M39" is a poll, but the write "M39=8" and the jog
    // "#1j-" are not.
    static const QRegularExpression poll(QStringLiteral("^(M39|M69|#\\d+(MS|P|p))$"));
    return poll.match(QString::fromLatin1(r)).hasMatch();
}

// Status reads fall between the homing commands at points that depend on timing. With them
// removed, the order and the neighbours of the remaining requests can be compared exactly.
QList<QByteArray> withoutPoll(const QList<QByteArray> &requests)
{
    QList<QByteArray> out;
    for (const QByteArray &r : requests)
        if (!isPollRequest(r))
            out << r;
    return out;
}

// The motors whose request with this suffix was sent ("j-", "hm").
QList<int> motorsSent(const QList<QByteArray> &requests, const QByteArray &suffix)
{
    QList<int> motors;
    // The result is in motor order whatever the order of sending, so tests that care about the
    // sequence compare indexOf instead.
    for (int n = 1; n <= 8; ++n)
        if (requests.contains("#" + QByteArray::number(n) + suffix))
            motors << n;
    return motors;
}

} // namespace

// Fixture for homing the whole machine through the manager. It starts from the plainest machine,
// without Z, camera axis, second head, galvo centring or pull-out, and each test switches on what
// it needs before startManager. The speeds for the limit run go out first, then the axes jog to
// their limits and search for home, and the manual speeds close the run.
class ReturnHome : public HomingFixture
{
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        sim->setTimeScale(0.05);
        LaserSettingParameter::instance()->setLaserType(1); // no galvo centring unless a test asks
        CGlobalParameter::instance()->setAutoPullout(false);
        hw->setHaveAxisZ(false);
        hw->setHaveAxisZ2(false);
        hw->setUseDoubleHeadCut(false);
        hw->setHaveCCDAxis(false);
        // An axis without a travel range would never reach its flag, so all eight motors get one,
        // whichever of them a test homes.
        for (int motor = 1; motor <= 8; ++motor)
            giveTravel(motor);
    }
    void TearDown() override
    {
        // Ends a run that a failed test may have left, and waits for it before the base fixture is
        // taken down.
        manager->stopReturnHome();
        EXPECT_TRUE(waitFor([this] { return !manager->isReturningHome(); }));
        HomingFixture::TearDown();
    }

    // Starts homing and waits until the run has ended.
    void home()
    {
        // The false argument skips the question to the operator. A failed ASSERT returns from this
        // helper only, so the calling test goes on with its own checks.
        ASSERT_TRUE(manager->returnHome(false));
        ASSERT_TRUE(waitFor([this] { return !manager->isReturningHome(); }));
        QCoreApplication::processEvents();
    }

    VarnokTest::ScriptedDialogs boxes;
};

TEST_F(ReturnHome, ModeZeroWithoutZHomesXAndY)
{
    startManager(0);
    VarnokTest::MessageCapture log;
    QThread *boxThread = nullptr;
    QString boxText;
    // Replaces the scripted boxes to record the thread and the time-out of the box. The previous
    // handler is kept and put back at the end, since this one refers to locals of the test.
    const KInteraction::MessageHandler scripted = KInteraction::setMessageHandler([&](const KInteraction::MessageRequest &r) {
        boxThread = QThread::currentThread();
        boxText = r.text;
        EXPECT_EQ(r.timeoutMs, 1200);
        return QMessageBox::Ok;
    });
    QSignalSpy finished(manager, &CMotionControlManager::finishReturnHome);
    QSignalSpy label(manager, &CMotionControlManager::strReturnHomeChanged);

    home();

    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(boxText, QStringLiteral("回零完成"));
    // The box must appear on the application's main thread, wherever the homing itself runs.
    EXPECT_EQ(boxThread, QCoreApplication::instance()->thread());
    EXPECT_EQ(manager->strReturnHome(), idle);
    EXPECT_GE(label.count(), 2); // "   停    止" and back

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_EQ(sent.mid(0, 8), limitSpeeds);
    EXPECT_EQ(sent.mid(sent.size() - 8), manualSpeeds);
    EXPECT_EQ(motorsSent(sent, "j-"), (QList<int>{1, 2}));
    EXPECT_EQ(motorsSent(sent, "hm"), (QList<int>{1, 2}));
    // The axis goes to its limit first and searches for home from there.
    EXPECT_LT(sent.indexOf("#1j-"), sent.indexOf("#1hm"));
    EXPECT_TRUE(log.contains(QStringLiteral("回零")));
    EXPECT_EQ(log.count(QStringLiteral("1轴回零完成")), 1);
    EXPECT_EQ(log.count(QStringLiteral("2轴回零完成")), 1);
    EXPECT_EQ(log.count(QStringLiteral("3轴回零完成")), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("回零完成")));
    EXPECT_EQ(sim->motorHomeBits(1) & 1, 1);
    KInteraction::setMessageHandler(scripted);
}

TEST_F(ReturnHome, DeclinedQuestionStartsNothing)
{
    startManager(0);
    boxes.answerNextMessage(QMessageBox::No);
    EXPECT_FALSE(manager->returnHome(true));
    // Leaves time for a run started by mistake to send something.
    QThread::msleep(50);
    EXPECT_FALSE(manager->isReturningHome());
    EXPECT_TRUE(withoutPoll(requests()).isEmpty());
    ASSERT_EQ(boxes.messages().size(), 1);
    EXPECT_EQ(boxes.messages().at(0).text, QStringLiteral("是否开始回零？"));
    ASSERT_EQ(boxes.messages().at(0).textButtons.size(), 2);
    EXPECT_EQ(boxes.messages().at(0).textButtons.at(0).text, QStringLiteral("是"));
    EXPECT_EQ(boxes.messages().at(0).textButtons.at(1).text, QStringLiteral("否"));
}

struct AxisSetCase;
// googletest finds this function through the argument's type and prints the case name instead of
// the bytes of the struct.
void PrintTo(const AxisSetCase &c, std::ostream *os);

struct AxisSetCase
{
    const char *name;
    int mode;
    bool ccd, z, z2, doubleHead;
    QList<int> preHomed; // jogged before the others
    QList<int> homed;
};

void PrintTo(const AxisSetCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReturnHomeAxes : public ReturnHome, public ::testing::WithParamInterface<AxisSetCase>
{
};

TEST_P(ReturnHomeAxes, HomesTheAxesOfTheMachine)
{
    const AxisSetCase &c = GetParam();
    hw->setHaveCCDAxis(c.ccd);
    hw->setHaveAxisZ(c.z);
    hw->setHaveAxisZ2(c.z2);
    hw->setUseDoubleHeadCut(c.doubleHead);
    startManager(c.mode);

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_EQ(motorsSent(sent, "hm"), c.homed);
    // The pre-homed axes are jogged before the first axis of the main phase.
    const int firstMain = sent.indexOf("#1j-");
    // In each row the pre-homed axes are also in the homed list, so one that was left out
    // altogether has already failed the check above.
    for (int axis : c.preHomed)
        EXPECT_LT(sent.indexOf("#" + QByteArray::number(axis) + "j-"), firstMain) << axis;
    EXPECT_EQ(manager->strReturnHome(), idle);
}

// Motors 1 and 2 are homed in each row. Mode 1 adds 4, and 8 if there is a camera axis, mode 2
// adds 5 and 6, and Z adds 3. The double head adds 7 even though the second Z is switched off.
INSTANTIATE_TEST_SUITE_P(
    Table, ReturnHomeAxes,
    ::testing::Values(AxisSetCase{"ModeOneWithCamera", 1, true, true, false, false, {3}, {1, 2, 3, 4, 8}},
                      AxisSetCase{"ModeOneWithoutCamera", 1, false, true, false, false, {3}, {1, 2, 3, 4}},
                      AxisSetCase{"ModeTwo", 2, false, false, false, false, {5, 6}, {1, 2, 5, 6}},
                      AxisSetCase{"DoubleHead", 0, false, true, false, true, {3, 7}, {1, 2, 3, 7}}),
    [](const ::testing::TestParamInfo<AxisSetCase> &info) { return std::string(info.param.name); });

TEST_F(ReturnHome, AxisThatNeverReachesItsFlagTimesOut)
{
    hw->setReturnHomeTimeOut(1);
    startManager(0);
    // The -1 keeps motor 2's limit flag from ever coming, while motor 1 homes normally.
    sim->setLimitFlagDelay(2, -1);

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    const int stops = sent.indexOf("#1j/");
    ASSERT_GE(stops, 0);
    // The time-out stops motors 1, 2 and 3 in a row, including 3, which this machine does not
    // home.
    EXPECT_EQ(sent.mid(stops, 3), (QList<QByteArray>{"#1j/", "#2j/", "#3j/"}));
    EXPECT_EQ(sent.mid(sent.size() - 8), manualSpeeds);
    EXPECT_FALSE(sent.contains("#2hm"));
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("回零超时退出！"));
    EXPECT_EQ(manager->strReturnHome(), idle);
}

TEST_F(ReturnHome, SilentCardEndsThePrePhaseByTimeOut)
{
    // Shortens the wait for each missing reply, so the silent requests do not stretch the run far
    // past its time-out. It is set before the manager starts.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "30");
    hw->setHaveAxisZ(true);
    hw->setReturnHomeTimeOut(1);
    startManager(0);
    for (int n = 1; n <= 8; ++n) {
        CardSimFault f;
        f.kind = CardSimFault::Silence;
        // Only the status request of each motor goes unanswered. The jog of motor 3 is still sent,
        // but the run cannot learn that it has arrived.
        f.match = "#" + QByteArray::number(n) + "MS";
        f.times = -1;
        sim->addFault(f);
    }

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_TRUE(sent.contains("#3j-"));
    EXPECT_FALSE(sent.contains("#1j-")); // the main phase never began
    EXPECT_TRUE(sent.contains("#1j/"));
    EXPECT_EQ(sent.mid(sent.size() - 8), manualSpeeds);
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("回零超时退出！"));
    EXPECT_EQ(manager->strReturnHome(), idle);
}

TEST_F(ReturnHome, StopDuringThePrePhaseSendsNothingMore)
{
    hw->setHaveAxisZ(true);
    startManager(0);
    // Holds the run in the pre-phase: motor 3 jogs but its flag does not come.
    sim->setLimitFlagDelay(3, -1);
    ASSERT_TRUE(manager->returnHome(false));
    ASSERT_TRUE(waitFor([this] { return requests().contains("#3j-"); }));

    // The call returns false although the stop takes effect, so its result does not tell whether
    // the run has ended; isReturningHome does.
    EXPECT_FALSE(manager->stopReturnHome());
    ASSERT_TRUE(waitFor([this] { return !manager->isReturningHome(); }));
    QThread::msleep(100);

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_EQ(sent.mid(0, 8), limitSpeeds);
    ASSERT_TRUE(sent.contains("a"));
    EXPECT_EQ(sent.last(), QByteArray("a")); // no stop, no speeds after it
    EXPECT_FALSE(sent.contains("#1j-"));
    EXPECT_EQ(manager->strReturnHome(), idle);
}

TEST_F(ReturnHome, GantryWaitsForTheMasterInPosition)
{
    MotorSettingParameter::instance()->setDragonDoorDoubleDriver(true);
    // I217 names the slave of motor 2. With 6 there, the slave's commands go to I619 and #6.
    sim->setIVariable(217, 6);
    startManager(0);
    CardSimFault held;
    held.kind = CardSimFault::Reply;
    held.match = "M205";
    held.reply = "0";
    // Four reads of M205 answer "0", so the fifth is the first that can report the master in
    // position.
    held.times = 4;
    sim->addFault(held);

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    const int first = sent.indexOf("I619=0");
    ASSERT_GE(first, 0);
    EXPECT_EQ(sent.mid(first, 5), (QList<QByteArray>{"I619=0", "#2J/", "#6J/", "#2HMZ", "#6HMZ"}));
    EXPECT_GE(sent.count("M205"), 5);
    const int lastInPlace = sent.lastIndexOf("M205");
    // The first five requests already hold one "#6HMZ", so the search starts after them. The
    // second one must follow the last read of M205 directly, which shows that the slave waited for
    // the master.
    EXPECT_EQ(sent.indexOf("#6HMZ", first + 5), lastInPlace + 1);
}

TEST_F(ReturnHome, GantryWithoutSlaveSendsNoSlaveCommand)
{
    MotorSettingParameter::instance()->setDragonDoorDoubleDriver(true);
    startManager(0);

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_TRUE(sent.contains("I217"));
    EXPECT_TRUE(sent.contains("M205"));
    // The comparison is case-sensitive, so the ordinary stop "#1j/" passes while "#2J/" would not.
    // The in-position read still takes place without a slave.
    for (const QByteArray &r : sent)
        EXPECT_FALSE(r.endsWith("HMZ") || r.contains("19=0") || r.endsWith("J/")) << r.constData();
}

TEST_F(ReturnHome, FinishCentresTheGalvoAndPullsOut)
{
    // Laser type 0 brings in the galvo centring that the fixture keeps out with type 1.
    LaserSettingParameter::instance()->setLaserType(0);
    CGlobalParameter::instance()->setAutoPullout(true);
    PlatformSettingParameter::instance()->setFetchPosAbsX(10.0);
    PlatformSettingParameter::instance()->setFetchPosAbsY(20.0);
    for (int motor = 1; motor <= 2; ++motor)
        giveTravel(motor, 50000.0);
    KWait::setTimeScale(0.01);
    startManager(0);
    setScannerPara(HIScanner::instance());
    // A zero other than (0, 0) makes a missing correction visible: 10 - 2 = 8 goes to the move,
    // which adds 2 again and ends at 10, or 10000 counts. Without that step the motor would stop
    // at 8000.
    manager->card()->SetZero(2.0, 3.0);
    sim->clearLog();

    home();

    const QList<QByteArray> galvo = sim->galvoLines();
    const int centre = galvo.indexOf("G06D5000");
    ASSERT_GE(centre, 0);
    // value() gives an empty entry past the end of the list, so a missing line fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(galvo.value(centre + 1), QByteArray("G01X0Y0"));
    const QList<QByteArray> sent = withoutPoll(requests());
    // The buffer is closed again after at most 3 s, then the platform unloads.
    EXPECT_GE(sent.lastIndexOf("close gmbuf"), 0);
    EXPECT_TRUE(waitFor([this] { return !sim->isMotorMoving(1) && !sim->isMotorMoving(2); }));
    // The unload position is a machine position: the zero that was taken off
    // the target is added back by the move.
    EXPECT_DOUBLE_EQ(sim->motorPosition(1), 10000.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(2), 20000.0);
    // The list was copied before the wait for the motors, so requests made during that wait are
    // not in it.
    EXPECT_EQ(sent.mid(sent.size() - 8), manualSpeeds);
}

// With physical timing axes 1 and 2 are the flying platform; homing still
// jogs them to their limits, searches there and leaves them at 0, and the
// platform stands where they stand.
TEST_F(ReturnHome, HomesOnThePhysicalModel)
{
    CGlobalParameter::instance()->setAutoPullout(true);
    PlatformSettingParameter::instance()->setFetchPosAbsX(1.0);
    PlatformSettingParameter::instance()->setFetchPosAbsY(1.5);
    sim->setPhysicalTiming(true);
    startManager(0);
    VarnokTest::MessageCapture log;

    home();

    const QList<QByteArray> sent = withoutPoll(requests());
    EXPECT_EQ(motorsSent(sent, "j-"), (QList<int>{1, 2}));
    EXPECT_EQ(motorsSent(sent, "hm"), (QList<int>{1, 2}));
    EXPECT_EQ(log.count(QStringLiteral("1轴回零完成")), 1);
    EXPECT_EQ(log.count(QStringLiteral("2轴回零完成")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("回零超时退出！")));
    ASSERT_FALSE(boxes.messages().isEmpty());
    EXPECT_EQ(boxes.messages().last().text, QStringLiteral("回零完成"));
    EXPECT_EQ(sim->motorHomeBits(1) & 1, 1);
    // Checked for both axes, because the two together carry the flying platform in this model.
    EXPECT_EQ(sim->motorHomeBits(2) & 1, 1);
    // The pull-out moves the homed platform to the unload position.
    EXPECT_TRUE(waitFor([this] { return !sim->isMotorMoving(1) && !sim->isMotorMoving(2); }));
    EXPECT_DOUBLE_EQ(sim->motorPosition(1), 1000.0);
    EXPECT_DOUBLE_EQ(sim->motorPosition(2), 1500.0);
    // The motors report counts and the platform millimetres, so 1000 and 1500 counts are the same
    // place as (1.0, 1.5).
    EXPECT_EQ(sim->platformPosition(), QPointF(1.0, 1.5));
}
