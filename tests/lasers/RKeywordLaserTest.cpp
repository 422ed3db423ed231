/*
 * Tests three serial lasers through their shared UvSerialLaser interface, each against a simulator
 * of its own model. The helpers turn one Which value into a matching driver, parameter record and
 * simulator, and makeRig joins them in a LaserRig with a scanner that records what reaches the
 * card. Tables of calls then state the return value and the exact bytes expected on the line, and
 * status reads pick their fields by a bit mask. In external trigger mode power and frequency go to
 * the scanner instead of the line, so several tests use different numbers on the two sides to show
 * which one was read.
 */
#include "LaserRig.h"

#include "lasers/LASER_HAIMUXING_NAMELESS.h"
#include "lasers/LASER_KAIPULIN_PICOSECOND.h"
#include "lasers/LASER_LUOGEN_LNS532.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimRKeyword.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// The order matters: whichName uses the value as an index into its names.
enum Which { Haimuxing, Luogen, Kaipulin };

const char *whichName(Which w)
{
    static const char *names[] = {"HAIMUXING", "LUOGEN", "KAIPULIN"};
    return names[w];
}

std::unique_ptr<UvSerialLaser> makeLaser(Which w)
{
    switch (w) {
    case Haimuxing: return std::make_unique<LASER_HAIMUXING_NAMELESS>();
    case Luogen: return std::make_unique<LASER_LUOGEN_LNS532>();
    case Kaipulin: return std::make_unique<LASER_KAIPULIN_PICOSECOND>();
    }
    // Reached only by a value outside the enum; the callers here use the result without a null
    // check.
    return nullptr;
}

// The record has to fit the driver of the same Which, since configure() refuses the record of
// another model.
std::unique_ptr<TLaserUVPara> makeRecord(Which w)
{
    switch (w) {
    case Haimuxing: return std::make_unique<LASER_HAIMUXING_NAMELESSPara>();
    case Luogen: return std::make_unique<LUOGENLNS532Para>();
    case Kaipulin: return std::make_unique<KAIPULIN_PICOSECONDPara>();
    }
    return nullptr;
}

std::unique_ptr<LaserRig> makeRig(Which w)
{
    // Whatever is neither of the first two becomes Kaipulin, so a new model needs its own branch
    // here as well as in the two switches.
    const LaserSimRKeyword::Model model = w == Haimuxing ? LaserSimRKeyword::Haimuxing
                                          : w == Luogen  ? LaserSimRKeyword::Luogen
                                                         : LaserSimRKeyword::Kaipulin;
    // The parameter record is a temporary that is destroyed at the end of this statement, so the
    // rig can use it only while it is being constructed.
    return std::make_unique<LaserRig>(makeLaser(w), *makeRecord(w), std::make_unique<LaserSimRKeyword>(model));
}

using Spwm = RecordingScanner::Spwm;

} // namespace

TEST(RKeywordLasers, RecordsNamesAndStartingState)
{
    const struct {
        Which which;
        const char *modelName;
        int type;
    } models[] = {
        {Haimuxing, "LASER_HAIMUXING_NAMELESS", 19},
        {Luogen, "LASER_LUOGEN_LNS532", 25},
        {Kaipulin, "LASER_KAIPULIN_PICOSECOND", 27},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(whichName(m.which));
        auto laser = makeLaser(m.which);
        EXPECT_STREQ(laser->modelName(), m.modelName);
        EXPECT_EQ(makeRecord(m.which)->type, m.type);
        EXPECT_FALSE(laser->isExternalTrigger());
        EXPECT_EQ(laser->power(), 95);
        EXPECT_EQ(laser->frequency(), 0);
        // Any record but the laser's own would do: Haimuxing is tried with Kaipulin's and the
        // others with Haimuxing's. A refused record must leave the port at 0.
        const Which other = m.which == Haimuxing ? Kaipulin : Haimuxing;
        EXPECT_FALSE(laser->configure(*makeRecord(other), 5, QStringLiteral("9600,N,8,1")));
        EXPECT_EQ(laser->port(), 0);
        EXPECT_TRUE(laser->configure(*makeRecord(m.which), 5, QStringLiteral("9600,N,8,1")));
        EXPECT_EQ(laser->port(), 5);
    }
}

