/*
 * Checks four UV laser drivers against simulated lasers: the bytes each one sends, what it returns
 * and remembers, and what a status read writes. A Which value picks the driver, its settings
 * record and its simulator, and makeRig joins them in a LaserRig whose scanner records what would
 * go to the card. The drivers start in external trigger, where power and frequency go to the
 * scanner, so tests of their serial commands first call setTriggerMode(false). Most tests walk
 * tables of calls or status masks on a rig; the failure tests first put a refusal or a fault into
 * the simulator.
 */
#include "BadReplyCases.h"
#include "LaserRig.h"

#include "lasers/LASER_HUAEAYSPRUCE_35512.h"
#include "lasers/LASER_HUAEAYSPRUCE_OLIVE_35510.h"
#include "lasers/LASER_HUAEAYSPRUCE_POPLAR355.h"
#include "lasers/LASER_HUAEAYSPRUCE_Q532.h"
#include "lasers/TLaserStatus.h"
#include "tools/lasersim/LaserSimHuaeayspruce.h"
#include "tools/lasersim/LaserSimHuaeayspruceOlive.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The values also serve as array indexes, in whichName and for the four rigs of the frequency
// test, so they must stay 0 to 3 without gaps.
enum Which { Q532, Poplar355, S35512, Olive35510 };

const char *whichName(Which w)
{
    // Same order as Which, because the enum value is the index. A new model needs its name here at
    // the matching place, or the lookup runs past the end.
    static const char *names[] = {"Q532", "POPLAR355", "35512", "OLIVE_35510"};
    return names[w];
}

std::unique_ptr<UvSerialLaser> makeLaser(Which w)
{
    // There is no default case, which lets a compiler warn when a new Which value has no driver
    // here. The nullptr below is reached only by a value outside the enum.
    switch (w) {
    case Q532: return std::make_unique<LASER_HUAEAYSPRUCE_Q532>();
    case Poplar355: return std::make_unique<LASER_HUAEAYSPRUCE_POPLAR355>();
    case S35512: return std::make_unique<LASER_HUAEAYSPRUCE_35512>();
    case Olive35510: return std::make_unique<LASER_HUAEAYSPRUCE_OLIVE_35510>();
    }
    return nullptr;
}

// Gives the settings record that the driver of the same model accepts in configure; a record of
// another model is refused. makeRig dereferences the result unchecked, so a new Which value needs
// a case here as well.
std::unique_ptr<TLaserUVPara> makeRecord(Which w)
{
    switch (w) {
    case Q532: return std::make_unique<HUAEAYSPRUCEPara>();
    case Poplar355: return std::make_unique<HUAEAYSPRUCE_POPLAR355Para>();
    case S35512: return std::make_unique<HUAEAYSPRUCE_35512Para>();
    case Olive35510: return std::make_unique<HUAEAYSPRUCE_35510Para>();
    }
    return nullptr;
}

// Q532, POPLAR355 and 35512 share one simulator class, told by its constructor argument which
// model to play, while OLIVE has a simulator of its own. The port settings go by model too: 9600
// for Q532 and 35512, 19200 for the other two.
std::unique_ptr<LaserRig> makeRig(Which w)
{
    std::unique_ptr<LaserSimResponder> responder;
    const char *settings = "9600,N,8,1";
    switch (w) {
    case Q532: responder = std::make_unique<LaserSimHuaeayspruce>(LaserSimHuaeayspruce::Q532); break;
    case Poplar355:
        responder = std::make_unique<LaserSimHuaeayspruce>(LaserSimHuaeayspruce::Poplar355);
        settings = "19200,N,8,1";
        break;
    case S35512: responder = std::make_unique<LaserSimHuaeayspruce>(LaserSimHuaeayspruce::S35512); break;
    case Olive35510:
        responder = std::make_unique<LaserSimHuaeayspruceOlive>();
        settings = "19200,N,8,1";
        break;
    }
    // The record is a temporary that ends with this statement, so the rig must not hold a
    // reference to it afterwards.
    return std::make_unique<LaserRig>(makeLaser(w), *makeRecord(w), std::move(responder), settings);
}

using Spwm = RecordingScanner::Spwm;

// NaN compares false with every limit, so a plain range clamp would let it through. The tests
// expect setPower and setCurrent to refuse it.
const double notANumber = std::nan("");

// Runs the rows in order on one rig, so a row sees the state the earlier ones left: a getCurrent
// row reads back what a setCurrent row above it sent. Each row gives a name, the call, the
// expected result and the exact bytes on the serial line.
void runSettings(Which w, const QList<SettingRow> &rows)
{
    auto rig = makeRig(w);
    ASSERT_TRUE(rig->ready);
    runSettingRows(*rig, rows);
    // The tables turn external trigger off in their first row, before any power is set. A setPower
    // that still reached the scanner would leave an entry here.
    EXPECT_TRUE(rig->scanner.spwm.isEmpty()) << "outside external trigger nothing goes to the card";
}

} // namespace

