// Positions, moves and relative zeros of the card driver, read from what the
// simulated card saw.

#include "CardFixture.h"

using Requests = QList<QByteArray>;

namespace {

// Positive limit 100 and negative limit -20 on X, nothing else limited.
TTestMccPara limitedX(TTestMccPara p)
{
    // Limits come in pairs, positive at the even index and negative right after it, each with its
    // own flag: 0 and 1 belong to axis 1, and 4 is the positive limit of axis 3.
    p.nSoftLimit[0] = 100;
    p.bSoftLimit[0] = 1;
    p.nSoftLimit[1] = -20;
    p.bSoftLimit[1] = 1;
    return p;
}

} // namespace

class CardMotion : public CardFixture
{
};

// Targets beyond an enabled limit become the limit, and one unit is 1000 counts: on axis 1,
// 100.001 is cut to 100 and sent as 100000, while unlimited axis 2 gets its full 500. The target
// -0.0004 makes -0.4 counts and has to come out as 0 without a minus sign.
TEST_F(CardMotion, MoveAxisClampsToEnabledLimits)
{
    ASSERT_TRUE(open(limitedX(record(0))));
    const struct
    {
        int axis;
        double pos;
        const char *command;
    } cases[] = {
        {1, 150.0, "#1j=100000"}, {1, 100.001, "#1j=100000"}, {1, 50.5, "#1j=50500"},
        {1, -30.0, "#1j=-20000"}, {2, 500.0, "#2j=500000"},   {2, -0.0004, "#2j=0"},
        {5, 12.5, "#5j=12500"},   {8, 1.25, "#8j=1250"},
    };
    for (const auto &c : cases) {
        sim->clearLog();
        EXPECT_TRUE(card.MoveAxis(c.axis, c.pos));
        EXPECT_EQ(requests(), Requests{c.command}) << c.axis << " " << c.pos;
    }
    // Flags alone switch the limits; the limit values stay.
    const unsigned char none[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(card.SetLimitFlags(none));
    sim->clearLog();
    EXPECT_TRUE(card.MoveAxis(1, 150.0));
    EXPECT_EQ(requests(), Requests{"#1j=150000"});
}

// Axes 5 and 6 drive motors 1 and 4 here but still carry the zero of platform 2. The zero is added
// before the limit applies: 10 + 2 gives 12000 counts, and 200 + 2 ends at 100, not at 102. Axis 6
// gets 1 + 3 = 4, so 4000.
TEST_F(CardMotion, PlatformModeOneMapsX2AndY2OntoXAndW)
{
    // The zeros have to be on the card before open(), because Open reads them from the P variables
    // and later moves and reads use those values.
    sim->setPVariable(120, 2.0);
    sim->setPVariable(220, 3.0);
    ASSERT_TRUE(open(limitedX(record(1))));
    EXPECT_TRUE(card.MoveAxis(5, 10.0));
    EXPECT_TRUE(card.MoveAxis(5, 200.0)); // X's limit
    EXPECT_TRUE(card.MoveAxis(6, 1.0));
    EXPECT_EQ(requests(), (Requests{"#1j=12000", "#1j=100000", "#4j=4000"}));

    sim->setMotorPosition(4, 7000);
    sim->clearLog();
    double pos = 0;
    EXPECT_TRUE(card.GetAxisPos(6, &pos));
    EXPECT_DOUBLE_EQ(pos, 7.0 - 3.0);
    EXPECT_EQ(requests(), Requests{"#4P"});

    sim->clearLog();
    // Stops and jogs follow the same motor mapping. X has a positive limit, so the jog of axis 5
    // becomes a move to 100, without the zero of 2 on top.
    card.StopAxis(6);
    card.KillAxis(5);
    card.StopJog(5, 20);
    EXPECT_TRUE(card.JogAxis(5, true));
    EXPECT_EQ(requests(), (Requests{"#4j/", "#1k", "#1j/", "#1j=100000"}));

    sim->clearLog();
    EXPECT_TRUE(card.MoveXY2(1.0, 1.0)); // X and W, plus the zero of platform 2
    EXPECT_EQ(requests(), (Requests{"#1j=3000.0000", "#4j=4000.0000"}));
}

// Both forms query the position first. Unlimited axis 2 gets the distance itself, 1.5 * 1000,
// after a colon. Axis 1 is limited, so its end point is worked out and clamped: 99 + 5 = 104
// becomes 100, and 99 - 0.25 = 98.75 goes out as an absolute 98750.
TEST_F(CardMotion, MoveAxisRelIsRelativeOnlyWithoutLimits)
{
    ASSERT_TRUE(open(limitedX(record(0))));
    sim->setMotorPosition(2, 5000);
    sim->setMotorPosition(1, 99000);
    EXPECT_TRUE(card.MoveAxisRel(2, 1.5));
    EXPECT_TRUE(card.MoveAxisRel(1, 5.0));
    sim->setMotorPosition(1, 99000); // where the last move would have started
    EXPECT_TRUE(card.MoveAxisRel(1, -0.25));
    EXPECT_EQ(requests(), (Requests{"#2P", "#2j:1500.0000", "#1P", "#1j=100000.0000", "#1P", "#1j=98750.0000"}));
}

// A jog towards an enabled limit is sent as a move to that limit, which ends it there; a direction
// without one gets the open-ended j+ or j-.
TEST_F(CardMotion, JogRunsToAnEnabledLimit)
{
    ASSERT_TRUE(open(limitedX(record(0))));
    EXPECT_TRUE(card.JogAxis(1, true));
    EXPECT_TRUE(card.JogAxis(1, false));
    EXPECT_TRUE(card.JogAxis(2, true));
    EXPECT_TRUE(card.JogAxis(2, false));
    EXPECT_TRUE(card.JogAxis(6, true)); // platform 2 is never limited outside mode 1
    EXPECT_EQ(requests(), (Requests{"#1j=100000", "#1j=-20000", "#2j+", "#2j-", "#6j+"}));
}

// Mode 2 moves Z and W by the fractional scale, although GetScaleZ reports it rounded up: 10 *
// 1000.4 = 10004, where 1001 would give 10010. The colon in the relative move also shows that the
// Z limit plays no part.
TEST_F(CardMotion, ExactScalesOfZAndW)
{
    TTestMccPara p = record(2);
    p.fAxisScale[2] = 1000.4;
    p.fAxisScale[3] = 2000.4;
    p.nSoftLimit[4] = 1; // Z +1: not applied with exact scales
    p.bSoftLimit[4] = 1;
    ASSERT_TRUE(open(p));
    EXPECT_EQ(card.GetScaleZ(), 1001);
    EXPECT_TRUE(card.MoveAxis(3, 10.0));
    EXPECT_TRUE(card.MoveAxis(4, 5.0));
    EXPECT_TRUE(card.MoveAxisRel(3, 2.0));
    EXPECT_EQ(requests(), (Requests{"#3j=10004", "#4j=10002", "#3P", "#3j:2000.8000"}));

    sim->setMotorPosition(3, 10004);
    double z = 0;
    EXPECT_TRUE(card.GetAxisPos(3, &z));
    EXPECT_DOUBLE_EQ(z, 10.0);
    EXPECT_FALSE(card.MoveXY2(1.0, 1.0)); // mode 2 has no platform-2 XY

    // Mode 3: only W is exact.
    card.Close();
    unbindMccLibrary();
    // Z is back on the rounded scale and its limit counts again: 10 is cut to 1, and 1 * 1001 =
    // 1001. W keeps 5 * 2000.4 = 10002.
    ASSERT_TRUE(open([&] { TTestMccPara q = p; q.nPlatMode = 3; return q; }()));
    EXPECT_TRUE(card.MoveAxis(3, 10.0));
    EXPECT_TRUE(card.MoveAxis(4, 5.0));
    EXPECT_EQ(requests(), (Requests{"#3j=1001", "#4j=10002"}));
}

TEST_F(CardMotion, MoveXY2OutsideModesZeroAndOneSendsNothing)
{
    for (int mode : {2, 3, 4, 5, 6, 7}) {
        ASSERT_TRUE(open(mode));
        EXPECT_FALSE(card.MoveXY2(1.0, 2.0)) << mode;
        EXPECT_TRUE(requests().isEmpty()) << mode;
        card.Close();
        unbindMccLibrary();
    }
}

// Motor n stands at n * 1000 counts, so each result shows which motor was read and which zero was
// taken off. X2 in mode 0 is 5 - 0.125 = 4.875; mode 1 reads it from motor 1, giving 0.875, and Y2
// from motor 4, giving 4 - 1 = 3. In mode 2, z and w of GetPos come from motors 5 and 6.
TEST_F(CardMotion, PositionsPerPlatformAndMode)
{
    const double counts[9] = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000};
    for (int motor = 1; motor <= 8; ++motor)
        sim->setMotorPosition(motor, counts[motor]);
    sim->setPVariable(110, 0.5);
    sim->setPVariable(210, 0.25);
    sim->setPVariable(120, 0.125);
    sim->setPVariable(220, 1.0);

    struct Case
    {
        int mode;
        double pos[4], pos2[4]; // x, y, z, w; 99 where the read leaves the output
    };
    const Case cases[] = {
        {0, {0.5, 1.75, 3, 4}, {4.875, 5, 3, 8}},
        {1, {0.5, 1.75, 3, 4}, {0.875, 3, 3, 8}},
        {2, {0.5, 1.75, 5, 6}, {99, 99, 3, 8}},
        {3, {0.5, 1.75, 3, 4}, {99, 99, 3, 8}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(open(c.mode));
        double v[4] = {99, 99, 99, 99};
        EXPECT_TRUE(card.GetPos(&v[0], &v[1], &v[2], &v[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(v[i], c.pos[i]) << "mode " << c.mode << " GetPos " << i;
        // GetPos2 returns true even in modes 2 and 3, where it leaves x and y unwritten; the
        // caller can tell only by its own starting value, here 99.
        double w[4] = {99, 99, 99, 99};
        EXPECT_TRUE(card.GetPos2(&w[0], &w[1], &w[2], &w[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_DOUBLE_EQ(w[i], c.pos2[i]) << "mode " << c.mode << " GetPos2 " << i;
        card.Close();
        unbindMccLibrary();
    }

    // Only the outputs asked for are read; none asked is no answer.
    ASSERT_TRUE(open(0));
    double y = 0;
    EXPECT_TRUE(card.GetPos(nullptr, &y, nullptr, nullptr));
    EXPECT_EQ(requests(), Requests{"#2P"});
    EXPECT_FALSE(card.GetPos(nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(card.GetPos2(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CardMotion, AxisPositionsCarryTheZeroOfTheirPlatform)
{
    for (int motor = 1; motor <= 8; ++motor)
        sim->setMotorPosition(motor, motor * 1000.0);
    sim->setPVariable(110, 0.5);
    sim->setPVariable(210, 0.25);
    sim->setPVariable(120, 0.125);
    sim->setPVariable(220, 1.0);
    ASSERT_TRUE(open(0));
    // Axes 1, 2, 5 and 6 have a zero taken off, such as 2 - 0.25 = 1.75; the others have none.
    // Axis 7 reads motor 7, whereas the z of GetPos2 comes from motor 3.
    const double expected[9] = {0, 0.5, 1.75, 3, 4, 4.875, 5, 7, 8};
    for (int axis = 1; axis <= 8; ++axis) {
        double pos = 0;
        EXPECT_TRUE(card.GetAxisPos(axis, &pos));
        EXPECT_DOUBLE_EQ(pos, expected[axis]) << axis;
    }
    // Moves add what reads subtract.
    sim->clearLog();
    EXPECT_TRUE(card.MoveAxis(5, 1.0));
    EXPECT_TRUE(card.MoveXY(1.0, 1.0));
    EXPECT_TRUE(card.MoveXY2(1.0, 1.0));
    EXPECT_EQ(requests(), (Requests{"#5j=1125", "#1j=1500.0000", "#2j=1250.0000", "#5j=1125.0000", "#6j=2000.0000"}));
}

// A new zero is written to the card and also kept in the driver, so GetZero answers without a
// query.
TEST_F(CardMotion, RelativeZeros)
{
    ASSERT_TRUE(open(0));
    card.SetZero(12.5, -3.0);
    card.SetZero2(1.0, 2.0);
    EXPECT_EQ(requests(), (Requests{"P110=12.5000", "P210=-3.0000", "P120=1.0000", "P220=2.0000"}));
    EXPECT_EQ(sim->pVariable(110), 12.5);
    double x = 0, y = 0;
    card.GetZero(&x, &y);
    EXPECT_EQ(x, 12.5);
    EXPECT_EQ(y, -3.0);

    sim->setMotorPosition(1, 7500);
    sim->setMotorPosition(2, -250);
    sim->clearLog();
    // The raw motor positions become the zero, without the old one taken off: 7500 counts make
    // 7.5, not 7.5 - 12.5. The new pair comes back through the arguments.
    card.SetZeroHere(&x, &y);
    EXPECT_EQ(x, 7.5);
    EXPECT_EQ(y, -0.25);
    EXPECT_EQ(requests(), (Requests{"#1P", "#2P", "P110=7.5000", "P210=-0.2500"}));
    double pos = 1;
    EXPECT_TRUE(card.GetAxisPos(1, &pos));
    EXPECT_EQ(pos, 0.0);

    // A position that cannot be read never becomes the zero.
    sim->addFault(CardSimFault::answer("#2P", QByteArray(600, '1')));
    sim->clearLog();
    sim->setMotorPosition(1, 100);
    // Motor 1 still answers and would give 0.1, but both reads must succeed before either zero is
    // written, so the log holds two queries and no P command.
    card.SetZeroHere(&x, &y);
    card.GetZero(&x, &y);
    EXPECT_EQ(x, 7.5);
    EXPECT_EQ(requests(), (Requests{"#1P", "#2P"}));

    // Mode 3 has no platform-2 axes: SetZeroHere2 takes the pair given.
    card.Close();
    unbindMccLibrary();
    ASSERT_TRUE(open(3));
    x = 4.0;
    y = 5.0;
    card.SetZeroHere2(&x, &y);
    EXPECT_EQ(requests(), (Requests{"P120=4.0000", "P220=5.0000"}));
}

// A position reply that is no number fails the read: the caller keeps what it
// had, and nothing is computed from a made-up 0.
TEST_F(CardMotion, PositionRepliesThatAreNoNumberFailTheRead)
{
    sim->setMotorPosition(1, 3000);
    sim->setMotorPosition(2, 4000);
    for (const char *bad : {"[ERR]", "", "OK", "nan", "inf"}) {
        ASSERT_TRUE(open(0));
        // The bad reply has to last through the reads of GetAxisPos, GetPos, SetZeroHere and
        // MoveAxisRel, until clearFaults ends it.
        sim->addFault(CardSimFault::answer("#1P", QByteArray(bad), -1));
        double pos = 42;
        EXPECT_FALSE(card.GetAxisPos(1, &pos)) << bad;
        EXPECT_EQ(pos, 42) << bad;
        double x = 42, y = 0;
        EXPECT_FALSE(card.GetPos(&x, &y, nullptr, nullptr)) << bad;
        EXPECT_EQ(x, 42) << bad;
        EXPECT_EQ(y, 4.0) << bad; // the other axis still reads
        double zx = 0, zy = 0;
        card.GetZero(&zx, &zy);
        // This call returns nothing, so the zeros from before and after it are compared. Y can be
        // read, yet neither zero may change.
        card.SetZeroHere(&x, &y);
        double kx = 1, ky = 1;
        card.GetZero(&kx, &ky);
        EXPECT_EQ(kx, zx) << bad;
        EXPECT_EQ(ky, zy) << bad;
        sim->clearLog();
        EXPECT_FALSE(card.MoveAxisRel(1, 1.0)) << bad;
        EXPECT_EQ(requests(), Requests{"#1P"}) << bad; // no move from a guessed start
        sim->clearFaults();
        EXPECT_TRUE(card.GetAxisPos(1, &pos)) << bad;
        EXPECT_EQ(pos, 3.0) << bad;
        card.Close();
        unbindMccLibrary();
    }
}

TEST_F(CardMotion, MoveConvergesOnTheTarget)
{
    sim->setTimeScale(0.05);
    ASSERT_TRUE(open(0));
    ASSERT_TRUE(card.MoveAxis(1, 10.0));
    ASSERT_TRUE(card.MoveXY(-2.0, 3.0)); // overrides X
    // MoveXY sends one command per axis, so the two motors can finish at different times and each
    // is waited for. Reading earlier could catch a position on the way, which the exact
    // comparisons below would not accept.
    ASSERT_TRUE(waitStill(1));
    ASSERT_TRUE(waitStill(2));
    double x = 0, y = 0;
    ASSERT_TRUE(card.GetPos(&x, &y, nullptr, nullptr));
    EXPECT_EQ(x, -2.0);
    EXPECT_EQ(y, 3.0);
    double pos = 0;
    EXPECT_TRUE(card.GetAxisPos(2, &pos));
    EXPECT_EQ(pos, 3.0);
}

TEST_F(CardMotion, AxesOutsideOneToEightSendNothing)
{
    ASSERT_TRUE(open(0));
    for (int axis : {0, 9, -1, 1000}) {
        // An axis out of range leaves the caller's value alone, unlike a card without a
        // connection, which writes -1.
        double pos = 42;
        EXPECT_FALSE(card.GetAxisPos(axis, &pos));
        EXPECT_EQ(pos, 42);
        EXPECT_FALSE(card.MoveAxis(axis, 1.0));
        EXPECT_FALSE(card.MoveAxisRel(axis, 1.0));
        EXPECT_FALSE(card.JogAxis(axis, true));
        card.StopAxis(axis);
        card.StopJog(axis, 10);
        card.KillAxis(axis);
    }
    // Targets that are no number are refused as well.
    EXPECT_FALSE(card.MoveAxis(1, std::numeric_limits<double>::quiet_NaN()));
    // One infinite coordinate refuses the whole pair: the valid 0 for Y is not sent either.
    EXPECT_FALSE(card.MoveXY(std::numeric_limits<double>::infinity(), 0));
    card.SetZero(std::numeric_limits<double>::quiet_NaN(), 0);
    EXPECT_TRUE(requests().isEmpty());
}

// Without a connection each output passed in is set to -1 and the read returns false, so a caller
// that ignores the result does not go on with its old value. Null outputs are skipped.
TEST_F(CardMotion, NotConnectedReadsMinusOneAndSendsNothing)
{
    TTestMccPara p = record();
    ASSERT_TRUE(card.SetPara(p));
    ASSERT_TRUE(card.Config()); // configured, never opened
    double v[4] = {5, 5, 5, 5};
    EXPECT_FALSE(card.GetPos(&v[0], &v[1], &v[2], &v[3]));
    for (double d : v)
        EXPECT_EQ(d, -1.0);
    double w[4] = {5, 5, 5, 5};
    EXPECT_FALSE(card.GetPos2(&w[0], nullptr, &w[2], &w[3]));
    EXPECT_EQ(w[0], -1.0);
    EXPECT_EQ(w[1], 5.0);
    double pos = 5;
    EXPECT_FALSE(card.GetAxisPos(3, &pos));
    EXPECT_EQ(pos, -1.0);

    EXPECT_FALSE(card.MoveXY(1, 1));
    EXPECT_FALSE(card.MoveXY2(1, 1));
    EXPECT_FALSE(card.MoveAxis(1, 1));
    EXPECT_FALSE(card.MoveAxisRel(1, 1));
    EXPECT_FALSE(card.JogAxis(1, true));
    card.StopAxis(1);
    card.StopJog(1, 1000);
    card.KillAxis(1);
    card.Abort();
    card.SetZero(1, 1);
    card.SetZero2(1, 1);
    card.SetZeroHere(&pos, &pos);
    EXPECT_FALSE(card.SendCommand(QStringLiteral("ver")));
    EXPECT_FALSE(card.SendLine(QStringLiteral("G01X1")));
    EXPECT_FALSE(card.OpenBuffer());
    EXPECT_EQ(card.GetBufferCount(), 0);
    EXPECT_EQ(card.GetVariable('I', 124), -1);
    unsigned short word = 0;
    EXPECT_FALSE(card.ReadGpIn(&word, 1));
    EXPECT_FALSE(card.WriteExOut(1, 1));
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_EQ(sim->connectionCount(), 0);
}
