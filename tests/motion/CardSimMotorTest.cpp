// The simulated card's motors, driven by raw requests through the card driver.

#include "CardFixture.h"

using Requests = QList<QByteArray>;

// Tests the motor side of the simulated card: requests go out as raw text through reply(), and the
// outcome is read back from `sim` or by a second request. Moves run in scaled real time, so the
// tests pick a small time scale when a move has to finish and a large one when it must still be
// under way at the next check.
class CardSimMotors : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test sends requests
        // to a card that did not open.
        ASSERT_TRUE(open());
    }
    // Milliseconds from sending the request until the motor stands.
    qint64 timedMove(const QString &request, int motor)
    {
        // The clock starts before the request goes out, so the result cannot be shorter than the
        // move itself. It also includes the round trip and the polling, which is why callers keep
        // upper limits loose.
        QElapsedTimer t;
        t.start();
        // EXPECT rather than ASSERT, because the fatal macros return without a value and do not
        // compile in a function returning qint64.
        EXPECT_EQ(reply(request), QByteArray("OK"));
        EXPECT_TRUE(waitStill(motor));
        return t.elapsed();
    }
};

TEST_F(CardSimMotors, DefinitionsPositionsAndReplies)
{
    // Open defined X..W with 1000 counts per unit.
    EXPECT_EQ(sim->motorCountsPerUnit(1), 1000.0);
    EXPECT_EQ(sim->motorAxis(4), QByteArray("W"));
    // An undefined motor reads as 0 counts and an empty axis name, not as an error.
    EXPECT_EQ(sim->motorCountsPerUnit(9), 0.0);
    EXPECT_TRUE(sim->motorAxis(9).isEmpty());

    const struct
    {
        const char *request;
        const char *answer;
    } cases[] = {
        {"#9->-2048J", "OK"},  {"#12->500.5W2", "OK"}, {"#1P", "0.0000"},   {"#12p", "0.0000"},
        {"#13P", "[ERR]"},     {"#0P", "[ERR]"},       {"#1j=abc", "[ERR]"}, {"#1j=1e5", "[ERR]"},
        {"#1->1000Q", "[ERR]"}, {"#1x", "[ERR]"},      {"#1j", "[ERR]"},    {"&1", "OK"},
        {"&2", "OK"},          {"&3", "OK"},           {"close gmbuf", "OK"}, {"save", "OK"},
    };
    // Order matters: the definitions of motors 9 and 12 stay in force for the checks after the
    // loop. Motor numbers run from 1 to 12, so 0 and 13 are refused, and so is a target in
    // exponent form such as 1e5.
    for (const auto &c : cases)
        EXPECT_EQ(reply(QString::fromLatin1(c.request)), QByteArray(c.answer)) << c.request;
    EXPECT_EQ(sim->motorCountsPerUnit(9), -2048.0);
    EXPECT_EQ(sim->motorAxis(9), QByteArray("J"));
    EXPECT_EQ(sim->motorCountsPerUnit(12), 500.5);

    sim->setMotorPosition(3, -1234.56789);
    // Position replies are rounded to four decimals: -1234.56789 reads as -1234.5679.
    EXPECT_EQ(reply(QStringLiteral("#3P")), QByteArray("-1234.5679"));
    EXPECT_FALSE(sim->isMotorMoving(3));
}

TEST_F(CardSimMotors, MovesTakeDistanceOverSpeedTimesTheTimeScale)
{
    // 10 mm at 100 mm/s and 1000 counts per unit: 100 ms at scale 1.
    sim->setTimeScale(0.1);
    // 100 ms times 0.1 gives the lower limit of 10 ms; the rest up to 60 is room for the round
    // trip and polling.
    const qint64 fast = timedMove(QStringLiteral("#1j=10000"), 1);
    EXPECT_GE(fast, 10);
    EXPECT_LT(fast, 60);
    EXPECT_EQ(sim->motorPosition(1), 10000.0);

    sim->setTimeScale(1.0);
    // "j:" moves by a distance and "j=" to a position: from 10000, -10000 ends at 0, where "j="
    // would end at -10000.
    const qint64 slow = timedMove(QStringLiteral("#1j:-10000"), 1);
    EXPECT_GE(slow, 100);
    EXPECT_LT(slow, 1000);
    EXPECT_EQ(sim->motorPosition(1), 0.0);

    // The speed variable I<n>24 is in units per second.
    sim->setTimeScale(0.1);
    sim->setIVariable(124, 400);
    // 10.0005 units at 400 per second take 25 ms, or 2.5 ms at this scale. Fractions of a count
    // are kept.
    const qint64 quick = timedMove(QStringLiteral("#1j=10000.5"), 1);
    EXPECT_LT(quick, 40);
    EXPECT_EQ(sim->motorPosition(1), 10000.5);
}

