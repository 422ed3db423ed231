// The flying-scan library's card object against the card simulator: soft
// limits, records, the not-connected answers, buffering, platform modes,
// positions and zeros, IO and correction tables, the observer and the locale.

#include "NumericLocale.h"
#include "VarnokTest.h"
#include "tests/motion/CardFixture.h"

#include "flycut/CFly2DMcc.h"
#include "flycut/TTestMccPara.h"
#include "flyscan/IMccCommandLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using NS_ORV_OFS2::CFly2DMcc;
using FlyMccPara = NS_ORV_OFS2::TTestMccPara;

namespace {

// Keeps a copy of each command and its reply in order of arrival. Both strings come in by
// non-const reference, but are left unchanged here so that observing does not alter the exchange.
class RecordingLog : public NS_ORV_OFS2::IMccCommandLog
{
public:
    void OnExchange(std::string &command, std::string &reply) override { exchanges.emplace_back(command, reply); }
    std::vector<std::pair<std::string, std::string>> exchanges;
};

} // namespace

// Two users share one simulator: the fixture's own connection, opened in SetUp, and mcc, which
// each test sets up itself. Tests drive mcc and then compare the requests the simulator received,
// or its motors and variables.
class Fly2DMcc : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // The motion-control manager's connection on slot 1.
        ASSERT_TRUE(open());
    }

    // The manager's record: card kind 2, card 15, the simulator's link.
    FlyMccPara flyRecord(int mode = 0, double axisScale = 1000.0)
    {
        // Every axis gets the same scale in counts per unit. With the default 1000, a move to 6
        // becomes 6000 counts.
        FlyMccPara p;
        p.type = 2;
        p.cardNo = 15;
        p.linkMode = 1;
        p.port = port;
        std::strcpy(p.address, "127.0.0.1");
        p.platformMode = mode;
        for (double &s : p.scale)
            s = axisScale;
        return p;
    }
    // SetPara, Config and Open as the manager does; the log starts empty.
    void connect(int mode = 0, double axisScale = 1000.0)
    {
        // The configured and opened flags are set here by hand after each successful step, as
        // mcc's calls depend on them. Calling connect() again with another mode replaces the
        // record, which is how a test switches platforms.
        FlyMccPara p = flyRecord(mode, axisScale);
        ASSERT_TRUE(mcc.SetPara(p));
        ASSERT_TRUE(mcc.Config());
        mcc.configured = 1;
        ASSERT_TRUE(mcc.Open());
        mcc.opened = 1;
        sim->clearLog();
    }
    void limits(int motor, double negative, double positive)
    {
        // Limits live in I-variables numbered by motor, in counts: motor 1 uses I113 and I114,
        // motor 4 uses I413 and I414.
        sim->setIVariable(motor * 100 + 13, negative);
        sim->setIVariable(motor * 100 + 14, positive);
    }
    // The requests that are not soft-limit or position reads.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests())
            if (!(r.startsWith('I') && r.size() > 1) && !r.endsWith('P'))
                out << r;
        return out;
    }

    CFly2DMcc mcc;
};

