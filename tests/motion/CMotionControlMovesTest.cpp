// The motion-control manager's moves, positions, relative zero, axis states
// and IO words against the card simulator.

#include "CardFixture.h"
#include "RecordingProcessControl.h"
#include "VarnokTest.h"

#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/KLiveImageMode.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <memory>
#include <thread>
#include <vector>

// Drives CMotionControlManager against the card simulator and checks both ends: the values the
// manager returns and the commands that reach the card. Set-up leaves the card open on platform 1
// with an empty request log, so a test that compares the log sees its own traffic. Positions are
// set on the simulator in motor counts and read from the manager in millimetres, 1000 counts to
// one for the platform motors used here. Tests that need a failure plant a fault in the simulator,
// cap a motor's travel or close the card.
class MotionMoves : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        manager = std::make_unique<CMotionControlManager>();
        // The three calls run in order and stop at the first that fails. A failed ASSERT leaves
        // SetUp and skips the test body, but TearDown still runs, which is why the manager is
        // created before this line.
        ASSERT_TRUE(manager->card()->SetPara(record(0)) && manager->card()->Config() && manager->card()->Open());
        manager->setCurPlatNo(1);
        sim->clearLog();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager closes its card and is destroyed before the base
        // fixture is taken down.
        manager->close();
        manager.reset();
        CardFixture::TearDown();
    }
    // Matches by prefix, so "#1j" finds an absolute move such as "#1j=2500.0000" as well as a step
    // such as "#1j:-125.0000". The search covers what was logged since the last clearLog.
    bool sent(const QByteArray &prefix) const
    {
        for (const QByteArray &r : sim->requests())
            if (r.startsWith(prefix))
                return true;
        return false;
    }
    // The -1 keeps the canned answer in force, so one call serves the several reads of the same
    // value that follow in a test.
    void faultReply(const QByteArray &match, const QByteArray &text)
    {
        sim->addFault(CardSimFault::answer(match, text, -1));
    }

    CHardwareConfig *hw = CHardwareConfig::instance();
    std::unique_ptr<CMotionControlManager> manager;
};

TEST_F(MotionMoves, PositionsAndRelativeZeroPerPlatform)
{
    // Platform 1 stands on motors 1 and 2, platform 2 on motors 5 and 6. The four values differ,
    // so a read from the wrong motor shows.
    sim->setMotorPosition(1, 15000.0);
    sim->setMotorPosition(2, -4000.0);
    sim->setMotorPosition(5, 3000.0);
    sim->setMotorPosition(6, 7000.0);
    for (int platform : {1, 2}) {
        manager->setCurPlatNo(platform);
        // Platform 1 gets the zero (10, -1.5) and platform 2 gets (20, -3).
        manager->setRelZeroByCoord(platform * 10.0, platform * -1.5);
        EXPECT_EQ(manager->getRelZero(), QPointF(platform * 10.0, platform * -1.5)) << platform;
        double x = 0, y = 0, zx = 0, zy = 0;
        manager->getRelZero(zx, zy);
        EXPECT_EQ(zx, platform * 10.0);
        ASSERT_TRUE(manager->getPosition(&x, &y));
        const double mx = platform == 1 ? 15.0 : 3.0, my = platform == 1 ? -4.0 : 7.0;
        // The relative position is the machine position less the zero: platform 1 reads 15 - 10 =
        // 5 and -4 + 1.5 = -2.5, platform 2 reads 3 - 20 = -17 and 7 + 3 = 10.
        EXPECT_DOUBLE_EQ(x, mx - zx);
        EXPECT_DOUBLE_EQ(y, my - zy);
        ASSERT_TRUE(manager->getPositionAbs(&x, &y));
        EXPECT_DOUBLE_EQ(x, mx);
        EXPECT_DOUBLE_EQ(y, my);

        // A move to a machine position reads back as that position.
        ASSERT_TRUE(manager->moveToAbs(25.5, 12.25));
        ASSERT_TRUE(waitStill(platform == 1 ? 1 : 5) && waitStill(platform == 1 ? 2 : 6));
        ASSERT_TRUE(manager->getPositionAbs(&x, &y));
        EXPECT_NEAR(x, 25.5, 1e-9);
        EXPECT_NEAR(y, 12.25, 1e-9);
    }
    // The zero of the current position.
    manager->setCurPlatNo(1);
    // The zero is taken from the machine position that the loop left on platform 1. The earlier
    // zero (10, -1.5) does not enter into it, or the result would be (15.5, 13.75).
    manager->setRelZero();
    EXPECT_EQ(manager->getRelZero(), QPointF(25.5, 12.25));

    // A card that does not answer reads false, also with the zero added.
    manager->close();
    double x = 0;
    EXPECT_FALSE(manager->getPositionAbs(&x));
}

