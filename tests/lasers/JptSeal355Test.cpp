/*
 * Checks the JPT SEAL355 driver against a simulated laser on a serial line: the bytes a call
 * sends, its return value and the state it leaves behind. Settings go out in frames of type 0x02
 * and readings are asked for with type 0x01. After setTriggerMode(false), power and frequency go
 * to the scanner card as PWM values instead of onto the line. The driver tests run through JptRig,
 * and within a test the calls build on each other, so their order matters. The last test feeds
 * frames to the simulator alone.
 */
#include "ByteFrameRig.h"
#include "RecordingScanner.h"

#include "lasers/LASER_JPT_SEAL355.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimJptSeal355.h"

#include <cmath>

using namespace ByteFrame;

namespace {

using L = LASER_JPT_SEAL355;
using Sim = LaserSimJptSeal355;

// Joins the driver to its simulator on one COM port at 19200 baud, no parity, 8 data bits and 1
// stop bit. A test sets the register values it wants to read back.
struct JptRig : Rig<L, Sim>
{
    explicit JptRig(int com = 3) : Rig<L, Sim>(com, JPTSEAL355Para(), "19200,N,8,1") {}
};

// Expected bytes of a setting. A negative current must be given as the driver sends it, in 16
// bits: -1 A is -10 tenths, hence 0xFFF6.
QByteArray setting(int command, quint32 data)
{
    return Sim::frame(0x02, quint8(command), data);
}

// A query carries 0 as its data; the reply repeats type and command with the value filled in.
QByteArray query(int command)
{
    return Sim::frame(0x01, quint8(command), 0);
}

} // namespace

TEST(LASER_JPT_SEAL355, CommandsOnTheLine)
{
    JptRig rig;
    // A NaN compares false with any bound, so clamping by comparison would let it through. The two
    // cases using it expect no bytes.
    const double nan = std::nan("");
    // The cases share one laser, so getFrequency gives 99000 only because the case before it left
    // 99 kHz there. Setters that write a frame return 0; setDiode writes none and returns 1.
    // Current is cut to whole amperes and sent in tenths: 12.7 becomes 12, then 120, which is
    // 0x78. The check byte is type, command and data combined by exclusive or, then with 0xA1: for
    // power 50, 02 xor 02 xor 32 is 32, and 32 xor A1 is 93.
    runCommandCases<JptRig, L>(
        rig, {
                 {"frequency query", [](L &l) { return l.getFrequency(); },
                  hex("FE EF FF 01 01 00 00 00 00 00 A1"), 0},
                 {"power 50", [](L &l) { return l.setPower(50); }, hex("FE EF FF 02 02 32 00 00 00 00 93"), 0},
                 {"power 5 is clamped to 10", [](L &l) { return l.setPower(5); }, setting(0x02, 10), 0},
                 {"power 150 is clamped to 100", [](L &l) { return l.setPower(150.9); }, setting(0x02, 100), 0},
                 {"power not a number", [=](L &l) { return l.setPower(nan); }, "", 0},
                 {"setFrequency 10000 is clamped to 20000", [](L &l) { return l.setFrequency(10000); },
                  hex("FE EF FF 02 01 14 00 00 00 00 B6"), 0},
                 {"setFrequency 200000 is clamped to 150000", [](L &l) { return l.setFrequency(200000); },
                  setting(0x01, 150), 0},
                 {"setFrequency 99999 in whole kHz", [](L &l) { return l.setFrequency(99999); }, setting(0x01, 99),
                  0},
                 {"getFrequency", [](L &l) { return l.getFrequency(); }, query(0x01), 99000},
                 {"setCurrent 12.7", [](L &l) { return l.setCurrent(12.7); }, hex("FE EF FF 02 0A 78 00 00 00 00 D1"),
                  0},
                 {"setCurrent 300 in two bytes", [](L &l) { return l.setCurrent(300); }, setting(0x0A, 3000), 0},
                 {"setCurrent -1", [](L &l) { return l.setCurrent(-1); }, setting(0x0A, 0xFFF6), 0},
                 {"setCurrent not a number", [=](L &l) { return l.setCurrent(nan); }, "", 0},
                 {"Q-switch on", [](L &l) { return l.setQSwitch(true); }, hex("FE EF FF 02 04 01 00 00 00 00 A6"),
                  0},
                 {"Q-switch off", [](L &l) { return l.setQSwitch(false); }, setting(0x04, 0), 0},
                 {"shutter open", [](L &l) { return l.setShutter(true); }, setting(0x06, 1), 0},
                 {"the laser's trigger", [](L &l) { return l.setTriggerMode(true); }, setting(0x05, 0), 0},
                 {"setDiode sends nothing", [](L &l) { return l.setDiode(false); }, "", 1},
                 {"getCurrent", [](L &l) { return l.getCurrent(); }, "", 0},
                 {"getTemperature", [](L &l) { return l.getTemperature(); }, "", 0},
                 {"no laser index", [](L &l) { return l.setLaserIndex(true); }, "", 0},
             });
    // The driver remembers 99999 Hz although the laser got 99 kHz, and the refused NaN leaves the
    // power at the clamped 100.
    EXPECT_EQ(rig.laser.frequency(), 99999);
    EXPECT_EQ(rig.laser.power(), 100);
    EXPECT_FALSE(rig.laser.isCardPwm());
    EXPECT_EQ(rig.value(0x04), 0u);
    EXPECT_EQ(rig.value(0x06), 1u);
    EXPECT_EQ(rig.value(0x05), 0u);
}