TEST_F(Fly2DMcc, SoftLimitsClampAbsoluteMovesOnly)
{
    connect();
    struct Case
    {
        double negative, positive;
        const char *moveX, *jogUp, *jogDown;
    };
    // The pair counts as set only when the negative limit is below 0 and the positive above it.
    // The move to 6 is 6000 counts, cut to 5000 in the first row and sent whole in the others. A
    // jog turns into a move to the limit when limits are set, and otherwise stays an open-ended
    // "j+" or "j-".
    const Case cases[] = {
        {-1000, 5000, "#1j=5000.0000", "#1j=5000", "#1j=-1000"},
        {0, 0, "#1j=6000.0000", "#1j+", "#1j-"},
        {10, 5000, "#1j=6000.0000", "#1j+", "#1j-"},     // negative limit not below 0
        {-1000, 0, "#1j=6000.0000", "#1j+", "#1j-"},     // positive limit not above 0
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moveX);
        limits(1, c.negative, c.positive);
        limits(2, -1000, 5000);
        sim->clearLog();
        EXPECT_TRUE(mcc.MoveXY(6, 2));
        // All four limits are read before the first axis starts, so both targets are known before
        // anything moves. Axis 2 wants 2000 counts, inside its limits in every row.
        EXPECT_EQ(requests(), (QList<QByteArray>{"I113", "I114", "I213", "I214", c.moveX, "#2j=2000.0000"}));
        sim->clearLog();
        EXPECT_TRUE(mcc.JogAxis(1, 1));
        EXPECT_TRUE(mcc.JogAxis(1, 0));
        EXPECT_EQ(commands(), (QList<QByteArray>{c.jogUp, c.jogDown}));
    }

    // MoveAxis clamps the integer counts.
    limits(3, -1000, 5000);
    sim->clearLog();
    // 7.5 times 1000 is 7500 counts, cut to 5000; this call prints no decimals, unlike MoveXY.
    EXPECT_TRUE(mcc.MoveAxis(3, 7.5));
    EXPECT_EQ(commands(), (QList<QByteArray>{"#3j=5000"}));

    // A relative move becomes absolute while limits are set.
    sim->setMotorPosition(1, 1000);
    limits(1, -1000, 5000);
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveAxisRel(1, 2));
    // The position read gives 1000 and the step of 2 adds 2000, so the absolute target is 3000,
    // which is then checked against the limits.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1P", "I113", "I114", "#1j=3000.0000"}));
    // The motor must have stopped before its position is set again, or the running move could
    // change it.
    ASSERT_TRUE(waitStill(1));
    sim->setMotorPosition(1, 1000);
    limits(1, 0, 0);
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveAxisRel(1, 2));
    // Without limits the relative form "j:" carries the step itself; from 1000 it still ends at
    // 3000.
    EXPECT_EQ(commands(), (QList<QByteArray>{"#1j:2000.0000"}));
    ASSERT_TRUE(waitStill(1));
    EXPECT_DOUBLE_EQ(sim->motorPosition(1), 3000);
}

TEST_F(Fly2DMcc, SetParaRefusesBadRecordsAndRoundsScales)
{
    struct Bad
    {
        const char *what;
        int type, cardNo;
        bool longAddress;
    };
    const Bad bad[] = {
        {"kind 0", 0, 1, false}, {"kind 1", 1, 1, false}, {"kind 3", 3, 1, false},
        {"card 0", 2, 0, false}, {"card 256", 2, 256, false}, {"address without NUL", 2, 1, true},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.what);
        CFly2DMcc fresh;
        // Mode 1 and scale 500 differ from the defaults, so a refused record that was copied in
        // part would show in the checks below. Each case spoils one thing and leaves the rest
        // valid.
        FlyMccPara p = flyRecord(1, 500.0);
        p.type = b.type;
        p.cardNo = b.cardNo;
        if (b.longAddress)
            std::memset(p.address, '1', sizeof p.address);
        EXPECT_FALSE(fresh.SetPara(p));
        EXPECT_EQ(fresh.GetScaleX(), 0);
        EXPECT_EQ(fresh.platformMode, 0);
        EXPECT_EQ(fresh.port, 0);
        EXPECT_EQ(fresh.address[0], '\0');
    }

    // Axes 3 and 4 round up, the others truncate; mode 2 moves Z by the raw scale.
    FlyMccPara p = flyRecord(2);
    p.scale[0] = 1000.7;
    p.scale[2] = 1000.2;
    p.scale[3] = 999.5;
    // The record counts motors from 0 and the object by axis number from 1, so record entry 6 is
    // read back as motor[7].
    p.motor[6] = 11;
    ASSERT_TRUE(mcc.SetPara(p));
    // 1000.7 is cut to 1000, while 1000.2 becomes 1001 and 999.5 becomes 1000. The unrounded Z
    // scale is kept beside the rounded one.
    EXPECT_EQ(mcc.GetScaleX(), 1000);
    EXPECT_EQ(mcc.GetScaleZ(), 1001);
    EXPECT_EQ(mcc.GetScaleW(), 1000);
    EXPECT_DOUBLE_EQ(mcc.rawScaleZ, 1000.2);
    EXPECT_EQ(mcc.motor[7], 11);
    EXPECT_STREQ(mcc.address, "127.0.0.1");
    mcc.opened = 1;
    limits(3, -100, 100); // ignored for the fractional axes
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveAxis(3, 1));
    EXPECT_TRUE(mcc.MoveAxis(4, 2));
    // Both moves use the raw scale: 1 × 1000.2 is cut to 1000, and 2 × 999.5 gives 1999 where the
    // rounded scale would give 2000. The limit of 100 is neither read nor applied.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#3j=1000", "#4j=1999"}));
}