TEST(HuaeayspruceLasers, RecordsNamesAndStartingState)
{
    const struct {
        Which which;
        const char *modelName;
        int type;
    } models[] = {
        {Q532, "LASER_HUAEAYSPRUCE_Q532", 5},
        {Poplar355, "LASER_HUAEAYSPRUCE_POPLAR355", 9},
        {S35512, "LASER_HUAEAYSPRUCE_35512", 10},
        {Olive35510, "LASER_HUAEAYSPRUCE_35510", 23},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(whichName(m.which));
        auto laser = makeLaser(m.which);
        EXPECT_STREQ(laser->modelName(), m.modelName);
        EXPECT_EQ(makeRecord(m.which)->type, m.type);
        EXPECT_TRUE(laser->isExternalTrigger()) << "the card makes the trigger from the start";
        EXPECT_EQ(laser->power(), 95);
        // Zero stands for no frequency set yet; while it lasts, setPower has nothing to work out a
        // pulse from and leaves the card alone.
        EXPECT_EQ(laser->frequency(), 0);
        EXPECT_EQ(laser->getTemperature(), 1.0);
        EXPECT_FALSE(laser->setLaserIndex(true)) << "no model keeps a laser index";

        // Any record but the model's own will do, so Q532 is offered the OLIVE one and the others
        // the Q532 one.
        const Which other = m.which == Q532 ? Olive35510 : Q532;
        EXPECT_FALSE(laser->configure(*makeRecord(other), 4, QStringLiteral("9600,N,8,1")));
        EXPECT_FALSE(laser->configure(BellinPara(), 4, QStringLiteral("9600,N,8,1")));
        // A refused record must leave the driver untouched: port 4 was passed in both calls above,
        // yet the port is still 0.
        EXPECT_EQ(laser->port(), 0);
        EXPECT_TRUE(laser->configure(*makeRecord(m.which), 4, QStringLiteral("19200,N,8,1")));
        EXPECT_EQ(laser->port(), 4);
        EXPECT_EQ(laser->settings(), QStringLiteral("19200,N,8,1"));

        // Not connected: nothing is sent, setters fail, getters answer -1.
        EXPECT_TRUE(laser->openPort());
        EXPECT_FALSE(laser->setQSwitch(true));
        EXPECT_FALSE(laser->transport().isOpen());
        // OLIVE is left out because its getCurrent answers 0 without asking the laser, so it has
        // no failed exchange to report as -1.
        if (m.which != Olive35510) {
            EXPECT_EQ(laser->getCurrent(), -1.0);
        }
    }
}

// The limits differ by model, and a value outside them is moved to the nearest one, not refused.
// Q532 turns 10000 into 20000 and 250000 into 200000, while OLIVE raises both 100 and -5 to
// 400000. The clamped value is the one sent and also the one remembered.
TEST(HuaeayspruceLasers, FrequencyOutsideExternalTriggerIsClampedAndSent)
{
    const struct {
        Which which;
        int hertz;
        QByteArray sent;
        int remembered;
    } rows[] = {
        {Q532, 10000, "Q:20000\r\n", 20000},
        {Q532, 250000, "Q:200000\r\n", 200000},
        {Q532, 50000, "Q:50000\r\n", 50000},
        {Poplar355, 10000, "freq 20000\n", 20000},
        {Poplar355, 300000, "freq 200000\n", 200000},
        {S35512, 500, "FREQ 1000\n", 1000},
        {S35512, 120000, "FREQ 120000\n", 120000},
        {Olive35510, 100, "tf 400000\n", 400000},
        {Olive35510, 20000000, "tf 10000000\n", 10000000},
        {Olive35510, -5, "tf 400000\n", 400000},
    };
    // One rig per model, indexed by Which and shared by all rows of that model.
    std::unique_ptr<LaserRig> rigs[4];
    for (Which w : {Q532, Poplar355, S35512, Olive35510}) {
        rigs[w] = makeRig(w);
        ASSERT_TRUE(rigs[w]->ready);
        // Must come before the rows, since in external trigger the frequency would go to the
        // scanner and no bytes would be sent. Running it inside sentDuring keeps OLIVE's "trig 1"
        // out of the bytes compared for the first row.
        rigs[w]->sentDuring([&] { rigs[w]->laser->setTriggerMode(false); });
    }
    for (const auto &row : rows) {
        LaserRig &rig = *rigs[row.which];
        checkUnderLoad([&] {
            bool ok = false;
            EXPECT_EQ(rig.sentDuring([&] { ok = rig.laser->setFrequency(row.hertz); }), row.sent)
                << whichName(row.which) << " " << row.hertz;
            EXPECT_TRUE(ok) << whichName(row.which) << " " << row.hertz;
            EXPECT_EQ(rig.laser->frequency(), row.remembered);
        });
    }
}

