/*
 * Checks a serial laser driver against a simulated laser: the exact bytes it sends, how it decodes
 * replies, and what it returns when the port is closed or replies are missing or malformed. Every
 * driver test builds its own YppRig, which joins driver, line and simulator. Expected values often
 * depend on earlier calls on the same rig, because the simulator keeps settings and the driver
 * keeps its frequency, power and trigger mode. The last test feeds raw bytes to the simulator
 * itself, so that the others can rely on its answers.
 */
#include "ByteFrameRig.h"
#include "RecordingScanner.h"

#include "lasers/LASER_YPP_GN_20.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimYppGn20.h"

#include <cmath>

using namespace ByteFrame;

namespace {

using L = LASER_YPP_GN_20;
using Sim = LaserSimYppGn20;

struct YppRig : Rig<L, Sim>
{
    explicit YppRig(int com = 3) : Rig<L, Sim>(com, LASER_YPP_GN_20Para(), "115200,N,8,1") {}
};

// Builds an expected frame from group, command and data bytes with the simulator's own builder.
// Cases spelled out in full hex don't depend on that builder, so they are the ones that pin
// header, count and sum: for 09 32 00 the sum is 09 + 32 = 3B.
QByteArray frame(int group, int command, const char *data)
{
    return Sim::frame(quint8(group), quint8(command), hex(data));
}

} // namespace

// The cases share one rig and their order matters. The internal trigger case must precede
// setFrequency, since in external mode frequency and power go to the scanner and not to the line.
// getFrequency expects 2000 because the simulator still holds the 2000 kHz set just before it.
TEST(LASER_YPP_GN_20, CommandsOnTheLine)
{
    YppRig rig;
    // NaN compares false with both limits, so it needs its own case: no frame goes out and the
    // call returns 0.
    const double nan = std::nan("");
    runCommandCases<YppRig, L>(
        rig, {
                 {"setQSwitch on", [](L &l) { return l.setQSwitch(true); }, hex("55 46 2D 03 00 01 00 01 00"), 1},
                 {"setQSwitch off", [](L &l) { return l.setQSwitch(false); }, frame(0x46, 0x2D, "00 00 00"), 1},
                 {"setPower 50", [](L &l) { return l.setPower(50); }, hex("55 41 70 03 09 32 00 3B 00"), 1},
                 {"setPower 120 is clamped to 99", [](L &l) { return l.setPower(120); },
                  hex("55 41 70 03 09 63 00 6C 00"), 1},
                 {"setPower below 0", [](L &l) { return l.setPower(-4); }, frame(0x41, 0x70, "09 00 00"), 1},
                 {"setPower not a number", [=](L &l) { return l.setPower(nan); }, "", 0},
                 {"setDiode on", [](L &l) { return l.setDiode(true); }, hex("55 00 84 03 00 01 00 01 00"), 1},
                 {"setShutter open", [](L &l) { return l.setShutter(true); }, frame(0x46, 0x32, "00 01 00"), 1},
                 {"setTriggerMode external", [](L &l) { return l.setTriggerMode(true); },
                  hex("55 46 2B 03 00 01 00 01 00"), 1},
                 {"setTriggerMode internal: the same frame", [](L &l) { return l.setTriggerMode(false); },
                  hex("55 46 2B 03 00 01 00 01 00"), 1},
                 {"setFrequency 500000", [](L &l) { return l.setFrequency(500000); },
                  hex("55 46 20 03 F4 01 00 F5 00"), 1},
                 {"setFrequency sends the requested kHz", [](L &l) { return l.setFrequency(2000000); },
                  frame(0x46, 0x20, "D0 07 00"), 1},
                 {"getFrequency", [](L &l) { return l.getFrequency(); }, frame(0x46, 0x1F, "00 00 00"), 2000},
                 {"getPower", [](L &l) { return l.getPower(); }, frame(0x41, 0x7F, "00 00 00"), 0},
                 {"getErrorStatus", [](L &l) { return l.getErrorStatus(); }, frame(0x46, 0x34, "00 00 00"), 0},
                 {"setCurrent sends nothing", [](L &l) { return l.setCurrent(3); }, "", 1},
                 {"getCurrent", [](L &l) { return l.getCurrent(); }, "", 1},
                 {"getTemperature", [](L &l) { return l.getTemperature(); }, "", 0},
                 {"setLaserIndex", [](L &l) { return l.setLaserIndex(true); }, "", 1},
             });
    // The stored frequency is limited to 1000000 Hz although the frame carried the requested 2000
    // kHz (D0 07, low byte first).
    EXPECT_EQ(rig.laser.frequency(), 1000000);
    EXPECT_EQ(rig.laser.power(), 0);
    EXPECT_FALSE(rig.laser.isExternalTrigger());
    EXPECT_TRUE(rig.laser.laserIndex());
    // Both trigger calls send identical bytes, so the simulator counts two frames while only the
    // driver's own flag tells the modes apart.
    EXPECT_EQ(rig.fromLaser<int>([](Sim &r) { return r.triggerFrames(); }), 2);
}