TEST_F(Fly2DMcc, NotOpenedTouchesNothingAndReportsMinusOne)
{
    FlyMccPara p = flyRecord();
    // The record is accepted but opened stays 0. The fixture's own connection is up, so a call
    // that skipped the opened check could reach the simulator and show in the log.
    ASSERT_TRUE(mcc.SetPara(p));
    sim->clearLog();
    char reply[64] = "stale";
    EXPECT_FALSE(mcc.GetResponse(reply, sizeof reply, "ver"));
    EXPECT_FALSE(mcc.SendCommand("ver"));
    EXPECT_FALSE(mcc.SendLine("G01X1"));
    uint16_t word = 7;
    int32_t wide = 7;
    EXPECT_FALSE(mcc.ReadGpIn(&word, 1));
    EXPECT_FALSE(mcc.ReadGpOut(&word, 1));
    EXPECT_FALSE(mcc.WriteGpOut(1, 1));
    EXPECT_FALSE(mcc.ReadExIn(&wide, 1));
    EXPECT_FALSE(mcc.WriteExOut(1, 1));
    EXPECT_FALSE(mcc.ReadExOut(&wide, 1));
    EXPECT_FALSE(mcc.ReadH24ExIn(&wide, 1));
    EXPECT_FALSE(mcc.WriteH24ExOut(1, 1));
    // An unopened card looks like an empty buffer, not a full one, so code that waits for room or
    // for the end does not hang on it.
    EXPECT_EQ(mcc.GetBufferCount(), 0);
    EXPECT_TRUE(mcc.IsBufferEmpty());
    EXPECT_FALSE(mcc.IsBufferFull());
    EXPECT_EQ(mcc.GetVariable('P', 110), -1);
    double a = 0, x = 0, y = 0, z = 0, w = 0;
    // Position reads return true even here; the -1 in the output is the only sign that nothing was
    // read. Null outputs are skipped.
    EXPECT_TRUE(mcc.GetAxisPos(1, &a));
    EXPECT_EQ(a, -1);
    EXPECT_TRUE(mcc.GetPos(&x, &y, nullptr, &w));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(w, -1);
    // Cleared so that the -1 values below must come from GetPos2 and not from the call before.
    x = y = 0;
    EXPECT_TRUE(mcc.GetPos2(&x, &y, &z, nullptr));
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(z, -1);
    EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').constData();
}

