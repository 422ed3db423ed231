/*
 * Checks a serial laser driver byte by byte against a simulated laser. A rig joins the two on one
 * COM port: its line records what the driver writes, setValue() and value() reach the simulator's
 * registers behind the driver's back, and faults added to the simulator spoil its replies. A frame
 * is 1A, a length code, AA, the command, the data, a check byte and EF F0; the check byte is the
 * XOR of all bytes before it. Rows of a table share one rig, so earlier settings carry over to
 * later rows. With the external trigger on, settings go to a scanner object and the line stays
 * quiet.
 */
#include "ByteFrameRig.h"
#include "RecordingScanner.h"

#include "lasers/LASER_GRACE_BLAZER.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimGraceBlazer.h"

#include <algorithm>
#include <cmath>
#include <thread>

using namespace ByteFrame;

namespace {

using L = LASER_GRACE_BLAZER;
using Sim = LaserSimGraceBlazer;

struct GraceRig : Rig<L, Sim>
{
    // The port is a parameter because the lock test needs two rigs at the same time, each on its
    // own line.
    explicit GraceRig(int com = 3) : Rig<L, Sim>(com, TGraceBlazerPara(), "19200,N,8,1") {}
};

// A request frame as the laser checks it.
QByteArray frame(int lengthCode, int command, const char *data)
{
    // The length code is passed in because it does not follow from the data: settings use 6 for
    // two data bytes and for four, queries use 3. The check byte comes from the simulator's own
    // code, so the cases written out in full hex are the ones that test it independently.
    return Sim::frame(quint8(lengthCode), quint8(command), hex(data));
}

} // namespace

TEST(LASER_GRACE_BLAZER, CommandsOnTheLine)
{
    GraceRig rig;
    const double nan = std::nan("");
    // Power is sent as percent * 100, cut to a whole number and limited to 99 %: 100 becomes 9900
    // = 26 AC and 12.345 becomes 1234 = 04 D2. Row order matters for the two queries: getPower
    // returns the low byte of that 04 D2, and getFrequency returns the 28 bits left of 0x7ABCDEF1.
    runCommandCases<GraceRig, L>(
        rig, {
                 {"setFrequency 100000", [](L &l) { return l.setFrequency(100000); },
                  hex("1A 06 AA 23 00 01 86 A0 B2 EF F0"), 1},
                 {"setFrequency keeps 28 bits", [](L &l) { return l.setFrequency(0x7ABCDEF1); },
                  frame(6, 0x23, "0A BC DE F1"), 1},
                 {"setPower 100 is clamped to 99", [](L &l) { return l.setPower(100); },
                  hex("1A 06 AA 25 26 AC 19 EF F0"), 1},
                 {"setPower below 0", [](L &l) { return l.setPower(-3); }, frame(6, 0x25, "00 00"), 1},
                 {"setPower 12.345", [](L &l) { return l.setPower(12.345); }, frame(6, 0x25, "04 D2"), 1},
                 {"setPower not a number", [=](L &l) { return l.setPower(nan); }, "", 0},
                 {"setQSwitch on", [](L &l) { return l.setQSwitch(true); }, hex("1A 06 AA 1E 00 01 A9 EF F0"), 1},
                 {"setQSwitch off", [](L &l) { return l.setQSwitch(false); }, frame(6, 0x1E, "00 00"), 1},
                 {"setShutter open", [](L &l) { return l.setShutter(true); }, frame(6, 0x21, "00 01"), 1},
                 {"setDiode off still sends 00 01", [](L &l) { return l.setDiode(false); }, frame(6, 0x01, "00 01"),
                  1},
                 {"reserved25", [](L &l) { return l.reserved25(0xC7); }, frame(6, 0x22, "00 C7"), 1},
                 {"getPower", [](L &l) { return l.getPower(); }, hex("1A 03 AA 95 00 00 26 EF F0"), 0xD2},
                 {"getFrequency", [](L &l) { return l.getFrequency(); }, frame(3, 0x93, "00 00"), 0x0ABCDEF1},
                 {"setTriggerMode answers its argument", [](L &l) { return l.setTriggerMode(false); }, "", 0},
                 {"setCurrent", [](L &l) { return l.setCurrent(3); }, "", 1},
                 {"getCurrent", [](L &l) { return l.getCurrent(); }, "", 1},
                 {"getTemperature", [](L &l) { return l.getTemperature(); }, "", 0},
                 {"getErrorStatus", [](L &l) { return l.getErrorStatus(); }, "", 1},
                 {"no laser index", [](L &l) { return l.setLaserIndex(true); }, "", 0},
             });
    EXPECT_EQ(rig.value(0x1E), 0u);
    EXPECT_EQ(rig.value(0x21), 1u);
    EXPECT_EQ(rig.value(0x22), 0xC7u);
    // Holds the whole percent of 12.345; the NaN that followed was refused and did not replace it.
    // The stored frequency below keeps all its bits, although 28 of them were sent.
    EXPECT_EQ(rig.laser.power(), 12);
    EXPECT_EQ(rig.laser.frequency(), 0x7ABCDEF1);
}