TEST(HuaeayspruceLasers, ExternalTriggerHandsPowerAndFrequencyToTheCard)
{
    // Worked out for 30000 Hz: 8000000 / 30000 is 266.67, half of it is 133.33, and 95 percent of
    // it is 253.33.
    const double third = 8000000.0 / 30000 * 0.5;
    const double width95 = 8000000.0 / 30000 * 95 / 100;
    // For 35512 setFrequency counts in whole numbers: 8000000 / 30000 gives 266, half is 133, and
    // 266 * 95 / 100 is cut to 252. The other models keep the fractions. The highest power is 99,
    // except for OLIVE, which takes 100.
    const struct {
        Which which;
        int hertz; // within the model's range
        Spwm withPower95;
        int maxPower;
    } rows[] = {
        {Q532, 30000, {third, width95, width95, false, 1}, 99},
        {Poplar355, 30000, {third, width95, width95, false, 1}, 99},
        {S35512, 30000, {133, 252, 252, false, 1}, 99},
        {Olive35510, 600000, {8000000.0 / 600000 * 0.5, 8000000.0 / 600000 * 0.95, 8000000.0 / 600000 * 0.95, false, 1},
         100},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(whichName(row.which));
        auto rig = makeRig(row.which);
        ASSERT_TRUE(rig->ready);
        UvSerialLaser &laser = *rig->laser;
        RecordingScanner &scanner = rig->scanner;
        laser.setLaserIndex(true); // no model takes it: the head stays the first

        const QByteArray sent = rig->sentDuring([&] {
            // Clearing first makes the count below exact. The setPower before any frequency adds
            // no entry, so the single one comes from setFrequency.
            scanner.spwm.clear();
            laser.setPower(95);
            EXPECT_TRUE(laser.setFrequency(row.hertz));
            // Inside the lambda a failed ASSERT leaves only the lambda, which keeps last() from
            // running on an empty list; the check after sentDuring still runs.
            ASSERT_EQ(scanner.spwm.size(), 1);
            const Spwm got = scanner.spwm.last();
            EXPECT_DOUBLE_EQ(got.halfPeriod, row.withPower95.halfPeriod);
            EXPECT_DOUBLE_EQ(got.width1, row.withPower95.width1);
            EXPECT_DOUBLE_EQ(got.width2, row.withPower95.width2);
            EXPECT_FALSE(got.secondLaser);
            EXPECT_EQ(got.mode, 1);

            // The power goes in real numbers on every model, clamped and truncated.
            const double period = 8000000.0 / row.hertz * 0.5;
            for (const double power : {150.0, 42.9, -3.0}) {
                EXPECT_TRUE(laser.setPower(power)) << power;
                // 150 becomes the model's maximum, 42.9 is cut to 42 and -3 becomes 0. At 30000 Hz
                // a power of 42 gives a width of 266.67 * 42 / 100 = 112.
                const int p = power >= row.maxPower ? row.maxPower : power > 0 ? int(power) : 0;
                EXPECT_EQ(laser.power(), p) << power;
                EXPECT_DOUBLE_EQ(scanner.spwm.last().halfPeriod, period) << power;
                EXPECT_DOUBLE_EQ(scanner.spwm.last().width1, 8000000.0 / row.hertz * p / 100) << power;
            }
            // Counts scanner entries, unlike the outer variable of the same name, which holds
            // serial bytes.
            const int sent = scanner.spwm.size();
            EXPECT_FALSE(laser.setPower(notANumber)) << "no power to clamp";
            // The 0 is left from the -3.0 of the loop: a refused NaN changes neither the
            // remembered power nor the card.
            EXPECT_EQ(laser.power(), 0);
            EXPECT_EQ(scanner.spwm.size(), sent);

            // Without a scanner both fail but keep their values.
            laser.scanner = nullptr;
            EXPECT_FALSE(laser.setPower(50));
            EXPECT_FALSE(laser.setFrequency(40000));
            laser.scanner = &scanner;
            // Only the power is set again, so the frequency the card gets here must be the 40000
            // that setFrequency kept although it returned false.
            EXPECT_TRUE(laser.setPower(50));
            // For 40000 Hz, 8000000 / 40000 is 200, so half period and width at 50 percent are
            // both 100. OLIVE raises the frequency to 400000, which makes both 10.
            const int f = row.which == Olive35510 ? 400000 : 40000; // clamped
            EXPECT_DOUBLE_EQ(scanner.spwm.last().halfPeriod, 8000000.0 / f * 0.5);
            EXPECT_DOUBLE_EQ(scanner.spwm.last().width1, 8000000.0 / f * 50 / 100);
        });
        // In external trigger neither setPower nor setFrequency may put anything on the serial
        // line, not even when the scanner is absent.
        EXPECT_TRUE(sent.isEmpty()) << sent.constData();
    }
}