TEST_F(MotionMoves, FreeAxesUseTheCardsDefinition)
{
    ASSERT_EQ(manager->getMotorNumFree(1), 1000);
    // Gives motor 9 a scale of its own on the card. The manager has to ask the card for it, sign
    // included.
    ASSERT_EQ(manager->card()->SendCommand(QStringLiteral("#9->-2048J")), true);
    EXPECT_EQ(manager->getMotorNumFree(9), -2048);
    sim->setMotorPosition(9, 5120.0);
    double pos = 0;
    ASSERT_TRUE(manager->getPositionFree(9, &pos));
    // 5120 counts / -2048 counts per unit = -2.5.
    EXPECT_DOUBLE_EQ(pos, -2.5);
    sim->clearLog();
    manager->moveToFree(1, 2.5);
    manager->moveStepFree(1, -0.125);
    manager->moveTolimitPos(3, '-');
    // The absolute move goes out with "=" as 2.5 * 1000 and the step with ":" as -0.125 * 1000,
    // and each first asks the card for the scale. The run to the limit needs no scale and is sent
    // alone.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1->", "#1j=2500.0000", "#1->", "#1j:-125.0000", "#3j-"}));

    // An undefined motor, or a reply without '>', has no units: nothing read or sent.
    EXPECT_EQ(manager->getMotorNumFree(10), 0);
    faultReply("#1->", "OK");
    EXPECT_EQ(manager->getMotorNumFree(1), 0);
    // A start value that no read would give, to show that a failed read leaves the caller's
    // variable as it was.
    pos = 7.0;
    EXPECT_FALSE(manager->getPositionFree(1, &pos));
    EXPECT_EQ(pos, 7.0);
    sim->clearLog();
    manager->moveToFree(1, 3.0);
    manager->moveStepFree(1, 3.0);
    EXPECT_FALSE(sent("#1j"));
}

TEST_F(MotionMoves, SynchronousMoves)
{
    sim->setTimeScale(0.05);
    KWait::setTimeScale(0.1);
    bool stop = false;
    // A stop exactly the tolerance short of the target counts as arrived.
    sim->setMotorTravel(1, -100000.0, 9980.0);
    EXPECT_TRUE(manager->moveSync(&stop, AxisX, 10.0, 0.02, 2000));
    EXPECT_TRUE(manager->moveSync(nullptr, AxisX, 9.98));
    sim->setMotorTravel(2, -100000.0, 4980.0);
    // Neither axis reaches its target: X stops at 9.98, which is 0.01 short, and Y at 4.98, which
    // is 0.02 short. Both lie within the tolerance, so the move counts as arrived.
    EXPECT_TRUE(manager->moveSyncXY(&stop, 9.99, 5.0, 0.02, 2000));

    // The stop flag ends the wait.
    stop = true;
    QElapsedTimer t;
    t.start();
    // Y stands at 4.98, about 55 mm from this target, so a false result here comes from the flag
    // and not from an arrival.
    EXPECT_FALSE(manager->moveSync(&stop, AxisY, -50.0, 0.02, 10000));
    EXPECT_FALSE(manager->moveSyncXY(&stop, 0.0, -50.0, 0.02, 10000));
    EXPECT_LT(t.elapsed(), 2000); // not the 10 s time-out
    stop = false;

    // The free form: motor 8 and axis 2.
    ASSERT_TRUE(manager->card()->SendCommand(QStringLiteral("#8->500J")));
    EXPECT_TRUE(manager->moveSyncXYFree(&stop, 4.0, 1.0, 0.001, 3000));
    // 4.0 * 500 counts per unit, the scale just given to motor 8.
    EXPECT_EQ(sim->motorPosition(8), 2000.0);
}