TEST(Haimuxing, Settings)
{
    auto rig = makeRig(Haimuxing);
    ASSERT_TRUE(rig->ready);
    // The rows share one laser and build on each other. Power is cut to whole percent and sent in
    // tenths, so 55.5 gives 550, and 150 is held at 100 and sent as 1000. Current is rounded to
    // tenths, 2.26 to 23, which is why getCurrent reads 2.3 later; the refused -1 in between sends
    // nothing. An empty last column means that no bytes go out, whatever the call returns.
    // External trigger comes last because power and frequency would go to the card after it.
    runSettingRows(*rig, {
        {"setPower(55.5)", [](UvSerialLaser &l) { return l.setPower(55.5); }, 1, "SFR 550\r\n"},
        {"setPower(150)", [](UvSerialLaser &l) { return l.setPower(150); }, 1, "SFR 1000\r\n"},
        {"remembered power", [](UvSerialLaser &l) { return l.power(); }, 100, ""},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 1, ""},
        {"setDiode(false)", [](UvSerialLaser &l) { return l.setDiode(false); }, 0, ""},
        {"setCurrent(2.26)", [](UvSerialLaser &l) { return l.setCurrent(2.26); }, 1, "SC 23\r\n"},
        {"setCurrent(-1)", [](UvSerialLaser &l) { return l.setCurrent(-1); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 2.3, "RCS\r\n"},
        {"setFrequency(45000)", [](UvSerialLaser &l) { return l.setFrequency(45000); }, 1, "SF 45000\r\n"},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 1, "QSW=1\r\n"},
        {"setShutter(false)", [](UvSerialLaser &l) { return l.setShutter(false); }, 1, "SS 0\r\n"},
        {"setLaserIndex(true)", [](UvSerialLaser &l) { return l.setLaserIndex(true); }, 0, ""},
        {"getTemperature", [](UvSerialLaser &l) { return l.getTemperature(); }, 0, ""},
        {"getErrorStatus", [](UvSerialLaser &l) { return l.getErrorStatus(); }, 0, ""},
        {"setTriggerMode(true)", [](UvSerialLaser &l) { return l.setTriggerMode(true); }, 1, ""},
    });
    // No row may have reached the card, as power and frequency were set before external trigger
    // was switched on.
    EXPECT_TRUE(rig->scanner.spwm.isEmpty());
}

TEST(Haimuxing, StatusRead)
{
    auto rig = makeRig(Haimuxing);
    ASSERT_TRUE(rig->ready);
    // These values are put straight into the simulator and differ from those set through the
    // driver below, so each row shows whether a number was asked for or remembered.
    rig->withLaser<LaserSimRKeyword>([](LaserSimRKeyword &l) {
        l.frequency = 60000;
        l.power = 730;
        l.currentTenths = 31;
    });
    // Has to come before the power and frequency; otherwise they would go over the line and
    // overwrite the simulator's 730 and 60000.
    rig->laser->setTriggerMode(true);
    rig->laser->setPower(42);         // remembered; to the card
    rig->laser->setFrequency(80000);  // remembered; to the card
    // Each row gives the trigger mode, the mask of fields to read, the bytes expected and the
    // fields that must change; an empty function means that none do. Mask 0x38 joins trigger 0x08,
    // frequency 0x10 and power 0x20. In external mode nothing is asked, and the remembered 42
    // percent is reported in tenths as 420, the same unit as the laser's own 730.
    runStatus(*rig, {
        {"diode, Q-switch, shutter on without asking", false, 0x07, "",
         [](TLaserStatus &s) { s.dio = s.qsw = s.sht = 1; }},
        {"trigger flag", false, 0x08, "", [](TLaserStatus &s) { s.ext = 0; }},
        {"frequency asked", false, 0x10, "RF\r\n", [](TLaserStatus &s) { s.prf = 60000; }},
        {"power asked", false, 0x20, "PFR\r\n", [](TLaserStatus &s) { s.pwf = 730; }},
        {"currents", false, 0x80, "RCR\r\n", [](TLaserStatus &s) { s.is = s.ia = 3.1; }},
        {"first current alone writes nothing", false, 0x40, "", [](TLaserStatus &) {}},
        {"external: remembered values", true, 0x38, "",
         [](TLaserStatus &s) { s.ext = 1, s.prf = 80000, s.pwf = 420; }},
    });
}