TEST(HuaeayspruceLasers, PowerBeforeAnyFrequencyWaitsForOne)
{
    // A bare driver without a rig or a port is enough, since in external trigger both setters need
    // only the scanner.
    LASER_HUAEAYSPRUCE_Q532 laser;
    RecordingScanner scanner;
    laser.scanner = &scanner;
    EXPECT_TRUE(laser.setPower(60));
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency to divide by";
    EXPECT_EQ(laser.power(), 60);
    EXPECT_TRUE(laser.setFrequency(40000));
    // The power set earlier comes in with the first frequency: 8000000 / 40000 is 200, half of it
    // 100, and 60 percent of it 120.
    EXPECT_EQ(scanner.spwm.last(), (Spwm{100, 120, 120, false, 1}));
}

// In the current command "C1" is followed by the value with one decimal, so 2.26 goes out as
// "C12.3", meaning 2.3 and not 12.3. The negative and NaN currents are refused before anything is
// sent, so getCurrent still reads 2.3. Outside external trigger setPower reports success but
// neither sends nor remembers the 60, and the power stays 95.
TEST(HuaeayspruceQ532, Settings)
{
    runSettings(Q532, {
        {"setTriggerMode(false)", [](UvSerialLaser &l) { return l.setTriggerMode(false); }, 1, ""},
        {"setPower(60)", [](UvSerialLaser &l) { return l.setPower(60); }, 1, ""},
        {"remembered power", [](UvSerialLaser &l) { return l.power(); }, 95, ""},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 1, "ON\r\n"},
        {"setDiode(false)", [](UvSerialLaser &l) { return l.setDiode(false); }, 1, "OFF\r\n"},
        {"setCurrent(2.26)", [](UvSerialLaser &l) { return l.setCurrent(2.26); }, 1, "C12.3\r\n"},
        {"setCurrent(-0.5)", [](UvSerialLaser &l) { return l.setCurrent(-0.5); }, 0, ""},
        {"setCurrent(nan)", [](UvSerialLaser &l) { return l.setCurrent(notANumber); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 2.3, "?C1\r\n"},
        {"setDivider(4)", [](UvSerialLaser &l) { return l.setDivider(4); }, 0, ""},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 1, "G:1\r\n"},
        {"setQSwitch(false)", [](UvSerialLaser &l) { return l.setQSwitch(false); }, 1, "G:0\r\n"},
        {"setShutter(true)", [](UvSerialLaser &l) { return l.setShutter(true); }, 1, ""},
        {"setTriggerMode(true)", [](UvSerialLaser &l) { return l.setTriggerMode(true); }, 1, ""},
    });
}

// setCurrent(3) sends "state 2" and not the value, so getCurrent still reads the simulator's 2.5.
// Switching the diode on and setting the divider succeed without a command. getCurrent asks
// "ai1?", whereas the status read asks "ia1?", so a fault set on one query does not touch the
// other.
TEST(HuaeaysprucePoplar355, Settings)
{
    runSettings(Poplar355, {
        {"setTriggerMode(false)", [](UvSerialLaser &l) { return l.setTriggerMode(false); }, 1, ""},
        {"setPower(60)", [](UvSerialLaser &l) { return l.setPower(60); }, 1, ""},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 1, ""},
        {"setDiode(false)", [](UvSerialLaser &l) { return l.setDiode(false); }, 1, "state 0\n"},
        {"setCurrent(3)", [](UvSerialLaser &l) { return l.setCurrent(3); }, 1, "state 2\n"},
        {"setCurrent(-1)", [](UvSerialLaser &l) { return l.setCurrent(-1); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 2.5, "ai1?\n"},
        {"setDivider(4)", [](UvSerialLaser &l) { return l.setDivider(4); }, 1, ""},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 1, "G:1\r\n"},
        {"setShutter(false)", [](UvSerialLaser &l) { return l.setShutter(false); }, 1, ""},
    });
}

