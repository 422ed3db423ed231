// The simulated card's homing: the limit flag, the home search and the zeroing.

#include "CardFixture.h"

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