TEST(Haimuxing, ClosedPortSilenceAndOddNumbers)
{
    auto rig = makeRig(Haimuxing);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;

    // On a closed port every call fails without sending, and the status read sets the error flag
    // but gives no text. An open but silent laser, further down, does give one.
    laser.closePort();
    TLaserStatus s;
    const QByteArray sent = rig->sentDuring([&] {
        EXPECT_FALSE(laser.setPower(50));
        EXPECT_FALSE(laser.setQSwitch(true));
        EXPECT_EQ(laser.getCurrent(), -1.0);
        EXPECT_FALSE(laser.readStatus(s, 0x10));
    });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(s.error);
    EXPECT_TRUE(s.errorText.isEmpty());
    // Makes the closed port usable again for the checks that follow.
    ASSERT_TRUE(laser.connect());

    // Unanswered, settings and queries alike fail.
    rig->addFault(LaserSimFault::Silence);
    EXPECT_FALSE(laser.setPower(50));
    EXPECT_FALSE(laser.setFrequency(40000));
    EXPECT_EQ(laser.getCurrent(), -1.0);
    // Cleared because the error flag is still set from the read on the closed port and would hide
    // a read that failed to set it.
    s = TLaserStatus();
    EXPECT_FALSE(laser.readStatus(s, 0x30));
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.errorText, QStringLiteral("COMMUNICATION ERROR"));

    // A query's answer is its number and the line end, nothing else.
    const struct {
        // Numbers too large for an int are accepted and held at its limits. A rejected reply
        // leaves the field at its marker.
        QByteArray reply;
        bool ok;
        int prf;
    } numbers[] = {
        {"99999999999999999999\r\n", true, INT_MAX},
        {"-99999999999999999999\r\n", true, INT_MIN},
        {"4500\r\n", true, 4500},
        {" 4500 Hz\r\n", false, marker},
        {"nan\r\n", false, marker},
        {"Hz\r\n", false, marker},
        {"OK\r\n", false, marker}, // a setting's answer
        {"4500", false, marker},     // cut before its line end
    };
    for (const auto &n : numbers) {
        // Without this the fault of the row before, or the silence from above in the first round,
        // would still act.
        rig->sim->clearFaults(rig->com);
        rig->addFault(LaserSimFault::Replace, "RF", n.reply);
        checkUnderLoad([&] {
            // Made inside the block, so that a repeated run would not find a value written by an
            // earlier one.
            TLaserStatus t = markedStatus();
            EXPECT_EQ(laser.readStatus(t, 0x10), n.ok) << n.reply.constData();
            EXPECT_EQ(t.prf, n.prf) << n.reply.constData();
        });
    }
}

TEST(Luogen, Settings)
{
    auto rig = makeRig(Luogen);
    ASSERT_TRUE(rig->ready);
    // This model sends its trigger mode over the line. Power has a floor of 10 percent: 5 goes out
    // as 100 tenths and is remembered as 10, while 55.9 is cut to 55 and sent as 550. Diode,
    // current, Q-switch and laser index succeed without sending anything. The last row switches to
    // external trigger, after which power and frequency would no longer use the line.
    runSettingRows(*rig, {
        {"setTriggerMode(false)", [](UvSerialLaser &l) { return l.setTriggerMode(false); }, 1,
         "TRIG.MODE=0\r\n"},
        {"setPower(5)", [](UvSerialLaser &l) { return l.setPower(5); }, 1, "SC 100\r\n"},
        {"remembered power", [](UvSerialLaser &l) { return l.power(); }, 10, ""},
        {"setPower(55.9)", [](UvSerialLaser &l) { return l.setPower(55.9); }, 1, "SC 550\r\n"},
        {"setDiode(false)", [](UvSerialLaser &l) { return l.setDiode(false); }, 1, ""},
        {"setCurrent(3)", [](UvSerialLaser &l) { return l.setCurrent(3); }, 1, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 0, ""},
        {"setFrequency(60000)", [](UvSerialLaser &l) { return l.setFrequency(60000); }, 1, "SF 60000\r\n"},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 1, ""},
        {"setShutter(true)", [](UvSerialLaser &l) { return l.setShutter(true); }, 1, "SS 1\r\n"},
        {"getTemperature", [](UvSerialLaser &l) { return l.getTemperature(); }, 28, "RHD\r\n"},
        {"getErrorStatus", [](UvSerialLaser &l) { return l.getErrorStatus(); }, 0, ""},
        {"setLaserIndex(true)", [](UvSerialLaser &l) { return l.setLaserIndex(true); }, 1, ""},
        {"setTriggerMode(true)", [](UvSerialLaser &l) { return l.setTriggerMode(true); }, 1,
         "TRIG.MODE=1\r\n"},
    });
    EXPECT_TRUE(rig->scanner.spwm.isEmpty());
}