TEST(LASER_GRACE_BLAZER, QueryRepliesCountOnlyAsWholeFrames)
{
    GraceRig rig;
    rig.setValue(0x23, 100000);      // 00 01 86 A0 in bytes 4 to 7
    rig.setValue(0x25, 0x1234);      // byte 5 is 34
    EXPECT_EQ(rig.laser.getFrequency(), 100000);
    EXPECT_EQ(rig.laser.getPower(), 0x34);

    LaserSimFault cut;
    cut.kind = LaserSimFault::Cut;
    // Six bytes of the power reply still include both data bytes, 12 and 34. A driver that
    // accepted them would return 0x34, so the 0 below shows that the end of the frame is required.
    cut.at = 6;
    cut.times = -1;
    rig.sim->addFault(rig.com, cut);
    EXPECT_EQ(rig.laser.getFrequency(), 0) << "a cut frame is no reply, not its first bytes";
    EXPECT_EQ(rig.laser.getPower(), 0.0);
    TLaserStatus status;
    // A value that no reading would give, so an untouched field can be told from one that was set
    // to 0.
    status.prf = -7;
    EXPECT_FALSE(rig.laser.readStatus(status, TLaserStatus::Frequency));
    EXPECT_EQ(status.prf, -7) << "untouched";
    rig.sim->clearFaults(rig.com);
    EXPECT_EQ(rig.laser.getPower(), 0x34);

    rig.sim->clearFaults(rig.com);
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    silence.times = -1;
    rig.sim->addFault(rig.com, silence);
    EXPECT_EQ(rig.laser.getFrequency(), 0) << "not the bytes of \"COMMUNICATION ERROR\"";
    EXPECT_EQ(rig.laser.getPower(), 0.0);
    EXPECT_FALSE(rig.laser.setShutter(true)) << "an unanswered setting";
    EXPECT_FALSE(rig.laser.reserved25(1));

    rig.sim->clearFaults(rig.com);
    LaserSimFault huge;
    huge.kind = LaserSimFault::Replace;
    huge.bytes = hex("1A 07 AA 93 FF FF FF FF 24 EF F0");
    rig.sim->addFault(rig.com, huge);
    EXPECT_EQ(rig.laser.getFrequency(), 2147483647) << "beyond int saturates";

    // Frames that are not the answer: a wrong check byte, the power's answer to
    // the frequency query, a frame without its end.
    for (const char *bad : {"1A 07 AA 93 00 01 86 A0 00 EF F0", "1A 03 AA 95 12 34 00 EF F0",
                            "1A 07 AA 93 00 01 86 A0 03 EF 00"}) {
        // Each frame has one thing wrong. The first should have the check byte 03; the second is
        // correct in itself but answers command 95; the third has the right check byte and ends in
        // EF 00 where EF F0 belongs.
        SCOPED_TRACE(bad);
        rig.sim->clearFaults(rig.com);
        LaserSimFault wrong;
        wrong.kind = LaserSimFault::Replace;
        wrong.bytes = hex(bad);
        rig.sim->addFault(rig.com, wrong);
        EXPECT_EQ(rig.laser.getFrequency(), 0);
    }
}