// setDivider sends a frequency here, not a ratio: 10 is raised to 50000 and 300000 is lowered to
// 200000. The current follows the Q532 form, so 4.04 goes out as "C1" and "4.0" and reads back as
// 4.0.
TEST(Huaeayspruce35512, Settings)
{
    runSettings(S35512, {
        {"setTriggerMode(false)", [](UvSerialLaser &l) { return l.setTriggerMode(false); }, 1, ""},
        {"setPower(60)", [](UvSerialLaser &l) { return l.setPower(60); }, 1, ""},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 1, "ON\n"},
        {"setCurrent(4.04)", [](UvSerialLaser &l) { return l.setCurrent(4.04); }, 1, "C14.0\r\n"},
        {"setCurrent(-1)", [](UvSerialLaser &l) { return l.setCurrent(-1); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 4.0, "?C1\r\n"},
        {"setDivider(10)", [](UvSerialLaser &l) { return l.setDivider(10); }, 1, "EFREQ 50000\n"},
        {"setDivider(300000)", [](UvSerialLaser &l) { return l.setDivider(300000); }, 1, "EFREQ 200000\n"},
        {"setQSwitch(false)", [](UvSerialLaser &l) { return l.setQSwitch(false); }, 1, "G:0\r\n"},
        {"setShutter(true)", [](UvSerialLaser &l) { return l.setShutter(true); }, 1, ""},
    });
}

// Power goes out in per mille after being cut to a whole percent, so 55.7 becomes 55 and then "pf
// 550", and 250 is held at 100, sent as "pf 1000". This model does remember the power outside
// external trigger. The shutter command is inverted: open sends "sem 0" and closed "sem 1".
// Changing the trigger mode itself sends a command, unlike on the other models.
TEST(HuaeayspruceOlive35510, Settings)
{
    runSettings(Olive35510, {
        {"setTriggerMode(false)", [](UvSerialLaser &l) { return l.setTriggerMode(false); }, 1, "trig 1\n"},
        {"setPower(55.7)", [](UvSerialLaser &l) { return l.setPower(55.7); }, 1, "pf 550\n"},
        {"remembered power", [](UvSerialLaser &l) { return l.power(); }, 55, ""},
        {"setPower(250)", [](UvSerialLaser &l) { return l.setPower(250); }, 1, "pf 1000\n"},
        {"setDiode(true)", [](UvSerialLaser &l) { return l.setDiode(true); }, 1, ""},
        {"setCurrent(3)", [](UvSerialLaser &l) { return l.setCurrent(3); }, 0, ""},
        {"getCurrent", [](UvSerialLaser &l) { return l.getCurrent(); }, 0, ""},
        {"setDivider(2)", [](UvSerialLaser &l) { return l.setDivider(2); }, 0, ""},
        {"setQSwitch(true)", [](UvSerialLaser &l) { return l.setQSwitch(true); }, 1, "state 2\n"},
        {"setQSwitch(false)", [](UvSerialLaser &l) { return l.setQSwitch(false); }, 1, "state 1\n"},
        {"setShutter(true)", [](UvSerialLaser &l) { return l.setShutter(true); }, 1, "sem 0\n"},
        {"setShutter(false)", [](UvSerialLaser &l) { return l.setShutter(false); }, 1, "sem 1\n"},
        {"setTriggerMode(true)", [](UvSerialLaser &l) { return l.setTriggerMode(true); }, 1, "trig 2\n"},
    });
}

TEST(HuaeayspruceQ532, RefusalsFailTheCommand)
{
    auto rig = makeRig(Q532);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;
    // Without this setFrequency would go to the scanner and the refusal of "Q:" would never be
    // met.
    laser.setTriggerMode(false);

    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) {
        // The two refusals cover a bare question mark and one followed by a text; both must make
        // the setter return false. Only "G:1" is refused, so closing the Q-switch still works.
        l.refuse("G:1", "?\r\n");
        l.refuse("Q:", "?E07 NOT READY\r\n");
    });
    checkUnderLoad([&] {
        EXPECT_FALSE(laser.setQSwitch(true));
        EXPECT_TRUE(laser.setQSwitch(false));
        EXPECT_FALSE(laser.setFrequency(40000));
    });

    // The laser's own limits: a current it does not take is refused by it.
    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) { l.clearRefusals(); });
    checkUnderLoad([&] {
        EXPECT_TRUE(laser.setFrequency(40000));
        EXPECT_FALSE(laser.setCurrent(80)) << "the simulated laser refuses more than 50 A";
    });
}