TEST(Luogen, StatusRead)
{
    auto rig = makeRig(Luogen);
    ASSERT_TRUE(rig->ready);
    rig->withLaser<LaserSimRKeyword>([](LaserSimRKeyword &l) {
        l.frequency = 60000;
        l.power = 730;
        l.shutter = 1;
        l.currentTenths = 31;
    });
    // Switching the trigger mode sends TRIG.MODE=1 on this model, so the setup runs in a
    // sentDuring of its own and its bytes are dropped.
    rig->sentDuring([&] {
        rig->laser->setTriggerMode(true);
        rig->laser->setPower(42);        // remembered; to the card
        rig->laser->setFrequency(80000); // remembered; to the card
    });
    // Unlike Haimuxing, this laser is asked even in external mode, but the remembered value is
    // what gets written: RF is sent and answered with 60000, yet the field becomes 80000. Power
    // arrives in tenths, so 730 is reported as 73.
    runStatus(*rig, {
        {"frequency asked", false, 0x10, "RF\r\n", [](TLaserStatus &s) { s.prf = 60000; }},
        {"frequency asked, the remembered one written", true, 0x10, "RF\r\n", [](TLaserStatus &s) { s.prf = 80000; }},
        {"power in tenths", false, 0x20, "RCS\r\n", [](TLaserStatus &s) { s.pwf = 73; }},
        {"power asked, the remembered one written", true, 0x20, "RCS\r\n", [](TLaserStatus &s) { s.pwf = 42; }},
        {"diode and Q-switch read 0", false, 0x03, "", [](TLaserStatus &s) { s.dio = s.qsw = 0; }},
        {"shutter", false, 0x04, "RSS\r\n", [](TLaserStatus &s) { s.sht = 1; }},
        {"trigger flag", true, 0x08, "", [](TLaserStatus &s) { s.ext = 1; }},
        {"currents", false, 0x80, "RCR\r\n", [](TLaserStatus &s) { s.is = s.ia = 3.1; }},
        {"first current alone writes nothing", false, 0x40, "", [](TLaserStatus &) {}},
    });
}

TEST(Luogen, FailuresLeaveTheErrorAlone)
{
    auto rig = makeRig(Luogen);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;
    rig->addFault(LaserSimFault::Silence);
    TLaserStatus s = markedStatus();
    // Mask 0x14 asks for the frequency, 0x10, and the shutter, 0x04. With no answer the read
    // returns false, yet the error flag and text stay clear, so callers of this model have to look
    // at the return value.
    EXPECT_FALSE(laser.readStatus(s, 0x14));
    EXPECT_FALSE(s.error);
    EXPECT_TRUE(s.errorText.isEmpty());
    EXPECT_EQ(s.prf, marker);
    EXPECT_FALSE(laser.setShutter(true)) << "an exchange: no reply fails it";
    // A failed temperature read gives 0 and cannot be told from a real 0.
    EXPECT_EQ(laser.getTemperature(), 0.0);

    // The shutter read answers after a frequency and power that did.
    rig->sim->clearFaults(rig->com);
    rig->addFault(LaserSimFault::Silence, "RSS");
    checkUnderLoad([&] {
        TLaserStatus t = markedStatus();
        // Mask 0x34 adds power, 0x20. The read fails as a whole but keeps what it already had:
        // frequency and power are written, the shutter stays at its marker.
        EXPECT_FALSE(laser.readStatus(t, 0x34));
        EXPECT_EQ(t.prf, 40000);
        EXPECT_EQ(t.pwf, 50);
        EXPECT_EQ(t.sht, marker);
        EXPECT_FALSE(t.error);
    });

    rig->sim->clearFaults(rig->com);
    laser.closePort();
    const QByteArray sent = rig->sentDuring([&] {
        // The status from the first part is reused; its error flag was clear and must still be so
        // after a read on the closed port.
        EXPECT_FALSE(laser.readStatus(s, 0x10));
        EXPECT_FALSE(laser.setPower(50));
        EXPECT_EQ(laser.getTemperature(), 0.0);
    });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(s.error);
}