TEST(LASER_GRACE_BLAZER, StatusRead)
{
    GraceRig rig;
    rig.laser.setFrequency(100000);
    rig.laser.setPower(3); // sent as 300: the laser's byte 5 is 0x2C
    rig.line.drained();

    // A frequency reading is reported if it lies within 1000 Hz of the value last set, here
    // 100000; otherwise the set value is reported. So 101000 passes, while 98999 and 0 both give
    // 100000, and the read still succeeds.
    const struct {
        const char *name;
        int mask;
        quint32 laserFrequency;
        QByteArray sent;
        int prf;
        int pwf;
    } cases[] = {
        {"0x01 0x02 0x04 fixed, 0x08 untouched", 0x0F, 0, "", -5, -5},
        {"reading within 1000 Hz", 0x10, 101000, frame(3, 0x93, "00 00"), 101000, -5},
        {"reading 1001 Hz below", 0x10, 98999, frame(3, 0x93, "00 00"), 100000, -5},
        {"a reading of 0", 0x10, 0, frame(3, 0x93, "00 00"), 100000, -5},
        {"power reading within 10 %", 0x20, 0, frame(3, 0x95, "00 00"), -5, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the simulated laser alone. The driver still remembers 100000, and that
        // difference is what the frequency rows test.
        rig.setValue(0x23, c.laserFrequency);
        TLaserStatus status;
        status.dio = status.qsw = status.sht = status.ext = status.prf = status.pwf = -5;
        bool ok = false;
        EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, c.mask); }).toHex(' '), c.sent.toHex(' '));
        EXPECT_TRUE(ok);
        EXPECT_EQ(status.prf, c.prf);
        EXPECT_EQ(status.pwf, c.pwf);
        if (c.mask & 0x01) {
            EXPECT_EQ(status.dio, 0);
            EXPECT_EQ(status.qsw, 1);
            EXPECT_EQ(status.sht, 1);
            EXPECT_EQ(status.ext, -5);
        }
    }

    // 0x2C / 100 is 0.44: within 10 of 3 %, truncated to 0; far from 50 %, which stays.
    rig.laser.setPower(50);
    // setPower(50) has just written 5000 to this register, so the small reading has to be put back
    // before the status is read.
    rig.setValue(0x25, 0x2C);
    TLaserStatus status;
    EXPECT_TRUE(rig.laser.readStatus(status, TLaserStatus::Power));
    EXPECT_EQ(status.pwf, 50);

    rig.laser.setTriggerMode(true);
    rig.laser.setFrequency(55000);
    rig.laser.setPower(44);
    // With the external trigger on, the status comes from the values stored in the driver, and the
    // laser is not asked.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.readStatus(status, 0x30)); }), QByteArray());
    EXPECT_EQ(status.prf, 55000);
    EXPECT_EQ(status.pwf, 44);
}

TEST(LASER_GRACE_BLAZER, ExternalTriggerDrivesTheFirstHeadsCardPwm)
{
    GraceRig rig;
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    EXPECT_FALSE(rig.laser.setLaserIndex(true));
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setTriggerMode(true)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(40000)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50.7)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(120)); }), QByteArray());
    // The second and third numbers are twice the whole percent: 95 gives 190, 50.7 is cut to 50
    // and gives 100, and 120 is limited to 99 and gives 198.
    const QList<RecordingScanner::Spwm> expected = {
        {100, 190, 190, false, 1}, // power 95 after construction
        {100, 100, 100, false, 1}, // the truncated percent
        {100, 198, 198, false, 1},
    };
    EXPECT_EQ(scanner.spwm, expected);
    // Without a scanner the setting has nowhere to go and fails. Clearing the pointer also matters
    // because scanner is destroyed before rig, which would otherwise be left pointing to it.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setFrequency(50000));
}

TEST(LASER_GRACE_BLAZER, AClosedPortSendsNothing)
{
    GraceRig rig;
    rig.sim->clearRecords(rig.com);
    rig.laser.closePort();
    // The calls run in the order written, while the table is being built. setTriggerMode(true) has
    // to stay behind the setters, because after it they would address the scanner and no longer
    // test the closed port.
    const struct {
        const char *name;
        double result;
        double expected;
    } closed[] = {
        {"setFrequency", double(rig.laser.setFrequency(1000)), 0},
        {"setPower", double(rig.laser.setPower(10)), 0},
        {"setDiode", double(rig.laser.setDiode(true)), 0},
        {"setQSwitch", double(rig.laser.setQSwitch(true)), 0},
        {"setShutter", double(rig.laser.setShutter(true)), 0},
        {"reserved25", double(rig.laser.reserved25(1)), 0},
        {"getFrequency", double(rig.laser.getFrequency()), 0},
        {"getPower", rig.laser.getPower(), 0},
        {"setTriggerMode keeps its argument", double(rig.laser.setTriggerMode(true)), 1},
        {"setCurrent", double(rig.laser.setCurrent(2)), 1},
    };
    for (const auto &c : closed)
        EXPECT_EQ(c.result, c.expected) << c.name;
    EXPECT_TRUE(rig.laser.connect());
    EXPECT_EQ(rig.line.drained(), QByteArray());
}

TEST(LASER_GRACE_BLAZER, BadReplies)
{
    GraceRig rig;
    // Four different bytes, so a lost or swapped byte changes the result, and not 0, which stands
    // for a failed query.
    rig.setValue(0x23, 0x01020304);
    runBadReplies(
        rig, hex("1A 03 AA 93"), [&] { return double(rig.laser.getFrequency()); }, 0, 0x01020304);
}