TEST(HuaeayspruceQ532, StatusRead)
{
    auto rig = makeRig(Q532);
    ASSERT_TRUE(rig->ready);
    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) {
        l.qswitchOpen = true;
        // Deliberately unlike the 50000 set through the driver below, so that each row shows
        // whether the value came from the laser or from the driver's memory.
        l.frequency = 30000;
        l.current = 2.5;
    });
    EXPECT_TRUE(rig->laser->setFrequency(50000)); // remembered; goes to the card
    // Each row gives a name, whether external trigger is on, the mask, the bytes sent and the
    // fields expected. Mask 0x03 covers diode and Q-switch, 0x10 the frequency, 0x20 the power,
    // 0x40 and 0x80 the two currents. One "?C1" serves both currents; with 0x80 alone nothing is
    // asked and the second takes over the unread first, which still holds the marker.
    runStatus(*rig, {
        {"diode and Q-switch", false, 0x03, "?D\r\n?G\r\n",
         [](TLaserStatus &s) { s.dio = 1, s.qsw = 1, s.sht = 1; }},
        {"frequency asked", false, 0x10, "?Q\r\n", [](TLaserStatus &s) { s.prf = 30000; }},
        {"frequency remembered", true, 0x10, "", [](TLaserStatus &s) { s.prf = 50000; }},
        {"remembered frequency whatever the mask", true, 0, "", [](TLaserStatus &s) { s.prf = 50000; }},
        {"currents", false, 0xc0, "?C1\r\n", [](TLaserStatus &s) { s.is = 2.5, s.ia = 2.5; }},
        {"second current copies the first", false, 0x80, "", [](TLaserStatus &s) { s.ia = marker; }},
        {"power is never written", false, 0x20, "", [](TLaserStatus &) {}},
    });
    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) {
        l.diode = false;
        l.qswitchOpen = false;
    });
    // With the Q-switch open the read also set the shutter to 1. Closed, it writes 0 for diode and
    // Q-switch but does not write 0 for the shutter.
    runStatus(*rig, {
        {"diode off, Q-switch closed: shutter left", false, 0x03, "?D\r\n?G\r\n",
         [](TLaserStatus &s) { s.dio = 0, s.qsw = 0; }},
    });
}

// The frequency bit brings two queries, each filling its own field, and in external trigger
// neither is sent. The remembered frequency is then 0, because this test never sets one. A full
// mask asks nothing about power, and with the Q-switch closed the shutter field is not written.
TEST(Huaeayspruce35512, StatusRead)
{
    auto rig = makeRig(S35512);
    ASSERT_TRUE(rig->ready);
    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) {
        l.frequency = 80000;
        l.efrequency = 60000;
    });
    runStatus(*rig, {
        {"both frequencies asked", false, 0x10, "?FREQ\n?EFREQ\n",
         [](TLaserStatus &s) { s.prf = 80000, s.efreq = 60000; }},
        {"frequency remembered", true, 0x10, "", [](TLaserStatus &s) { s.prf = 0; }},
        {"all", false, 0xff, "?D\r\n?G\r\n?FREQ\n?EFREQ\n?C1\r\n",
         [](TLaserStatus &s) { s.dio = 1, s.qsw = 0, s.prf = 80000, s.efreq = 60000, s.is = 2.5, s.ia = 2.5; }},
    });
}

// Outside external trigger "epfq?" goes out whatever the mask, after the frequency query and
// before the current query. The rows with external trigger on show it left out and the frequency
// taken from memory, 0 here because none was set.
TEST(HuaeaysprucePoplar355, StatusRead)
{
    auto rig = makeRig(Poplar355);
    ASSERT_TRUE(rig->ready);
    rig->withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) {
        l.frequency = 70000;
        l.efrequency = 55000;
        l.current = 3.25;
    });
    runStatus(*rig, {
        {"mask 0 still asks the extra frequency", false, 0, "epfq?\n", [](TLaserStatus &s) { s.efreq = 55000; }},
        {"frequency", false, 0x10, "freq?\nepfq?\n", [](TLaserStatus &s) { s.prf = 70000, s.efreq = 55000; }},
        {"currents", false, 0xc0, "epfq?\nia1?\n", [](TLaserStatus &s) { s.efreq = 55000, s.is = s.ia = 3.25; }},
        {"external: remembered, no extra frequency", true, 0x10, "", [](TLaserStatus &s) { s.prf = 0; }},
        {"diode and Q-switch", true, 0x03, "?D\r\n?G\r\n", [](TLaserStatus &s) { s.dio = 1, s.qsw = 0, s.prf = 0; }},
    });
}

TEST(HuaeayspruceOlive35510, StatusRead)
{
    auto rig = makeRig(Olive35510);
    ASSERT_TRUE(rig->ready);
    EXPECT_TRUE(rig->laser->setFrequency(600000)); // remembered; goes to the card
    rig->withLaser<LaserSimHuaeayspruceOlive>([](LaserSimHuaeayspruceOlive &l) {
        // The two sources of the power field use different units: asked from the laser it is per
        // mille, 420 here, while the remembered one is the percentage, 95.
        l.perMille = 420;
        l.frequency = 800000;
    });
    runStatus(*rig, {
        {"current reads 0 without asking", false, 0x40, "", [](TLaserStatus &s) { s.is = 0; }},
        {"both currents", false, 0xc0, "", [](TLaserStatus &s) { s.is = s.ia = 0; }},
        {"diode, Q-switch and shutter on without asking", false, 0x03, "",
         [](TLaserStatus &s) { s.dio = s.qsw = s.sht = 1; }},
        {"power asked", false, 0x20, "pf?\n", [](TLaserStatus &s) { s.pwf = 420; }},
        {"frequency asked", false, 0x10, "tf?\n", [](TLaserStatus &s) { s.prf = 800000; }},
        {"power remembered", true, 0x20, "", [](TLaserStatus &s) { s.pwf = 95, s.prf = 600000; }},
        {"frequency remembered whatever the mask", true, 0, "", [](TLaserStatus &s) { s.prf = 600000; }},
    });
}