TEST_F(MotionMoves, SynchronousMovesTimeOut)
{
    // Pauses run at full length, because the bounds below are compared with the wall clock.
    KWait::setTimeScale(1.0);
    sim->setMotorTravel(1, 0.0, 1000.0); // ends 1 mm short of 2 mm
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(manager->moveSync(nullptr, AxisX, 2.0, 0.02, 500));
    const qint64 single = t.elapsed();
    EXPECT_GE(single, 350);
    EXPECT_LE(single, 1500); // on a loaded machine each poll's exchange adds to its pause
    // The XY form counts 50 per 200 ms pause: four times its time-out.
    t.restart();
    // 250 / 50 = 5 pauses of 200 ms make about 1000 ms, which the bounds of 700 and 3000 enclose
    // with slack.
    EXPECT_FALSE(manager->moveSyncXY(nullptr, 2.0, 0.0, 0.02, 250));
    const qint64 xy = t.elapsed();
    EXPECT_GE(xy, 700);
    EXPECT_LE(xy, 3000);

    // An unconnected card ends both at once.
    CMotionControlManager idle;
    t.restart();
    EXPECT_FALSE(idle.moveSync(nullptr, AxisX, 2.0, 0.02, 5000));
    EXPECT_FALSE(idle.moveSyncXY(nullptr, 2.0, 0.0, 0.02, 5000));
    EXPECT_LT(t.elapsed(), 1000); // not the 5 s time-out
}

TEST_F(MotionMoves, IoWords)
{
    // 0x8008 has bits 3 and 15 set, so input 35 reads bit 35 - 32 = 3. In the extended words
    // 0x10000 is bit 16 and 0x18000 is bits 15 and 16.
    sim->setGpIn(1, 0x8008);
    sim->setGpOut(1, 0x0008);
    sim->setL32In(1, 0x10000);
    sim->setL32Out(1, 0x18000);
    EXPECT_TRUE(manager->readGPIOIn(35)); // bits count modulo 32
    EXPECT_TRUE(manager->readGPIOIn(15));
    EXPECT_FALSE(manager->readGPIOIn(2));
    EXPECT_TRUE(manager->readGPIOOut(35));
    EXPECT_FALSE(manager->readGPIOOut(4));
    EXPECT_TRUE(manager->readEXIOIn(16));
    EXPECT_TRUE(manager->readEXIOOut(15));
    EXPECT_FALSE(manager->readEXIOOut(3));

    // A write changes one bit and sends the whole word in decimal. 0xffff without bit 0 is 65534,
    // and 0x18000 with bit 3 is 98304 + 8 = 98312. The extended word is signed: -1 without bit 17
    // is -1 - 131072 = -131073, and bit 31 alone is -2147483648.
    const struct
    {
        int gpOut;
        qint32 l32Out;
        void (CMotionControlManager::*write)(uint, bool);
        uint bit;
        bool on;
        QByteArray command;
    } cases[] = {
        {0, 0, &CMotionControlManager::writeGPIOut, 3, true, "M39=8"},
        {0xffff, 0, &CMotionControlManager::writeGPIOut, 0, false, "M39=65534"},
        {0, 0x18000, &CMotionControlManager::writeEXIOut, 3, true, "*L32EXOUT1=98312"},
        {0, -1, &CMotionControlManager::writeEXIOut, 17, false, "*L32EXOUT1=-131073"},
        {0, 0, &CMotionControlManager::writeEXIOut, 31, true, "*L32EXOUT1=-2147483648"},
    };
    for (const auto &c : cases) {
        sim->setGpOut(1, quint16(c.gpOut));
        sim->setL32Out(1, c.l32Out);
        sim->clearLog();
        (manager.get()->*c.write)(c.bit, c.on);
        // The word has to be read before it can be changed, so the write is the last request in
        // the log.
        EXPECT_EQ(requests().last(), c.command);
    }
    EXPECT_EQ(sim->l32Out(1), qint32(0x80000000));

    // A word that cannot be read is not written.
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    drop.match = "M39";
    sim->addFault(drop);
    sim->setGpOut(1, 0x00f0);
    manager->writeGPIOut(0, true);
    // A write built on an assumed word of 0 would leave 0x0001 here and switch off outputs 4 to 7.
    EXPECT_EQ(sim->gpOut(1), 0x00f0);
}