TEST(Kaipulin, Settings)
{
    auto rig = makeRig(Kaipulin);
    ASSERT_TRUE(rig->ready);
    // Numbers have a fixed width here: 7.9 is cut to 7 and sent as 007, 120 is held at 100, and
    // 150000 Hz goes out in kHz as 0150. Power sent over the line is not remembered, so power()
    // still gives the starting 95. Functions the laser lacks return 0 or -1 without sending,
    // except setCurrent, which reports success.
    runSettingRows(*rig, {
        {"setPower(7.9)", [](UvSerialLaser &l) { return l.setPower(7.9); }, 1, "PW=007\r\n"},
        {"remembered power unchanged", [](UvSerialLaser &l) { return l.power(); }, 95, ""},
        {"setPower(120)", [](UvSerialLaser &l) { return l.setPower(120); }, 1, "PW=100\r\n"},
        {"setFrequency(150000)", [](UvSerialLaser &l) { return l.setFrequency(150000); }, 1, "RF=0150\r\n"},
        {"setCurrent(3)", [](UvSerialLaser &l) { return l.setCurrent(3); }, 1, ""},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, -1, ""},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 0, ""},
        {"setShutter(true)", [](UvSerialLaser &l) { return l.setShutter(true); }, 0, ""},
        {"getTemperature", [](UvSerialLaser &l) { return l.getTemperature(); }, -1, ""},
        {"getErrorStatus", [](UvSerialLaser &l) { return l.getErrorStatus(); }, 1, "?RNS\r\n"},
        {"setLaserIndex(true)", [](UvSerialLaser &l) { return l.setLaserIndex(true); }, 0, ""},
        {"setTriggerMode(true)", [](UvSerialLaser &l) { return l.setTriggerMode(true); }, 1, ""},
    });
    // Without external trigger the scanner gets nothing.
    EXPECT_TRUE(rig->scanner.spwm.isEmpty());
}

TEST(Kaipulin, StatusRead)
{
    auto rig = makeRig(Kaipulin);
    ASSERT_TRUE(rig->ready);
    // Set in the simulator alone and different from the 42 below, so the two sources of power can
    // be told apart.
    rig->withLaser<LaserSimRKeyword>([](LaserSimRKeyword &l) { l.power = 64; });
    rig->sentDuring([&] {
        // In external mode power is remembered, unlike power sent over the line, so 42 replaces
        // the starting 95.
        rig->laser->setTriggerMode(true);
        rig->laser->setPower(42);        // remembered; to the card
        rig->laser->setFrequency(80000); // remembered; to the card
    });
    // The laser answers in kHz and the status holds Hz, so 200 becomes 200000. Mask 0xc7 joins
    // both current bits with diode, Q-switch and shutter; none of them is asked for or written.
    // Remembered power is reported here in whole percent, 42, not in tenths as for Haimuxing.
    runStatus(*rig, {
        {"frequency in kHz after the keyword", false, 0x10, "?RF\r\n", [](TLaserStatus &s) { s.prf = 200000; }},
        {"power after the keyword", false, 0x20, "?PW\r\n", [](TLaserStatus &s) { s.pwf = 64; }},
        {"trigger flag", false, 0x08, "", [](TLaserStatus &s) { s.ext = 0; }},
        {"no diode, Q-switch, shutter or currents", false, 0xc7, "", [](TLaserStatus &) {}},
        {"external: remembered values", true, 0x38, "",
         [](TLaserStatus &s) { s.ext = 1, s.prf = 80000, s.pwf = 42; }},
    });

    // A reply as the laser writes it.
    rig->addFault(LaserSimFault::Replace, "?RF", "RF0200\r\n");
    // Back to asking the laser. In external mode the read would return the remembered 80000 and
    // the replaced reply would not be used.
    rig->laser->setTriggerMode(false);
    checkUnderLoad([&] {
        TLaserStatus s;
        EXPECT_TRUE(rig->laser->readStatus(s, 0x10));
        EXPECT_EQ(s.prf, 200000);
    });
}

TEST(Kaipulin, ClosedPortFailsEveryCommand)
{
    auto rig = makeRig(Kaipulin);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;
    laser.closePort();
    TLaserStatus s;
    // Filled beforehand to show that a failed read empties the text while it sets the error flag.
    s.errorText = QStringLiteral("before");
    const QByteArray sent = rig->sentDuring([&] {
        EXPECT_FALSE(laser.readStatus(s, 0x10)) << "no reply comes";
        EXPECT_FALSE(laser.setPower(20)) << "a setting nobody answered";
        // The same call gives 1 when the laser answers, so 0 here stands for the missing reply.
        EXPECT_EQ(laser.getErrorStatus(), 0);
    });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(s.error);
    EXPECT_TRUE(s.errorText.isEmpty());
}

