// The simulated card's homing: the limit flag, the home search and the zeroing.

#include "CardFixture.h"

#include "tests/support/VarnokTest.h"

#include <QPointF>

class CardSimHoming : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        ASSERT_TRUE(open());
        sim->setMotorTravel(1, -500.0, 500.0);
    }
    int status(int motor) { return reply(QStringLiteral("#%1MS").arg(motor)).toInt(); }
    // Waits (bounded) until the status word of motor 1 has the bit as asked.
    bool waitBit(int bit, bool on, int ms = 3000)
    {
        QElapsedTimer t;
        t.start();
        while (bool(status(1) & bit) != on) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(2);
        }
        return true;
    }
};

TEST_F(CardSimHoming, FlagComesAfterRestingAtTheLowerEnd)
{
    sim->setLimitFlagDelay(1, 150);
    EXPECT_EQ(status(1) & 0x4000, 0); // standing in the middle
    EXPECT_EQ(reply(QStringLiteral("#1j-")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(1));
    QElapsedTimer rested;
    rested.start();
    EXPECT_EQ(status(1) & 0x4000, 0);
    ASSERT_TRUE(waitBit(0x4000, true));
    EXPECT_GE(rested.elapsed(), 100);
    EXPECT_NE(status(1) & 0x2, 0);

    // Moving clears it; the upper end never sets it.
    reply(QStringLiteral("#1j+"));
    EXPECT_EQ(status(1) & 0x4000, 0);
    ASSERT_TRUE(waitStill(1));
    QThread::msleep(200);
    EXPECT_EQ(status(1) & 0x4000, 0);

    sim->setLimitFlagDelay(1, -1);
    reply(QStringLiteral("#1j-"));
    ASSERT_TRUE(waitStill(1));
    QThread::msleep(200);
    EXPECT_EQ(status(1) & 0x4000, 0);
}

TEST_F(CardSimHoming, SearchHomesWhereTheMotorStands)
{
    sim->setTimeScale(0.2);
    sim->setMotorPosition(1, -500.0);
    EXPECT_EQ(reply(QStringLiteral("M103")), QByteArray("0"));
    EXPECT_EQ(reply(QStringLiteral("#1hm")), QByteArray("OK"));
    EXPECT_EQ(status(1) & 0x4, 0);
    ASSERT_TRUE(waitBit(0x4, true));
    EXPECT_EQ(reply(QStringLiteral("M113")).toInt() & 1, 1);
    EXPECT_EQ(reply(QStringLiteral("M103")), QByteArray("1"));
    EXPECT_EQ(reply(QStringLiteral("#1P")), QByteArray("0.0000"));
    EXPECT_FALSE(sim->isMotorMoving(1));

    // A stop ends a search without homing; one that never ends stays unhomed.
    sim->setHomeSearchTime(2, -1);
    reply(QStringLiteral("#2hm"));
    QThread::msleep(100);
    EXPECT_EQ(sim->motorStatus(2) & 0x4, 0);
    sim->setHomeSearchTime(3, 300);
    reply(QStringLiteral("#3hm"));
    reply(QStringLiteral("#3j/"));
    QThread::msleep(150);
    EXPECT_EQ(sim->motorStatus(3) & 0x4, 0);
    EXPECT_EQ(sim->motorHomeBits(3), 0);
}

TEST_F(CardSimHoming, ZeroingAndTheStandingFlag)
{
    sim->setMotorPosition(3, 1234.0);
    EXPECT_EQ(reply(QStringLiteral("#3HMZ")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("#3P")), QByteArray("0.0000"));

    EXPECT_EQ(reply(QStringLiteral("M307")), QByteArray("1"));
    reply(QStringLiteral("#3j+")); // no travel range: on for ever
    EXPECT_EQ(reply(QStringLiteral("M307")), QByteArray("0"));
    reply(QStringLiteral("#3j/"));
    EXPECT_EQ(reply(QStringLiteral("M307")), QByteArray("1"));
}

// With physical timing axes 1 and 2 are the platform of the motor program;
// motor commands move it as they move the motors, and its program moves the
// motors.
TEST_F(CardSimHoming, PhysicalPlatformFollowsTheMotorCommands)
{
    sim->setTimeScale(0.2);
    sim->setPhysicalTiming(true);
    sim->setMotorPosition(1, 300.0);
    sim->setMotorPosition(2, 200.0);
    sim->setLimitFlagDelay(1, 50);
    EXPECT_EQ(sim->platformPosition(), QPointF(0.3, 0.2));

    // The jog may already have ended on a loaded machine: where it ended tells.
    EXPECT_EQ(reply(QStringLiteral("#1j-")), QByteArray("OK"));
    ASSERT_TRUE(waitBit(0x4000, true));
    EXPECT_EQ(reply(QStringLiteral("#1P")), QByteArray("-500.0000"));
    EXPECT_NE(status(1) & 0x2, 0);
    EXPECT_EQ(sim->platformPosition(), QPointF(-0.5, 0.2));

    EXPECT_EQ(reply(QStringLiteral("#1hm")), QByteArray("OK"));
    ASSERT_TRUE(waitBit(0x4, true));
    EXPECT_EQ(reply(QStringLiteral("M103")), QByteArray("1"));
    EXPECT_EQ(reply(QStringLiteral("#1P")), QByteArray("0.0000"));
    EXPECT_EQ(reply(QStringLiteral("#2HMZ")), QByteArray("OK"));
    EXPECT_EQ(sim->platformPosition(), QPointF(0.0, 0.0));

    // The motor program moves the platform from there, the motors with it.
    EXPECT_EQ(reply(QStringLiteral("open buffer")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("G06D100")), QByteArray("[CNC]"));
    EXPECT_EQ(reply(QStringLiteral("G01X0.25Y0.1")), QByteArray("[CNC]"));
    QElapsedTimer t;
    t.start();
    while (reply(QStringLiteral("PR")).split(',').value(0) != "0" && t.elapsed() < kHangBoundMs)
        QThread::msleep(2);
    EXPECT_EQ(reply(QStringLiteral("#1P")), QByteArray("250.0000"));
    EXPECT_EQ(reply(QStringLiteral("#2P")), QByteArray("100.0000"));
    EXPECT_EQ(reply(QStringLiteral("close buffer")), QByteArray("OK"));

    // A move by counts starts where the program left the motor.
    EXPECT_EQ(reply(QStringLiteral("#2j:50")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(2));
    EXPECT_EQ(reply(QStringLiteral("#2P")), QByteArray("150.0000"));
    EXPECT_EQ(sim->platformPosition(), QPointF(0.25, 0.15));
}