TEST(LASER_YPP_GN_20, RepliesAreReadAtTheirPositions)
{
    YppRig rig;
    // The value is stored under the set command 0x20 but read back by query 0x1F. getFrequency
    // returns kHz, while the status field prf is in Hz, hence 500 and 500000.
    rig.setValue(0x46, 0x20, 500); // F4 01 in bytes 5 and 6
    EXPECT_EQ(rig.laser.getFrequency(), 500);
    TLaserStatus status;
    EXPECT_TRUE(rig.laser.readStatus(status, TLaserStatus::Frequency));
    EXPECT_EQ(status.prf, 500000);

    rig.setValue(0x41, 0x7F, -3);
    EXPECT_EQ(rig.laser.getPower(), -3.0) << "a signed byte";
    rig.setValue(0x41, 0x7F, 0x80);
    EXPECT_EQ(rig.laser.getPower(), -128.0);
    rig.setValue(0x41, 0x7F, 47);
    EXPECT_TRUE(rig.laser.readStatus(status, TLaserStatus::Power));
    EXPECT_EQ(status.pwf, 47);
    rig.setValue(0x46, 0x34, 0xFE);
    EXPECT_EQ(rig.laser.getErrorStatus(), -2);

    // The state byte works as a level, not as separate bits: 0x40 reports the Q-switch on although
    // bit 0x20 is clear. From 0x20 upward qsw is 1, from 0x40 upward sht is 1 too, and 0xC0 shows
    // that the byte is compared unsigned.
    const struct {
        int state;
        int qsw;
        int sht;
    } states[] = {{0x00, 0, 0}, {0x1F, 0, 0}, {0x20, 1, 0}, {0x30, 1, 0}, {0x3F, 1, 0}, {0x40, 1, 1}, {0xC0, 1, 1}};
    for (const auto &s : states) {
        SCOPED_TRACE(s.state);
        rig.setValue(0x46, 0x5D, s.state);
        TLaserStatus st;
        // Starting from -5 proves that readStatus writes both fields, although only two queries go
        // out, for qsw and sht.
        st.dio = st.ext = -5;
        EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.readStatus(st, 0x0F)); }),
                  frame(0x46, 0x5D, "00 00 00") + frame(0x46, 0x5D, "00 00 00"))
            << "one state query for each";
        EXPECT_EQ(st.qsw, s.qsw);
        EXPECT_EQ(st.sht, s.sht);
        EXPECT_EQ(st.dio, 0);
        EXPECT_EQ(st.ext, 1);
    }

    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    // A count of -1 keeps the simulator silent for all the calls that follow, not just the first.
    silence.times = -1;
    rig.sim->addFault(rig.com, silence);
    EXPECT_EQ(rig.laser.getFrequency(), 0);
    EXPECT_EQ(rig.laser.getPower(), 0.0);
    EXPECT_EQ(rig.laser.getErrorStatus(), 0);
    EXPECT_FALSE(rig.laser.setShutter(true));
    EXPECT_FALSE(rig.laser.setTriggerMode(true));
    EXPECT_TRUE(rig.laser.isExternalTrigger()) << "stored before sending";
    TLaserStatus none;
    // Four fields at -5 add up to -20, so the sum below shows that failed reads leave the old
    // values in place.
    none.qsw = none.sht = none.prf = none.pwf = -5;
    EXPECT_FALSE(rig.laser.readStatus(none, 0xFF)) << "a status without replies failed";
    EXPECT_EQ(none.qsw + none.sht + none.prf + none.pwf, -20) << "its fields untouched";
    // ext is filled without a reply. It is 0 here, after external mode was stored, and 1 in the
    // loop above, before this test chose a mode.
    EXPECT_EQ(none.ext, 0);
    EXPECT_FALSE(none.error);
}

TEST(LASER_YPP_GN_20, ExternalTriggerDrivesTheCardPwm)
{
    YppRig rig;
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    rig.laser.setTriggerMode(true);
    // Discards the bytes of the trigger frame, so that the empty results below cover only the
    // calls under test.
    rig.line.drained();
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray());
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency yet";
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(2000000)); }), QByteArray());
    EXPECT_EQ(rig.laser.frequency(), 1000000);
    rig.laser.setLaserIndex(true);
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(100)); }), QByteArray());
    EXPECT_EQ(rig.laser.frequency(), 400000);
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(100)); }), QByteArray());
    // Each entry holds half the period, then the pulse width twice, then the laser index flag. At
    // 400000 Hz the period is 8000000 / 400000 = 20, so the half is 10. A power of 100 is clamped
    // to 99, which gives 20 x 99 / 100 = 19.8.
    const QList<RecordingScanner::Spwm> expected = {
        {4, 4, 4, false, 1},   // 8000000 / 1000000 x 0.5; 8000000 / f x 50 / 100
        {10, 10, 10, true, 1}, // 400000 Hz
        {10, 19.8, 19.8, true, 1},
    };
    EXPECT_EQ(scanner.spwm, expected);
    // Without a scanner there is nothing to drive in external mode, so both setters report
    // failure.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setPower(20));
    EXPECT_FALSE(rig.laser.setFrequency(500000));
}