TEST(Kaipulin, BadReplies)
{
    auto rig = makeRig(Kaipulin);
    ASSERT_TRUE(rig->ready);
    // The frequency query is the one disturbed; 200000 is the Hz value of the simulator's own
    // answer, as in the status test.
    runBadReplies(*rig, {"?RF", 40, 200000, QString()});
}

TEST(RKeywordLasers, ExternalTriggerHandsPowerAndFrequencyToTheCard)
{
    const struct {
        Which which;
        bool second; // after setLaserIndex(true)
        // The lowest power the driver accepts; a request below it is raised to this value.
        int minPower;
    } rows[] = {
        {Haimuxing, false, 0},
        {Luogen, true, 10},
        {Kaipulin, false, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(whichName(row.which));
        auto rig = makeRig(row.which);
        ASSERT_TRUE(rig->ready);
        UvSerialLaser &laser = *rig->laser;
        RecordingScanner &scanner = rig->scanner;
        // Called for every model, but only Luogen accepts it, so only its row expects the flag in
        // the scanner call.
        laser.setLaserIndex(true);
        // Kept out of the bytes checked below, because Luogen announces the mode on the line.
        rig->sentDuring([&] { laser.setTriggerMode(true); });
        const QByteArray sent = rig->sentDuring([&] {
            // Drops earlier scanner calls, so the check before the first frequency sees only what
            // setPower causes.
            scanner.spwm.clear();
            EXPECT_TRUE(laser.setPower(50));
            EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency yet";
            EXPECT_TRUE(laser.setFrequency(40000));
            // The first number is 4000000 divided by the frequency, and the widths are twice that
            // times the power. At 40000 Hz and 50 percent this gives 100 and 200 * 50 / 100 = 100.
            EXPECT_EQ(scanner.spwm.last(), (Spwm{100, 100, 100, row.second, 1}));
            // Accepted and remembered as it is, however low; the next call replaces it.
            EXPECT_TRUE(laser.setFrequency(7)) << "not clamped";
            EXPECT_EQ(laser.frequency(), 7);
            EXPECT_TRUE(laser.setFrequency(100000));
            EXPECT_TRUE(laser.setPower(-5));
            EXPECT_EQ(laser.power(), row.minPower);
            // At 100000 Hz full power is a width of 80, so Luogen's floor of 10 percent gives 8
            // and the others give 0.
            EXPECT_DOUBLE_EQ(scanner.spwm.last().width1, 80.0 * row.minPower / 100);
            EXPECT_TRUE(laser.setPower(250));
            // 250 is held at 100 percent: 4000000 / 100000 = 40, and the width is the full 80.
            EXPECT_EQ(scanner.spwm.last(), (Spwm{40, 80, 80, row.second, 1}));

            // Without a scanner the setters return false but still remember the new values, so a
            // false result does not mean that nothing changed.
            laser.scanner = nullptr;
            EXPECT_FALSE(laser.setPower(30));
            EXPECT_FALSE(laser.setFrequency(50000));
            // Put back before the block ends, as the rig's laser goes on using it.
            laser.scanner = &scanner;
            EXPECT_EQ(laser.power(), 30);
            EXPECT_EQ(laser.frequency(), 50000);
        });
        // In external mode neither setter may put anything on the serial line, for any of the
        // models.
        EXPECT_TRUE(sent.isEmpty()) << sent.constData();
    }
}

// Each exchange runs under the lock named after the model, shared by every
// driver of that model in any process.
TEST(RKeywordLasers, ExchangeLockByModelName)
{
    // Each row needs a call that really sends a command, here SS, RHD and RF=0090. One that
    // returns without an exchange, such as setDiode on Haimuxing, would not show the lock.
    const struct {
        Which which;
        const char *lockName;
        std::function<void(UvSerialLaser &)> call;
    } rows[] = {
        {Haimuxing, "LASER_HAIMUXING_NAMELESS", [](UvSerialLaser &l) { l.setShutter(true); }},
        {Luogen, "LASER_LUOGEN_LNS532", [](UvSerialLaser &l) { l.getTemperature(); }},
        {Kaipulin, "LASER_KAIPULIN_PICOSECOND", [](UvSerialLaser &l) { l.setFrequency(90000); }},
    };
    for (const auto &row : rows) {
        auto rig = makeRig(row.which);
        ASSERT_TRUE(rig->ready);
        checkUnderLoad([&] {
            // The call has to wait while the lock of this name is held, so a driver using another
            // name would fail here.
            EXPECT_TRUE(waitedForLock(*rig, row.lockName, 300, [&] { row.call(*rig->laser); }))
                << whichName(row.which);
        });
    }
}