TEST(LASER_JPT_SEAL355, TheCardsTriggerSendsPowerAndFrequencyToTheCard)
{
    JptRig rig;
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    // The argument is true for the laser's own trigger, so false sends data 1, the inverse.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_FALSE(rig.laser.setTriggerMode(false)); }), setting(0x05, 1));
    EXPECT_TRUE(rig.laser.isCardPwm());
    // Four calls follow but only three records: this one comes before a frequency is set and
    // returns true without reaching the card.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(30000)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(33.3)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(5000)); }), QByteArray());
    // The first number is half of 8000000 / frequency, cut to a whole number; the next two are
    // that times the whole percent times 2 / 100. In the last row 33.3 counts as 33, so 200 x 33 x
    // 2 / 100 = 132.
    const QList<RecordingScanner::Spwm> expected = {
        {133, 133, 133, false, 1}, // 8000000 / 30000 x 0.5 = 133.3; 133 x 50 x 2 / 100
        {133, 87, 87, false, 1},   // 133 x 33 x 2 / 100 = 87.78
        {200, 132, 132, false, 1}, // clamped to 20000 Hz
    };
    EXPECT_EQ(scanner.spwm, expected);

    // While the card has the PWM, the status comes from the driver's remembered values and no
    // query is sent.
    TLaserStatus status;
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.readStatus(status, 0x38)); }), QByteArray());
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 20000);
    EXPECT_EQ(status.pwf, 33);

    // Without a scanner the card path fails. Back on the laser's trigger the same call writes a
    // frame again, and the frame, not the result, shows that it was sent.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setFrequency(40000));
    EXPECT_EQ(rig.line.sentBy([&] { rig.laser.setTriggerMode(true); }), setting(0x05, 0));
    EXPECT_FALSE(rig.laser.isCardPwm());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_FALSE(rig.laser.setFrequency(40000)); }), setting(0x01, 40));
}

TEST(LASER_JPT_SEAL355, StatusRead)
{
    JptRig rig;
    // Raw values in the laser's units: the driver turns 88 into 88000 Hz and 127 into 12.7 A. The
    // current is stored under 0x0A but queried with 0x0F.
    rig.setValue(0x01, 88);  // kHz
    rig.setValue(0x02, 61);  // %
    rig.setValue(0x0A, 127); // tenths of an ampere
    const struct {
        const char *name;
        int mask;
        QByteArray sent;
    } cases[] = {
        {"0x0F fixed", 0x0F, ""},
        {"0x10", 0x10, query(0x01)},
        {"0x20", 0x20, query(0x02)},
        {"0x40 reads nothing", 0x40, ""},
        {"0x80", 0x80, query(0x0F)},
        {"all", 0xFF, query(0x01) + query(0x02) + query(0x0F)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLaserStatus status;
        // -5 marks a field the read has not touched, as no expected reading has that value.
        status.dio = status.qsw = status.sht = status.ext = status.prf = status.pwf = -5;
        status.is = status.ia = -5;
        bool ok = false;
        EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, c.mask); }).toHex(' '), c.sent.toHex(' '));
        EXPECT_TRUE(ok);
        // The masks in the table hold either all four low bits or none, so testing one bit is
        // enough. A case with only some of them would need a finer check.
        const bool fixed = c.mask & 0x01;
        EXPECT_EQ(status.dio, fixed ? 1 : -5);
        EXPECT_EQ(status.qsw, fixed ? 1 : -5);
        EXPECT_EQ(status.sht, fixed ? 1 : -5);
        EXPECT_EQ(status.ext, fixed ? 1 : -5);
        EXPECT_EQ(status.prf, c.mask & 0x10 ? 88000 : -5);
        EXPECT_EQ(status.pwf, c.mask & 0x20 ? 61 : -5);
        EXPECT_EQ(status.is, c.mask & 0x80 ? 12.7 : -5);
        EXPECT_EQ(status.ia, c.mask & 0x80 ? 12.7 : -5);
    }

    // The fault has to outlast a single query, since getFrequency at the end must go unanswered
    // too.
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    silence.times = -1;
    rig.sim->addFault(rig.com, silence);
    TLaserStatus status;
    status.prf = status.pwf = -5;
    status.is = -5;
    EXPECT_FALSE(rig.laser.readStatus(status, 0xF0)) << "a status without replies failed";
    EXPECT_EQ(status.prf, -5) << "fields of unanswered queries untouched";
    EXPECT_EQ(status.pwf, -5);
    EXPECT_EQ(status.is, -5.0);
    EXPECT_EQ(rig.laser.getFrequency(), 0) << "a query without reply reads 0";
}