TEST(HuaeayspruceLasers, StatusFailures)
{
    struct Row
    {
        const char *name;
        Which which;
        // Run on a rig that is already up and switched out of external trigger, so the trouble it
        // makes meets the status read and not the set-up.
        std::function<void(LaserRig &)> arrange;
        int mask;
        QString errorText;
    };
    // A lone "?" is reported like silence, as a communication error, while a longer refusal is
    // passed on word for word with its line end. A closed port sets the error flag but leaves the
    // text empty. OLIVE uses mask 0x21 because it answers 0x03 without asking, and only the power
    // bit makes it send a query that can fail.
    const Row rows[] = {
        {"closed port: nothing sent, no text", Q532, [](LaserRig &r) { r.laser->closePort(); }, 0x03, QString()},
        {"silence", Q532,
         [](LaserRig &r) { r.addFault(LaserSimFault::Silence, "?G"); },
         0x03, QStringLiteral("COMMUNICATION ERROR")},
        {"short refusal", S35512,
         [](LaserRig &r) {
             r.withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) { l.refuse("?G", "?\r\n"); });
         },
         0x03, QStringLiteral("COMMUNICATION ERROR")},
        {"refusal with a text", Poplar355,
         [](LaserRig &r) {
             r.withLaser<LaserSimHuaeayspruce>([](LaserSimHuaeayspruce &l) { l.refuse("?G", "?ERR 17 INTERLOCK\n"); });
         },
         0x03, QStringLiteral("?ERR 17 INTERLOCK\n")},
        {"closed port (lower-case)", Olive35510, [](LaserRig &r) { r.laser->closePort(); }, 0x21, QString()},
        {"silence (lower-case)", Olive35510,
         [](LaserRig &r) { r.addFault(LaserSimFault::Silence); },
         0x21, QStringLiteral("COMMUNICATION ERROR")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        checkUnderLoad([&] {
            // The rig is made inside the body, so a closed port or an added fault never carries
            // over into another run.
            auto rig = makeRig(row.which);
            ASSERT_TRUE(rig->ready);
            const bool olive = row.which == Olive35510;
            // Has to come before arrange: OLIVE sends "trig 1" here and needs a reply to it. It
            // also makes OLIVE ask for its power afterwards, where external trigger would answer
            // from memory.
            rig->sentDuring([&] { rig->laser->setTriggerMode(false); });
            row.arrange(*rig);
            TLaserStatus s = markedStatus();
            bool result = true;
            const QByteArray sent = rig->sentDuring([&] { result = rig->laser->readStatus(s, row.mask); });
            EXPECT_FALSE(result);
            EXPECT_TRUE(s.error);
            EXPECT_EQ(s.errorText, row.errorText);
            if (!rig->laser->transport().isOpen()) {
                EXPECT_TRUE(sent.isEmpty());
            } else if (!olive) {
                // The failure is set on "?G", the second query, so "?D" must have gone out before
                // it and nothing may follow.
                EXPECT_EQ(sent, QByteArray("?D\r\n?G\r\n")) << "the read ends at the failed exchange";
            }
            EXPECT_EQ(s.prf, marker) << "nothing after the failure is written";
            // This tells most on POPLAR355, which would otherwise ask "epfq?" after the Q-switch
            // and fill this field even with mask 0x03.
            EXPECT_EQ(s.efreq, marker);
        });
    }
}

TEST(HuaeayspruceQ532, BadReplies)
{
    auto rig = makeRig(Q532);
    ASSERT_TRUE(rig->ready);
    // In external trigger the frequency comes from memory, "?Q" is never sent and no bad reply
    // could reach the driver.
    rig->laser->setTriggerMode(false);
    runBadReplies(*rig, {"?Q", 20, 30000, QStringLiteral("COMMUNICATION ERROR")});
}