TEST_F(MotionMoves, IoByConfiguredFunction)
{
    // The index in these lists is the function and the value is the port it sits on, with -1 for a
    // function that has none.
    QList<int> inputs = QVector<int>(32, -1).toList();
    inputs[2] = 5;  // function 2 on port 5
    inputs[4] = 6;  // function 4 on port 6
    inputs[31] = 9; // past the map's 31 positions
    hw->setGpioInput(inputs);
    QList<int> levels = QVector<int>(31, 1).toList();
    // Levels are indexed by function too, so entry 4 turns port 6 active low, not port 4.
    levels[4] = 0;
    hw->setGpioInputlevel(levels);
    QList<int> outputs = QVector<int>(22, -1).toList();
    outputs[20] = 3;
    // Position 21 is past the output map, so the lookup of port 4 below gives -1 while position 20
    // is still found.
    outputs[21] = 4;
    hw->setGpioOutput(outputs);
    EXPECT_EQ(manager->getInputIoIndex(5), 2);
    EXPECT_EQ(manager->getInputIoIndex(9), -1);
    // The result is 0, the first position that holds -1. Callers must therefore test for port -1
    // themselves before they use the index.
    EXPECT_EQ(manager->getInputIoIndex(-1), 0);
    EXPECT_EQ(manager->getOutputIoIndex(3), 20);
    EXPECT_EQ(manager->getOutputIoIndex(4), -1);

    // Both start as true, so the two false results must have been written by the call.
    bool status = true, valid = true;
    manager->getGpioInCustom(-1, status, valid);
    EXPECT_FALSE(status);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(requests().isEmpty());

    sim->setGpIn(1, 0);
    // The mask follows from the port: 5 is 0x0020, 6 is 0x0040 and 9 is 0x0200. Port 9 is listed
    // only at position 31, which the lookup does not see, so no configured level applies to it.
    const struct
    {
        int port;
        quint16 word;
        bool active;
    } cases[] = {
        {5, 0x0020, true},  {5, 0x0000, false}, // active high
        {6, 0x0000, true},  {6, 0x0040, false}, // level 0: active while the bit reads 0
        {9, 0x0200, true},  {9, 0x0000, false}, // no function holds it: read as active high
    };
    for (const auto &c : cases) {
        sim->setGpIn(1, c.word);
        manager->getGpioInCustom(c.port, status, valid);
        EXPECT_TRUE(valid);
        EXPECT_EQ(status, c.active) << "port " << c.port << " word " << c.word;
    }

    sim->setGpOut(1, 0);
    sim->clearLog();
    manager->setGpioOutCustom(-1, true);
    EXPECT_TRUE(requests().isEmpty());
    // Outputs are set by port number, not by function: port 4 is bit 4, or 0x10, although no
    // position in the map holds it.
    manager->setGpioOutCustom(4, true);
    EXPECT_EQ(sim->gpOut(1), 0x10);
    manager->setGpioOutCustom(4, false);
    EXPECT_EQ(sim->gpOut(1), 0);
}

TEST_F(MotionMoves, AxisStates)
{
    EXPECT_FALSE(manager->isAxisLimit(AxisX));
    // Standing exactly on either end of the travel counts as being at the limit.
    sim->setMotorTravel(1, -1000.0, 1000.0);
    sim->setMotorPosition(1, 1000.0);
    EXPECT_TRUE(manager->isAxisLimit(AxisX));
    sim->setMotorPosition(1, -1000.0);
    EXPECT_TRUE(manager->isAxisLimit(AxisX));
    sim->setMotorPosition(1, 0.0);
    EXPECT_FALSE(manager->isAxisLimit(AxisX));

    // Bits 1 and 2 each mean homed, while 0 and 4 do not.
    for (int bits : {0, 1, 2, 4}) {
        sim->setMotorHomeBits(2, bits);
        EXPECT_EQ(manager->isAxisHome(AxisY), bits == 1 || bits == 2) << bits;
    }

    EXPECT_TRUE(manager->isPlacePos(AxisZ));
    // Motor time is stretched a hundredfold, so the move is still under way when the next check
    // looks.
    sim->setTimeScale(100.0);
    ASSERT_TRUE(manager->moveToAxis(AxisZ, 50.0));
    EXPECT_FALSE(manager->isPlacePos(AxisZ));
    // Placing the motor ends the move, so the axis counts as in place at 0 although its target was
    // 50.
    sim->setMotorPosition(3, 0.0);
    EXPECT_TRUE(manager->isPlacePos(AxisZ));

    manager->close();
    EXPECT_FALSE(manager->isPlacePos(AxisZ));
}