TEST_F(CardSimMotors, JogRunsToTheEndOfItsTravel)
{
    sim->setTimeScale(0.01);
    sim->setMotorTravel(1, 5000, -200); // ends in either order
    EXPECT_EQ(reply(QStringLiteral("#1j+")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(1));
    EXPECT_EQ(sim->motorPosition(1), 5000.0);
    EXPECT_EQ(reply(QStringLiteral("#1j-")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(1));
    EXPECT_EQ(sim->motorPosition(1), -200.0);
    // A move beyond the travel stops at its end.
    EXPECT_EQ(reply(QStringLiteral("#1j=90000")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(1));
    EXPECT_EQ(sim->motorPosition(1), 5000.0);

    // Without a travel range a jog runs on until stopped.
    sim->clearMotorTravel(1);
    EXPECT_EQ(reply(QStringLiteral("#1j+")), QByteArray("OK"));
    // At 100000 counts per simulated second and scale 0.01, 20 ms of real time covers about
    // 2000000 counts, far past the old end at 5000.
    QThread::msleep(20);
    EXPECT_TRUE(sim->isMotorMoving(1));
    EXPECT_GT(sim->motorPosition(1), 5000.0);
    EXPECT_EQ(reply(QStringLiteral("#1k")), QByteArray("OK"));
    EXPECT_FALSE(sim->isMotorMoving(1));
}

TEST_F(CardSimMotors, StopLeavesTheMotorWhereItStood)
{
    sim->setTimeScale(10.0); // 1 s of travel takes 10 s
    EXPECT_EQ(reply(QStringLiteral("#2j=100000")), QByteArray("OK"));
    // 30 ms is about 0.3 % of the 10 s move, roughly 300 counts, so the stop falls well between
    // start and target.
    QThread::msleep(30);
    EXPECT_TRUE(sim->isMotorMoving(2));
    EXPECT_EQ(reply(QStringLiteral("#2j/")), QByteArray("OK"));
    EXPECT_FALSE(sim->isMotorMoving(2));
    const double stood = sim->motorPosition(2);
    EXPECT_GT(stood, 0.0);
    EXPECT_LT(stood, 100000.0);
    QThread::msleep(20);
    EXPECT_EQ(sim->motorPosition(2), stood);
    EXPECT_EQ(reply(QStringLiteral("#2P")), QByteArray::number(stood, 'f', 4));
}

TEST_F(CardSimMotors, AbortStopsEveryMotor)
{
    sim->setTimeScale(10.0);
    // Covers both jog directions, an absolute and a relative move. Motors 9 and 12 have no
    // definition here and must move all the same.
    for (const char *request : {"#1j+", "#2j-", "#9j=100000", "#12j:-500000"})
        EXPECT_EQ(reply(QString::fromLatin1(request)), QByteArray("OK"));
    QThread::msleep(20);
    for (int motor : {1, 2, 9, 12})
        EXPECT_TRUE(sim->isMotorMoving(motor)) << motor;
    EXPECT_EQ(reply(QStringLiteral("a")), QByteArray("OK"));
    // Indexed directly by motor number up to 12; only the four slots filled below are ever read.
    double stood[13];
    for (int motor : {1, 2, 9, 12}) {
        EXPECT_FALSE(sim->isMotorMoving(motor)) << motor;
        stood[motor] = sim->motorPosition(motor);
        EXPECT_NE(stood[motor], 0.0) << motor;
    }
    QThread::msleep(10);
    for (int motor : {1, 2, 9, 12})
        EXPECT_EQ(sim->motorPosition(motor), stood[motor]) << motor;
}

TEST_F(CardSimMotors, MotorCommandsAreNeverProgramLines)
{
    sim->setTimeScale(0.01);
    ASSERT_TRUE(card.OpenBuffer());
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));
    EXPECT_EQ(reply(QStringLiteral("#1j=5000")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("#1P")).isEmpty(), false);
    // "a" ends the move but leaves the buffer open, as the line accepted at the end of the test
    // shows.
    EXPECT_EQ(reply(QStringLiteral("a")), QByteArray("OK"));
    // The absolute target makes the repeat end at 5000 however far the aborted move had come.
    EXPECT_EQ(reply(QStringLiteral("#1j=5000")), QByteArray("OK"));
    ASSERT_TRUE(waitStill(1));
    EXPECT_EQ(sim->motorPosition(1), 5000.0);
    EXPECT_EQ(reply(QStringLiteral("PR")), QByteArray("0,I,0,0,R"));
    EXPECT_TRUE(sim->programLines().isEmpty());
    // Other lines still go into the open buffer.
    EXPECT_EQ(reply(QStringLiteral("G01X1")), QByteArray("[CNC]"));
    EXPECT_EQ(sim->programLines(), Requests{"G01X1"});
}

TEST_F(CardSimMotors, MovesThroughTheDriverArrive)
{
    sim->setTimeScale(0.02);
    sim->setMotorTravel(2, -1000, 1000);
    ASSERT_TRUE(card.MoveAxis(1, 3.5));
    // 5.0 units are 5000 counts, cut to the travel end at 1000, which GetPos reports as 1.0.
    ASSERT_TRUE(card.MoveAxisRel(2, 5.0)); // stops at the travel end
    ASSERT_TRUE(waitStill(1));
    ASSERT_TRUE(waitStill(2));
    double x = 0, y = 0;
    ASSERT_TRUE(card.GetPos(&x, &y, nullptr, nullptr));
    EXPECT_EQ(x, 3.5);
    EXPECT_EQ(y, 1.0);
}

TEST_F(CardSimMotors, StatusWordFollowsTheMotor)
{
    auto word = [&](int motor) { return reply(QStringLiteral("#%1MS").arg(motor)).toInt(); };
    constexpr int upper = 1 << 0, lower = 1 << 1, closedLoop = 1 << 3, inPosition = 1 << 4, enabled = 1 << 5;
    // 8 + 16 + 32 = 56; resting at the upper end makes it 57, at the lower end 58.
    const int standing = closedLoop | inPosition | enabled;
    EXPECT_EQ(word(1), standing);
    EXPECT_EQ(word(12), standing);
    EXPECT_EQ(reply(QStringLiteral("#13MS")), QByteArray("[ERR]"));

    sim->setMotorTravel(1, -100, 100);
    sim->setMotorPosition(1, 100);
    EXPECT_EQ(word(1), standing | upper);
    sim->setMotorPosition(1, -100);
    EXPECT_EQ(word(1), standing | lower);
    sim->setMotorPosition(1, 0);
    EXPECT_EQ(word(1), standing);

    // A kill opens the loop and disables; "#nJ/" and "#nJ/A" bring both back and stop.
    const struct
    {
        const char *request;
        int expected;
    } sequence[] = {
        {"#2k", inPosition},
        {"#2J/", standing},
        {"#2K", inPosition},
        {"#2J/A", standing},
    };
    // Each step starts from the state the one before left, so every stop has a killed motor to
    // bring back. Both letter cases are accepted.
    for (const auto &step : sequence) {
        EXPECT_EQ(reply(QString::fromLatin1(step.request)), QByteArray("OK")) << step.request;
        EXPECT_EQ(word(2), step.expected) << step.request;
    }

    // In position clears while it moves.
    sim->setTimeScale(100.0);
    EXPECT_EQ(reply(QStringLiteral("#3j=100000")), QByteArray("OK"));
    EXPECT_EQ(word(3), closedLoop | enabled);
    EXPECT_EQ(reply(QStringLiteral("#3J/A")), QByteArray("OK"));
    EXPECT_EQ(word(3), standing);

    // Alarms and the home switch come from the control API, added to the model's bits.
    sim->setMotorStatusBits(4, 1 << 8 | 1 << 12, true);
    EXPECT_EQ(word(4), standing | 1 << 8 | 1 << 12);
    sim->setMotorStatusBits(4, 1 << 8, false);
    EXPECT_EQ(word(4), standing | 1 << 12);
    EXPECT_EQ(sim->motorStatus(4), standing | 1 << 12);
}

TEST_F(CardSimMotors, DefinitionQueryInPositionAndHomeBits)
{
    // "->" with nothing after it is a query. The answer ends in "J" whatever the axis: motor 1 is
    // X and motor 12 becomes W.
    EXPECT_EQ(reply(QStringLiteral("#1->")), QByteArray("#1->1000J"));
    EXPECT_EQ(reply(QStringLiteral("#9->")), QByteArray("#9->0J"));
    EXPECT_EQ(reply(QStringLiteral("#12->500.5W2")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("#12->")), QByteArray("#12->500.5J"));
    EXPECT_EQ(reply(QStringLiteral("#13->")), QByteArray("[ERR]"));

    // "M<n>05" and "M<n>13" follow the motor, whatever the stored variables say.
    EXPECT_EQ(reply(QStringLiteral("M105=0")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("M213=7")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("M105")), QByteArray("1"));
    EXPECT_EQ(reply(QStringLiteral("M213")), QByteArray("0"));
    sim->setMotorHomeBits(2, 1);
    EXPECT_EQ(reply(QStringLiteral("M213")), QByteArray("1"));
    EXPECT_EQ(sim->motorHomeBits(2), 1);
    sim->setTimeScale(100.0);
    EXPECT_EQ(reply(QStringLiteral("#1j=100000")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("M105")), QByteArray("0"));
    // Placing a motor also ends its move, so M105 returns to 1 without a stop request.
    sim->setMotorPosition(1, 0.0);
    EXPECT_EQ(reply(QStringLiteral("M105")), QByteArray("1"));
    // Other M variables stay stored ones.
    EXPECT_EQ(reply(QStringLiteral("M1305=4")), QByteArray("OK"));
    EXPECT_EQ(reply(QStringLiteral("M1305")), QByteArray("4"));
}