TEST(LASER_JPT_SEAL355, AClosedPortSendsNothing)
{
    JptRig rig;
    // Starts the record afresh, so that the checks below speak only for what happens from here on.
    rig.sim->clearRecords(rig.com);
    rig.laser.closePort();
    EXPECT_FALSE(rig.laser.setFrequency(50000));
    EXPECT_FALSE(rig.laser.setPower(50));
    EXPECT_FALSE(rig.laser.setCurrent(3));
    EXPECT_FALSE(rig.laser.setQSwitch(true));
    EXPECT_FALSE(rig.laser.setShutter(true));
    EXPECT_FALSE(rig.laser.setTriggerMode(true));
    EXPECT_EQ(rig.laser.getFrequency(), 0);
    // True even with the port closed, because setDiode has nothing to send.
    EXPECT_TRUE(rig.laser.setDiode(true));
    TLaserStatus status;
    status.prf = status.pwf = -5;
    EXPECT_FALSE(rig.laser.readStatus(status, 0xB0));
    // Two untouched fields of -5 add up to -10.
    EXPECT_EQ(status.prf + status.pwf, -10);
    EXPECT_TRUE(rig.laser.connect());
    EXPECT_EQ(rig.line.drained(), QByteArray());
}

TEST(LASER_JPT_SEAL355, BadReplies)
{
    JptRig rig;
    rig.setValue(0x01, 77);
    // A bad reply has to read as 0, just like a missing one; 77000 is the stored 77 kHz.
    runBadReplies(
        rig, hex("FE EF FF 01 01"), [&] { return double(rig.laser.getFrequency()); }, 0, 77000);
}

TEST(LASER_JPT_SEAL355, RepliesAreWaitedFor20Ms)
{
    JptRig rig;
    rig.setValue(0x01, 77);
    rig.laser.setMinimumWait(0);
    // An unanswered query reads 0, so only a reply received in time can give 77000.
    rig.line.expectWait(150, 20, [&] { return rig.laser.getFrequency() == 77000; });
}

TEST(LaserSimJptSeal355, AnswersItsFrames)
{
    const auto setup = [](Sim &laser) {
        laser.setValue(0x01, 20);
        laser.setValue(0x0A, 120);
    };
    // The last number is how many input bytes are used up. A full frame of 11 goes even if it is
    // refused, an incomplete one stays whole, and of the noise case only the four bytes before FE
    // EF go. The unknown command has a correct check byte, so it is the command itself that gets
    // no answer.
    const std::vector<AnswerCase> cases = {
        {"setting echoed", hex("FE EF FF 02 02 32 00 00 00 00 93"), hex("FE EF FF 02 02 32 00 00 00 00 93"), 11},
        {"frequency query", hex("FE EF FF 01 01 00 00 00 00 00 A1"), hex("FE EF FF 01 01 14 00 00 00 00 B5"), 11},
        {"current query", hex("FE EF FF 01 0F 00 00 00 00 00 AF"), hex("FE EF FF 01 0F 78 00 00 00 00 D7"), 11},
        {"wrong check byte", hex("FE EF FF 02 02 32 00 00 00 00 94"), "", 11},
        {"the other header", hex("FF EF FF 02 04 01 00 00 00 00 A6"), "", 11},
        {"unknown command", hex("FE EF FF 02 07 01 00 00 00 00 A5"), "", 11},
        {"incomplete", hex("FE EF FF 02 02 32"), "", 0},
        {"noise before a frame", "#1\r\n" + hex("FE EF"), "", 4},
    };
    expectAnswers<Sim>("jpt-seal355", setup, cases);
}