TEST_F(MotionMoves, RawCommandIsLoggedAndShown)
{
    sim->setIVariable(124, 80);
    QSignalSpy shown(manager.get(), &CMotionControlManager::strCmdChanged);
    VarnokTest::MessageCapture log;
    manager->getMccResponse(QStringLiteral("I124"));
    manager->getMccResponse(QStringLiteral("I124"));
    EXPECT_EQ(manager->strCmd(), QStringLiteral("80.0000"));
    // The second answer equals the first, so the text does not change and the signal is not
    // emitted again, though both commands are sent.
    EXPECT_EQ(shown.count(), 1);
    const auto messages = log.messages();
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages[0].type, QtInfoMsg);
    EXPECT_EQ(messages[0].text, QStringLiteral("输入指令:I124"));
    EXPECT_EQ(messages[1].type, QtInfoMsg);
    EXPECT_EQ(messages[1].text, QStringLiteral("指令反馈:80.0000"));
}

namespace {

// The live image as a test plays it: its mode, and every switch in order.
int liveMode = 1;
// Kept at file scope because the functions plugged into KLiveImageMode capture nothing.
QList<int> liveSwitches;

} // namespace

TEST_F(MotionMoves, LeftClickMovesTheCameraAxes)
{
    KWait::setTimeScale(0.1);
    sim->setTimeScale(0.1);
    RecordingProcessControl process;
    KLiveImageMode::plug([] { return liveMode; },
                         [](int value) {
                             liveSwitches << value;
                             liveMode = value;
                         });
    // A camera axis moves X from motor 1 to motor 8, and with it platform 2 moves Y from motor 2
    // to motor 4. A live image in mode 1 is switched to 0 and back to 1, while one in mode 0 is
    // only switched to 1.
    const struct
    {
        bool ccdAxis;
        int platform;
        int mode; // of the live image before the click
        QByteArray x, y;
        QList<int> switches;
    } cases[] = {{false, 1, 1, "#1j:", "#2j:", {0, 1}},
                 {true, 1, 1, "#8j:", "#2j:", {0, 1}},
                 {true, 2, 1, "#8j:", "#4j:", {0, 1}},
                 {false, 1, 0, "#1j:", "#2j:", {1}}};
    for (const auto &c : cases) {
        hw->setHaveCCDAxis(c.ccdAxis);
        process.platform = c.platform;
        // The setter plugged in above also writes liveMode, so the mode must be set afresh for
        // each case.
        liveMode = c.mode;
        liveSwitches.clear();
        sim->clearLog();
        VarnokTest::MessageCapture log;
        manager->onLeftClickedMoveTo(1.5, -0.5);
        EXPECT_EQ(liveSwitches, c.switches);
        EXPECT_TRUE(sent(c.x)) << c.x.constData();
        EXPECT_TRUE(sent(c.y)) << c.y.constData();
        EXPECT_TRUE(log.contains(QStringLiteral("左击移动")));
    }
    // Takes the test's functions out again, so that later tests do not run on these globals.
    KLiveImageMode::plug(nullptr, nullptr);
    // It waits until both axes stand.
    EXPECT_FALSE(sim->isMotorMoving(8));
    EXPECT_FALSE(sim->isMotorMoving(4));
}

// The four outputs share one word, and a write reads it, changes one bit and sends it back. If two
// threads could interleave between read and write, the later one would restore the other's old
// bit, so the pair has to act as one step.
TEST_F(MotionMoves, ConcurrentOutputBitsKeepEachOthersStates)
{
    sim->setGpOut(1, 0);
    std::vector<std::thread> threads;
    for (uint bit = 0; bit < 4; ++bit)
        threads.emplace_back([this, bit] {
            for (int i = 0; i < 500; ++i)
                manager->writeGPIOut(bit, (i + bit) % 2 == 0);
        });
    for (std::thread &t : threads)
        t.join();
    // The last write of bit b is i = 499: on when (499 + b) is even, so bits 1 and 3.
    EXPECT_EQ(sim->gpOut(1), 0x0a);
}