TEST_F(Fly2DMcc, OpenBufferConnectsItselfOnce)
{
    // The card keeps the zeros in P-variables: P110 and P210 for X and Y of the first head, P120
    // and P220 for the second.
    sim->setPVariable(110, 12.5);
    sim->setPVariable(210, -3.25);
    sim->setPVariable(120, 1);
    sim->setPVariable(220, 2);
    FlyMccPara p = flyRecord();
    ASSERT_TRUE(mcc.SetPara(p));
    sim->clearLog();
    // The scale is non-zero only around this call so that its waiting can be measured; the rest of
    // the test runs at 0.0.
    KWait::setTimeScale(0.5);
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(mcc.OpenBuffer());
    EXPECT_GE(t.elapsed(), 50);
    KWait::setTimeScale(0.0);
    // The zeros are read while connecting, before the buffer opens, so positions can be converted
    // from the first line on.
    EXPECT_EQ(requests(), (QList<QByteArray>{"P110", "P210", "P120", "P220", "open buffer"}));
    EXPECT_TRUE(mcc.configured);
    EXPECT_TRUE(mcc.opened);
    EXPECT_TRUE(mcc.IsBufferOpen());
    EXPECT_TRUE(sim->bufferOpen());
    // Machine is work plus zero: 1 + 12.5 = 13.5. Work is machine minus zero: 0 - (-3.25) = 3.25.
    EXPECT_DOUBLE_EQ(mcc.ToMachineX(1), 13.5);
    EXPECT_DOUBLE_EQ(mcc.ToWorkY(0), 3.25);
    double zx = 0, zy = 0;
    mcc.GetZero2(&zx, &zy);
    EXPECT_EQ(zx, 1);
    EXPECT_EQ(zy, 2);

    sim->clearLog();
    // An open buffer is reported as success without a request, so callers may repeat the call.
    EXPECT_TRUE(mcc.OpenBuffer());
    EXPECT_TRUE(requests().isEmpty());

    // Twelve waiting lines are not full, thirteen are (nothing runs).
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(mcc.SendLine("G01X" + std::to_string(i)));
    EXPECT_EQ(mcc.GetBufferCount(), 12);
    EXPECT_FALSE(mcc.IsBufferFull());
    EXPECT_FALSE(mcc.IsBufferEmpty());
    ASSERT_TRUE(mcc.SendLine("G01X12"));
    EXPECT_TRUE(mcc.IsBufferFull());
    EXPECT_EQ(sim->programLines().size(), 13);

    sim->clearLog();
    mcc.CloseBuffer();
    EXPECT_FALSE(mcc.IsBufferOpen());
    EXPECT_FALSE(sim->bufferOpen());
    // The second close finds the buffer already closed and sends nothing, hence the single
    // request.
    mcc.CloseBuffer();
    EXPECT_EQ(requests(), (QList<QByteArray>{"close buffer"}));
    // The manager's connection still serves the program's driver.
    EXPECT_EQ(reply(QStringLiteral("P110")), QByteArray("12.5000"));
}

TEST_F(Fly2DMcc, OpenBufferFailures)
{
    {
        CFly2DMcc off;
        FlyMccPara p = flyRecord();
        ASSERT_TRUE(off.SetPara(p));
        // With autoConnect off, an unconnected object fails at once instead of running SetPara's
        // record through Config and Open.
        off.autoConnect = 0;
        sim->clearLog();
        EXPECT_FALSE(off.OpenBuffer());
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_FALSE(off.configured);
    }
    {
        CFly2DMcc unbound; // no binding: Config fails, nothing is sent
        FlyMccPara p = flyRecord();
        ASSERT_TRUE(unbound.SetPara(p));
        card.Close();
        unbindMccLibrary();
        sim->clearLog();
        EXPECT_FALSE(unbound.OpenBuffer());
        EXPECT_FALSE(unbound.configured);
        // Forces the calls past the opened check so that each has to cope with the absent binding.
        // The answers match those of an unopened card: false, -1 for a variable, 0 for the count.
        unbound.opened = 1;
        char r[16];
        EXPECT_FALSE(unbound.GetResponse(r, sizeof r, "ver"));
        EXPECT_FALSE(unbound.SendLine("G01X1"));
        EXPECT_EQ(unbound.GetVariable('P', 1), -1);
        EXPECT_EQ(unbound.GetBufferCount(), 0);
        EXPECT_FALSE(unbound.LoadCorFile("/nonexistent", 1));
        uint16_t word = 0;
        EXPECT_FALSE(unbound.ReadGpIn(&word, 1));
        EXPECT_TRUE(requests().isEmpty());
        // Restores the connection taken down above; connect() below needs Config to succeed again.
        ASSERT_TRUE(open());
    }
    connect();
    CardSimFault drop;
    drop.kind = CardSimFault::Drop;
    // Only the "open buffer" request is hit, so the connection itself is good and the failed
    // exchange alone must keep the flag at 0.
    drop.match = "open buffer";
    sim->addFault(drop);
    EXPECT_FALSE(mcc.OpenBuffer());
    EXPECT_FALSE(mcc.IsBufferOpen());
    EXPECT_EQ(mcc.bufferOpen, 0);
}