TEST(LASER_YPP_GN_20, AClosedPortSendsNothing)
{
    YppRig rig;
    rig.sim->clearRecords(rig.com);
    rig.laser.closePort();
    // The calls run while this table is being initialised, so the port must already be closed.
    // setCurrent still returns 1 because it never uses the line.
    const struct {
        const char *name;
        double result;
        double expected;
    } closed[] = {
        {"setDiode", double(rig.laser.setDiode(true)), 0},
        {"setQSwitch", double(rig.laser.setQSwitch(true)), 0},
        {"setShutter", double(rig.laser.setShutter(true)), 0},
        {"setTriggerMode", double(rig.laser.setTriggerMode(false)), 0},
        {"setPower", double(rig.laser.setPower(10)), 0},
        {"setFrequency", double(rig.laser.setFrequency(500000)), 0},
        {"getFrequency", double(rig.laser.getFrequency()), 0},
        {"getPower", rig.laser.getPower(), 0},
        {"getErrorStatus", double(rig.laser.getErrorStatus()), 0},
        {"setCurrent", double(rig.laser.setCurrent(1)), 1},
    };
    for (const auto &c : closed)
        EXPECT_EQ(c.result, c.expected) << c.name;
    // Reopening shows that nothing from the closed calls was held back and that connecting sends
    // no bytes itself.
    EXPECT_TRUE(rig.laser.connect());
    EXPECT_EQ(rig.line.drained(), QByteArray());
}

TEST(LASER_YPP_GN_20, BadReplies)
{
    YppRig rig;
    // Two different bytes reveal a swapped order, which would read as 0x3412.
    rig.setValue(0x46, 0x20, 0x1234);
    runBadReplies(
        rig, hex("55 46 1F"), [&] { return double(rig.laser.getFrequency()); }, 0, 0x1234);
}

TEST(LASER_YPP_GN_20, RepliesAreWaitedFor20Ms)
{
    YppRig rig;
    // Set to 0 so that a configured minimum can't hide the 20 ms expected below.
    rig.laser.setMinimumWait(0);
    rig.line.expectWait(150, 20, [&] { return rig.laser.setShutter(true); });
}

TEST(LaserSimYppGn20, AnswersItsFrames)
{
    // Only the shutter is set, yet the state query answers 0x40, since the simulator derives that
    // byte from the stored settings.
    const auto setup = [](Sim &laser) {
        laser.setValue(0x46, 0x20, 500);
        laser.setValue(0x46, 0x32, 1);
        laser.setValue(0x41, 0x7F, 42);
    };
    // The last number is how many input bytes are consumed. A complete frame takes 9 even when it
    // is rejected without an answer, a partial one takes 0 and waits for the rest, and noise is
    // dropped up to the next 55, here 4 bytes. The case without 09 has a correct sum (08 + 32 =
    // 3A), so only the leading byte can cause its rejection.
    const std::vector<AnswerCase> cases = {
        {"setting echoed", hex("55 46 2D 03 00 01 00 01 00"), hex("55 46 2D 03 00 01 00 01 00"), 9},
        {"frequency query", hex("55 46 1F 03 00 00 00 00 00"), hex("55 46 1F 03 00 F4 01 F5 00"), 9},
        {"state follows the shutter", hex("55 46 5D 03 00 00 00 00 00"), hex("55 46 5D 03 00 40 00 40 00"), 9},
        {"power reading at byte 9", hex("55 41 7F 03 00 00 00 00 00"), hex("55 41 7F 06 00 00 00 00 00 2A 2A 00"), 9},
        {"wrong sum", hex("55 46 2D 03 00 01 00 02 00"), "", 9},
        {"wrong count", hex("55 46 2D 02 00 01 00 01 00"), "", 9},
        {"power without 09", hex("55 41 70 03 08 32 00 3A 00"), "", 9},
        {"unknown command", hex("55 46 77 03 00 00 00 00 00"), "", 9},
        {"incomplete", hex("55 46 2D 03"), "", 0},
        {"noise before a frame", "#1\r\n" + hex("55"), "", 4},
    };
    expectAnswers<Sim>("ypp-gn20", setup, cases);
}