// POPLAR355 reads its values from the sixth and fifth character, after the
// keyword it repeats: a reply without the keyword, too short to hold a
// value, or with anything but one number there is no answer, and the read
// fails with the field as it was.
TEST(HuaeaysprucePoplar355, ValuesStandAfterTheKeyword)
{
    auto rig = makeRig(Poplar355);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;
    laser.setTriggerMode(false);
    // "epfq " takes five characters, so the number starts at the sixth and runs to the line end,
    // with or without a carriage return. The last reply is given its length of 10, since a plain C
    // string would end at the zero byte.
    const struct {
        QByteArray reply;
        bool ok;
        int efreq;
    } rows[] = {
        {"epfq 123456\n", true, 123456},
        {"epfq 123\r\n", true, 123},
        {"epfq 0\n", true, 0},
        {"epfq\n", false, marker},
        {"ep", false, marker},
        {"epfq 12a\n", false, marker},
        {"freq 12345\n", false, marker},      // the other query's keyword
        {"12345\n", false, marker},           // no keyword at all
        {"epfq \n1\n2\n", false, marker},    // three lines
        {"epfq 99999999999\n", false, marker}, // beyond any frequency
        {QByteArray("epfq \0 77\n", 10), false, marker},
    };
    for (const auto &row : rows) {
        const std::string name = LaserSimResponder::encode(row.reply).toStdString();
        // Takes away the previous row's replacement, so that only this row's reply can answer.
        rig->sim->clearFaults(rig->com);
        rig->addFault(LaserSimFault::Replace, "epfq?", row.reply);
        checkUnderLoad([&] {
            TLaserStatus s = markedStatus();
            // Mask 0 is enough, as this model asks "epfq?" on every read outside external trigger,
            // and nothing else is sent that could fail.
            EXPECT_EQ(laser.readStatus(s, 0), row.ok) << name;
            EXPECT_EQ(s.efreq, row.efreq) << name;
            EXPECT_EQ(s.error, !row.ok) << name;
        });
    }
    // The read below sends "epfq?" before "ia1?". With the last bad reply still in place it would
    // fail on the first query and never reach the one under test.
    rig->sim->clearFaults(rig->com);
    rig->addFault(LaserSimFault::Replace, "ia1?", "ia1\n");
    checkUnderLoad([&] {
        TLaserStatus s = markedStatus();
        EXPECT_FALSE(laser.readStatus(s, 0x40));
        EXPECT_EQ(s.is, marker) << "a reply shorter than its keyword and value";
    });
}

TEST(HuaeayspruceOlive35510, BadReplies)
{
    auto rig = makeRig(Olive35510);
    ASSERT_TRUE(rig->ready);
    UvSerialLaser &laser = *rig->laser;
    // Needed so that power and frequency are asked from the laser; in external trigger both come
    // from memory and no reply is read.
    rig->sentDuring([&] { laser.setTriggerMode(false); });
    runBadReplies(*rig, {"tf?", 200, 400000, QStringLiteral("COMMUNICATION ERROR")});

    // Shorter than the offset its value stands at, or another query's
    // answer: no value, the read fails.
    for (const QByteArray &reply : {QByteArray("frequency:"), QByteArray("freq\n"), QByteArray("power factor\n"),
                                    QByteArray("frequency:\n"), QByteArray("ok\n")}) {
        rig->sim->clearFaults(rig->com);
        rig->addFault(LaserSimFault::Replace, QByteArray(), reply);
        checkUnderLoad([&] {
            TLaserStatus s;
            // Only these two fields are marked, because they are the only ones compared below.
            s.prf = s.pwf = marker;
            // Mask 0x30 asks for both power and frequency, so neither field may take a value from
            // the wrong reply.
            EXPECT_FALSE(laser.readStatus(s, 0x30)) << reply.constData();
            EXPECT_EQ(s.prf, marker) << reply.constData();
            EXPECT_EQ(s.pwf, marker) << reply.constData();
        });
    }
}

// The four models take no exchange lock: a lock of their name held
// elsewhere does not hold them up.
TEST(HuaeayspruceLasers, NoExchangeLock)
{
    // The OLIVE lock name carries the OLIVE part, which the driver's modelName leaves out.
    const struct {
        Which which;
        const char *lockName;
    } rows[] = {
        {Q532, "LASER_HUAEAYSPRUCE_Q532"},
        {Poplar355, "LASER_HUAEAYSPRUCE_POPLAR355"},
        {S35512, "LASER_HUAEAYSPRUCE_35512"},
        {Olive35510, "LASER_HUAEAYSPRUCE_OLIVE_35510"},
    };
    for (const auto &row : rows) {
        auto rig = makeRig(row.which);
        ASSERT_TRUE(rig->ready);
        checkUnderLoad([&] {
            // setQSwitch is used because the Settings tables show it sending a command on each of
            // the four models, so a driver that took the lock would be seen waiting.
            EXPECT_FALSE(waitedForLock(*rig, row.lockName, 400, [&] { rig->laser->setQSwitch(true); }))
                << whichName(row.which);
        });
    }
}