TEST_F(Fly2DMcc, PlatformModes)
{
    // KillAxis formats the number itself, whatever motor the axis has.
    {
        FlyMccPara p = flyRecord();
        // Record entry 2 is axis 3, which now has motor 7. StopAxis goes through that table and
        // sends to 7, while KillAxis sends to 3.
        p.motor[2] = 7;
        ASSERT_TRUE(mcc.SetPara(p));
        mcc.opened = 1;
        sim->clearLog();
        mcc.KillAxis(3);
        mcc.KillAxis(5);
        mcc.StopAxis(3);
        EXPECT_EQ(requests(), (QList<QByteArray>{"#3k", "#5k", "#7k", "#7j/"}));
    }

    // Mode 1: axes 5 and 6 are axes 1 and 4.
    connect(1);
    limits(1, -1000, 5000);
    limits(4, -2000, 3000);
    sim->clearLog();
    mcc.KillAxis(5);
    mcc.KillAxis(6);
    KWait::setTimeScale(0.1);
    QElapsedTimer t;
    t.start();
    mcc.StopAxis(5);
    EXPECT_GE(t.elapsed(), 100);
    KWait::setTimeScale(0.0);
    mcc.StopJog(6, 10);
    // The first two come from KillAxis, the "#1k" and "#1j/" pair from StopAxis(5), and the last
    // from StopJog, which sends no kill.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1k", "#4k", "#1k", "#1j/", "#4j/"}));
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveXY2(9, -5));
    // 9000 counts are cut to 5000 by axis 1's limit and -5000 to -2000 by axis 4's, so the second
    // head obeys the limits of the axes it is mapped to.
    EXPECT_EQ(requests(), (QList<QByteArray>{"I113", "I114", "I413", "I414", "#1j=5000.0000", "#4j=-2000.0000"}));
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveAxis(6, 1));
    EXPECT_EQ(commands(), (QList<QByteArray>{"#4j=1000"}));

    // Mode 0: head 2 has axes 5 and 6, without soft limits.
    connect(0);
    sim->clearLog();
    EXPECT_TRUE(mcc.MoveXY2(1, 2));
    EXPECT_EQ(requests(), (QList<QByteArray>{"#5j=1000.0000", "#6j=2000.0000"}));

    // Modes 2 and 3 have no second head on axes 5 and 6.
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        connect(mode);
        // If GetPos2 did read motor 5, x2 would change from 77.
        sim->setMotorPosition(5, 4000);
        sim->clearLog();
        EXPECT_TRUE(mcc.MoveXY2(1, 2));
        EXPECT_TRUE(requests().isEmpty());
        double x2 = 77, y2 = 88, z = 0;
        EXPECT_TRUE(mcc.GetPos2(&x2, &y2, &z, nullptr));
        EXPECT_EQ(x2, 77);
        EXPECT_EQ(y2, 88);
        sim->clearLog();
        // The arguments are both input and output. No position is read in these modes, so the
        // caller's 77 and 88 are themselves stored as the zeros.
        mcc.SetZeroHere2(&x2, &y2);
        EXPECT_EQ(requests(), (QList<QByteArray>{"P120=77.0000", "P220=88.0000"}));
        double zx = 0, zy = 0;
        mcc.GetZero2(&zx, &zy);
        EXPECT_EQ(zx, 77);
        EXPECT_EQ(zy, 88);
        EXPECT_DOUBLE_EQ(sim->pVariable(220), 88);
    }
}