TEST(LASER_GRACE_BLAZER, RepliesAreWaitedFor20Ms)
{
    GraceRig rig;
    // Takes away the lower limit for the wait, so that the driver's own 20 ms can be seen.
    rig.laser.setMinimumWait(0);
    rig.line.expectWait(150, 20, [&] { return rig.laser.setShutter(true); });
}

// The first and the second laser share the model's lock: driven from two
// threads on two lines, their write-to-reply windows never overlap.
TEST(LASER_GRACE_BLAZER, TwoLasersShareTheExchangeLock)
{
    GraceRig first(1);
    GraceRig second(2);
    const int count = 8;
    // Holds both threads back until both exist, so that their exchanges really compete and do not
    // run one after the other.
    std::atomic<bool> go{false};
    // One vector for each thread: vector<bool> packs several elements into one byte, so two
    // threads writing to the same vector would disturb each other even at different indices.
    std::vector<bool> answered[2] = {std::vector<bool>(count), std::vector<bool>(count)};
    auto drive = [&](L &laser, std::vector<bool> &got) {
        return std::thread([&laser, &got, &go] {
            laser.setMinimumWait(40);
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < count; ++i)
                got[size_t(i)] = laser.setShutter(i % 2);
        });
    };
    std::thread a = drive(first.laser, answered[0]);
    std::thread b = drive(second.laser, answered[1]);
    go = true;
    a.join();
    b.join();

    // Only exchanges whose driver got the reply: a reply that a busy machine
    // wrote after the driver's wait lies outside its lock and tells nothing.
    struct Window
    {
        qint64 from;
        qint64 to;
    };
    std::vector<Window> windows;
    for (int k = 0; k < 2; ++k) {
        GraceRig &rig = k == 0 ? first : second;
        ASSERT_TRUE(rig.sim->waitForExchanges(rig.com, count, 3000));
        const QList<LaserSimExchange> exchanges = rig.sim->exchanges(rig.com);
        ASSERT_EQ(exchanges.size(), count);
        // Call i belongs to exchange i because every call causes exactly one exchange, which the
        // size check above has confirmed.
        for (int i = 0; i < count; ++i)
            if (answered[k][size_t(i)])
                windows.push_back({exchanges[i].requestNs, exchanges[i].replyNs});
    }
    // Without a minimum the overlap check below could pass on an empty list. At least 8 of the 16
    // exchanges must count.
    EXPECT_GE(windows.size(), size_t(count)) << "most replies came in time";
    std::sort(windows.begin(), windows.end(), [](const Window &x, const Window &y) { return x.from < y.from; });
    // Once sorted by start, comparing neighbours is enough: if every window starts after the one
    // before it has ended, no two can overlap.
    for (size_t i = 1; i < windows.size(); ++i)
        EXPECT_GT(windows[i].from, windows[i - 1].to) << "exchange " << i;
}

TEST(LaserSimGraceBlazer, AnswersItsFrames)
{
    // Stores 100000 first, so that the frequency query in the table has the known answer 00 01 86
    // A0.
    const auto setup = [](Sim &laser) {
        LaserSimAnswer answer;
        laser.respond(hex("1A 06 AA 23 00 01 86 A0 B2 EF F0"), answer);
    };
    // A complete but wrong frame is used up without an answer, an incomplete one takes 0 bytes and
    // waits for the rest. The rows for the length code and the unknown command carry correct check
    // bytes, 25 and F6, so that they are refused for the reason in their name. Noise is dropped up
    // to the 1A, which may begin a frame.
    const std::vector<AnswerCase> cases = {
        {"setting echoed", hex("1A 06 AA 1E 00 01 A9 EF F0"), hex("1A 06 AA 1E 00 01 A9 EF F0"), 9},
        {"frequency setting", hex("1A 06 AA 23 00 01 86 A0 B2 EF F0"), hex("1A 06 AA 23 00 01 86 A0 B2 EF F0"), 11},
        {"frequency query", hex("1A 03 AA 93 00 00 20 EF F0"), Sim::frame(7, 0x93, hex("00 01 86 A0")), 9},
        {"wrong check byte", hex("1A 06 AA 1E 00 01 AA EF F0"), "", 9},
        {"wrong trailer", hex("1A 06 AA 1E 00 01 A9 EF F1"), "", 9},
        {"query with a setting's length code", hex("1A 06 AA 93 00 00 25 EF F0"), "", 9},
        {"unknown command", hex("1A 06 AA 40 00 00 F6 EF F0"), "", 9},
        {"incomplete", hex("1A 06 AA 1E 00"), "", 0},
        {"noise before a frame", "#1\r\n" + hex("1A"), "", 4},
    };
    expectAnswers<Sim>("grace-blazer", setup, cases);
}