TEST_F(Fly2DMcc, PositionsAndZeros)
{
    // Must be set before connect(), since the zeros are read from the card while connecting.
    sim->setPVariable(110, 10);
    sim->setPVariable(210, 20);
    sim->setPVariable(120, 3);
    connect();
    sim->setMotorPosition(1, 15000);
    sim->setMotorPosition(2, 30000);
    sim->setMotorPosition(3, 500);
    sim->setMotorPosition(5, 7000);
    double x = 0, y = 0, z = 0;
    EXPECT_TRUE(mcc.GetPos(&x, &y, &z, nullptr));
    // 15000 / 1000 - 10 = 5 and 30000 / 1000 - 20 = 10; Z has no zero, so 500 counts are 0.5.
    EXPECT_DOUBLE_EQ(x, 5);
    EXPECT_DOUBLE_EQ(y, 10);
    EXPECT_DOUBLE_EQ(z, 0.5);
    double a = 0;
    EXPECT_TRUE(mcc.GetAxisPos(5, &a));
    EXPECT_DOUBLE_EQ(a, 4); // 7 mm minus the head-2 zero
    double x2 = 0;
    EXPECT_TRUE(mcc.GetPos2(&x2, nullptr, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(x2, 4);

    sim->clearLog();
    mcc.SetZeroHere(&x, &y);
    // The new zero is the machine position, 15 and 30, not the work position 5 and 10, and the
    // same values are handed back through the pointers.
    EXPECT_EQ(requests(), (QList<QByteArray>{"#1P", "#2P", "P110=15.0000", "P210=30.0000"}));
    EXPECT_DOUBLE_EQ(x, 15);
    EXPECT_DOUBLE_EQ(y, 30);
    sim->clearLog();
    double zx = 0, zy = 0;
    // Answered from the object's own copy, without asking the card.
    mcc.GetZero(&zx, &zy);
    EXPECT_DOUBLE_EQ(zx, 15);
    EXPECT_DOUBLE_EQ(zy, 30);
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_DOUBLE_EQ(sim->pVariable(110), 15);

    mcc.SetZero(1.25, -2);
    EXPECT_DOUBLE_EQ(sim->pVariable(210), -2);
    // 11.25 - 1.25 = 10, so the new zero is in use at once.
    EXPECT_DOUBLE_EQ(mcc.ToWorkX(11.25), 10);
    // GetVariable returns a whole number, so the stored 1.25 reads as 1.
    EXPECT_EQ(mcc.GetVariable('P', 110), 1);
    EXPECT_EQ(mcc.GetVariable('I', 999), 0);

    // Mode 2 reports axis 5 without a zero.
    connect(2);
    EXPECT_TRUE(mcc.GetAxisPos(5, &a));
    // 7000 counts are 7; the second head's zero of 3, still on the card, is not subtracted in this
    // mode.
    EXPECT_DOUBLE_EQ(a, 7);

    sim->setMotorPosition(9, 1234.5);
    sim->setMotorPosition(10, -42);
    double gx = 0, gy = 0;
    EXPECT_TRUE(mcc.GetGalvoPos(&gx, &gy));
    // Motors 9 and 10 come back as raw counts, with neither scale nor zero applied.
    EXPECT_DOUBLE_EQ(gx, 1234.5);
    EXPECT_DOUBLE_EQ(gy, -42);
}

TEST_F(Fly2DMcc, IoWordsAndCorrectionTables)
{
    connect();
    // The value comes first and the word number second, in this and the other writes.
    EXPECT_TRUE(mcc.WriteGpOut(8, 1));
    EXPECT_EQ(requests(), (QList<QByteArray>{"*GPOUT1=8"}));
    EXPECT_EQ(sim->gpOut(1), 8);
    sim->setGpIn(2, 0xBEEF);
    uint16_t word = 0;
    EXPECT_TRUE(mcc.ReadGpIn(&word, 2));
    EXPECT_EQ(word, 0xBEEF);
    EXPECT_TRUE(mcc.ReadGpOut(&word, 1));
    EXPECT_EQ(word, 8);
    // A negative, the largest and a zero value must survive the trip through text; back starts at
    // 1 so that reading 0 is visible.
    for (int32_t v : {int32_t(-123456789), int32_t(0x7fffffff), int32_t(0)}) {
        int32_t back = 1;
        EXPECT_TRUE(mcc.WriteExOut(v, 3));
        EXPECT_TRUE(mcc.ReadExOut(&back, 3));
        EXPECT_EQ(back, v);
    }
    sim->setL32In(1, -5);
    sim->setH24In(1, 0x123456);
    int32_t in = 0;
    EXPECT_TRUE(mcc.ReadExIn(&in, 1));
    EXPECT_EQ(in, -5);
    EXPECT_TRUE(mcc.ReadH24ExIn(&in, 1));
    EXPECT_EQ(in, 0x123456);
    EXPECT_TRUE(mcc.WriteH24ExOut(99, 1));
    EXPECT_EQ(sim->h24Out(1), 99);
    // The card client refuses a read without a place for the word.
    EXPECT_FALSE(mcc.ReadGpIn(nullptr, 1));

    const QString path = VarnokTest::writeFile(QStringLiteral("head.cor"), QByteArray(16900, '\0'));
    EXPECT_TRUE(mcc.LoadCorFile(QFile::encodeName(path).constData(), 2));
    EXPECT_FALSE(sim->correctionTable(2).isEmpty());
    EXPECT_TRUE(sim->correctionTable(1).isEmpty());
    // Missing, cut and null files must be refused before a transfer begins, so the count may not
    // rise.
    const int downloads = sim->downloadCount();
    EXPECT_FALSE(mcc.LoadCorFile(QFile::encodeName(path + ".missing").constData(), 1));
    const QString cut = VarnokTest::writeFile(QStringLiteral("cut.cor"), QByteArray(100, '\0'));
    EXPECT_FALSE(mcc.LoadCorFile(QFile::encodeName(cut).constData(), 1));
    EXPECT_FALSE(mcc.LoadCorFile(nullptr, 1));
    EXPECT_EQ(sim->downloadCount(), downloads);
}

TEST_F(Fly2DMcc, ObserverSeesEveryExchangeInTheCLocale)
{
    // German formatting writes 1.5 as "1,5", which would corrupt a command; the test needs that
    // locale to be installed.
    NumericLocale numeric("de_DE.UTF-8");
    ASSERT_TRUE(numeric.active());
    RecordingLog log;
    FlyMccPara p = flyRecord();
    p.cmdLog = &log;
    ASSERT_TRUE(mcc.SetPara(p));
    ASSERT_TRUE(mcc.Config());
    ASSERT_TRUE(mcc.Open());
    mcc.opened = 1;
    sim->setPVariable(7, 2.5);
    // Wide enough to clamp nothing, yet set, so the relative move takes its absolute form.
    limits(1, -100000, 100000);

    char reply[32];
    EXPECT_TRUE(mcc.GetResponse(reply, sizeof reply, "P7"));
    EXPECT_TRUE(mcc.MoveXY(1.5, 2.25));
    EXPECT_TRUE(mcc.MoveAxisRel(1, 0.125));
    mcc.SetZeroHere(nullptr, nullptr);
    // True means the exchange took place; the card's "[ERR]" is visible in the reply, not in the
    // result.
    EXPECT_TRUE(mcc.SendCommand("nonsense"));

    // One for P7, two for MoveXY, one for the relative move, two for the zeros and one for the
    // last command. The limit and position reads made on the way are not passed to the observer.
    ASSERT_EQ(log.exchanges.size(), 7u);
    const std::pair<std::string, std::string> expected[] = {
        {"P7", "2.5000"}, {"#1j=1500.0000", "OK"}, {"#2j=2250.0000", "OK"},
    };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(log.exchanges[i], expected[i]);
    // rfind with position 0 tests whether the string starts with the text.
    EXPECT_EQ(log.exchanges[4].first.rfind("P110=", 0), 0u);
    EXPECT_EQ(log.exchanges[6], std::make_pair(std::string("nonsense"), std::string("[ERR]")));
    for (const auto &e : log.exchanges)
        EXPECT_EQ(e.first.find(','), std::string::npos) << e.first;
    for (const QByteArray &r : requests())
        EXPECT_FALSE(r.contains(',')) << r.constData();
}

TEST_F(Fly2DMcc, AxisOutsideOneToEightSendsNothing)
{
    connect();
    // 0 and 9 are the nearest values outside the range. Kill and stop calls return nothing, so for
    // them the empty request log at the end is the check.
    for (int axis : {0, 9, -1, 1000}) {
        SCOPED_TRACE(axis);
        double v = 5;
        EXPECT_FALSE(mcc.GetAxisPos(axis, &v));
        EXPECT_EQ(v, 5);
        EXPECT_FALSE(mcc.MoveAxis(axis, 1));
        EXPECT_FALSE(mcc.JogAxis(axis, 1));
        EXPECT_FALSE(mcc.MoveAxisRel(axis, 1));
        mcc.KillAxis(axis);
        mcc.StopAxis(axis);
        mcc.StopJog(axis, 0);
    }
    // A move to a target that is no number is not sent either.
    EXPECT_FALSE(mcc.MoveXY(std::nan(""), 1));
    // 1e300 is finite, but no motor count can hold it once scaled.
    EXPECT_FALSE(mcc.MoveAxis(1, 1e300));
    EXPECT_TRUE(requests().isEmpty()) << requests().join(' ').constData();
}

TEST_F(Fly2DMcc, HostileRepliesReadAsZero)
{
    connect();
    struct Case
    {
        const char *reply;
        double counts; // what "#1P" reads as
    };
    // Parsing takes the leading number and stops at the first character that does not fit: "-7,5"
    // gives -7, and so -0.007 after scaling. Text without a number, nan and values too large for a
    // double give 0, never infinity.
    const Case cases[] = {
        {"[ERR]", 0}, {"nan", 0}, {"1e999", 0}, {"", 0}, {"  12.5abc", 12.5}, {"-7,5", -7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        sim->addFault(CardSimFault::answer("#1P", c.reply));
        // Starts at 99 so that a 0 must have been written by the call, which still returns true.
        double x = 99;
        EXPECT_TRUE(mcc.GetAxisPos(1, &x));
        EXPECT_DOUBLE_EQ(x, c.counts / 1000.0);
    }
    // A line count that is no number is an empty buffer; a huge one is full.
    sim->addFault(CardSimFault::answer("PR", "B,I,0"));
    EXPECT_TRUE(mcc.IsBufferEmpty());
    sim->addFault(CardSimFault::answer("PR", "99999999999999,B,0"));
    EXPECT_TRUE(mcc.IsBufferFull());
    // Limits beyond the integer range saturate and still clamp.
    sim->addFault(CardSimFault::answer("I113", "-1e30"));
    sim->addFault(CardSimFault::answer("I114", "4000"));
    sim->clearLog();
    EXPECT_TRUE(mcc.JogAxis(1, 0));
    // -1e30 saturates at the lowest 32-bit integer, and since 4000 is above 0 the pair still
    // counts as set, so the jog becomes a move to that limit.
    EXPECT_EQ(requests().last(), QByteArray("#1j=-2147483648"));
    // A cut reply (longer than the buffer) fails the exchange.
    sim->addFault(CardSimFault::answer("P7", QByteArray(300, '7')));
    char reply[16];
    EXPECT_FALSE(mcc.GetResponse(reply, sizeof reply, "P7"));
    // Even after the failure the caller's buffer must hold a terminated string.
    EXPECT_LT(std::strlen(reply), sizeof reply);
}
