/*
 * Google Test cases for two EDGEWAVE laser drivers and for the simulator they talk to. A Rig joins
 * a driver to a simulated laser on a COM port; tests call the driver, then compare the bytes sent,
 * the result returned, the simulator's registers and the pulse trains a RecordingScanner
 * collected. The command tables run in order on one driver, so a row can depend on the frequency,
 * power or register value an earlier row left behind. Faults planted in the simulator stand in for
 * silent, cut or garbled replies, and sentinel values show which fields a failed status read
 * leaves alone.
 */
#include "BadReplyCases.h"
#include "LaserCommandCases.h"
#include "LaserLineProbe.h"
#include "LaserRig.h"
#include "RecordingScanner.h"

#include "lasers/LASER_EDGEWAVE_BX.h"
#include "lasers/LASER_EDGEWAVE_SN0910.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimEdgewave.h"

#include <QElapsedTimer>
#include <clocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <termios.h>
#include <vector>

namespace {

// The rig hands this to both the driver and the line probe, and the bad reply cases are built with
// it, so all of them measure against the same wait.
constexpr int generousWaitMs = 100; // for tests that are not about the laser's timing

// An EDGEWAVE laser on COM<com> and a driver of Laser connected to it.
template <class Laser>
struct Rig
{
    // The declaration order matters: members are built top to bottom, and line takes the simulator
    // and the driver's transport, so both must exist before it. Destruction runs in reverse, so
    // the simulator outlives the driver and the probe that use it.
    LaserSimRunner sim;
    int com;
    Laser laser;
    LaserLineProbe line;

    // Para is deduced from the argument, so one template serves both models' records. The
    // simulated laser is added before the port is opened, so that there is something on the line
    // when connect runs. The checks are EXPECT because the ASSERT macros return from the function,
    // which a constructor does not allow.
    template <class Para>
    Rig(int com, const Para &para) : com(com), line(sim, com, laser.transport())
    {
        EXPECT_TRUE(sim.addLaser(com, std::make_unique<LaserSimEdgewave>()));
        EXPECT_TRUE(laser.configure(para, com, QStringLiteral("57600,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        laser.setMinimumWait(generousWaitMs);
        line.setAnswerWait(generousWaitMs);
    }

    // Writes the simulator's register directly, with no command on the line, so a test can prepare
    // a reading without disturbing the bytes it compares later.
    void setValue(int reg, const QByteArray &value)
    {
        line.onLaser<LaserSimEdgewave>([&](LaserSimEdgewave &r) { r.setValue(reg, value); });
    }
    QByteArray value(int reg)
    {
        // The lambda's result is copied out through v, since the register is reachable only inside
        // the onLaser callback.
        QByteArray v;
        line.onLaser<LaserSimEdgewave>([&](LaserSimEdgewave &r) { v = r.value(reg); });
        return v;
    }
    // The next answer to requests beginning with match, in place of the laser's.
    void replaceNext(const QByteArray &match, const QByteArray &bytes)
    {
        LaserSimFault f;
        // Empty bytes mean silence rather than an empty replacement, so callers can write "" for a
        // laser that does not answer. The fault applies to one answer; a later query gets the
        // simulator's own reply again.
        f.kind = bytes.isEmpty() ? LaserSimFault::Silence : LaserSimFault::Replace;
        f.match = match;
        f.bytes = bytes;
        sim->addFault(com, f);
    }
};

using Spwm = RecordingScanner::Spwm;
// NaN compares false with any number, so a range clamp alone would let it through. The tables
// therefore expect setters given it to return 0 and to send nothing.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Each driver accepts its own parameter record and refuses the other model's as well as a foreign
// one. A refused configure must leave the driver as it was, which is why the port is still 0
// afterwards.
TEST(EdgewaveLaser, ConfigureTakesOnlyTheModelsRecord)
{
    LASER_EDGEWAVE_BX bx;
    LASER_EDGEWAVE_SN0910 sn;
    EXPECT_STREQ(bx.modelName(), "LASER_EDGEWAVE_BX");
    EXPECT_STREQ(sn.modelName(), "LASER_EDGEWAVE_SN0910");
    // The casts give both drivers their common base type, which the initializer list needs to
    // deduce a single element type.
    for (EdgewaveLaser *laser : {static_cast<EdgewaveLaser *>(&bx), static_cast<EdgewaveLaser *>(&sn)}) {
        SCOPED_TRACE(laser->modelName());
        EXPECT_EQ(laser->frequency(), 0);
        EXPECT_EQ(laser->power(), 0);
        EXPECT_FALSE(laser->isExternalTrigger());
        EXPECT_FALSE(laser->setLaserIndex(true)) << "the card PWM always drives the first head";
        EXPECT_FALSE(laser->configure(GUOSHEN_PICOSECONDPara(), 4, QStringLiteral("57600,N,8,1")));
        EXPECT_EQ(laser->port(), 0);
        EXPECT_FALSE(laser->openPort() && laser->connect()) << "nothing configured, nothing to open";
    }
    EXPECT_FALSE(bx.configure(EDGEWAVE_SN0910Para(), 4, QStringLiteral("57600,N,8,1")));
    EXPECT_FALSE(sn.configure(LASER_EDGEWAVE_BXPara(), 4, QStringLiteral("57600,N,8,1")));
    EXPECT_TRUE(bx.configure(LASER_EDGEWAVE_BXPara(), 4, QStringLiteral("57600,N,8,1")));
    EXPECT_TRUE(sn.configure(EDGEWAVE_SN0910Para(), 5, QStringLiteral("57600,N,8,1")));
    EXPECT_EQ(bx.port(), 4);
    EXPECT_EQ(sn.settings(), QStringLiteral("57600,N,8,1"));
}

// This model splits the work: the power goes to the laser as a level in register 61 and also
// shapes the card's pulse, while the frequency goes to the card alone. Reading the frequency back
// therefore needs register 73 preset, as setFrequency never writes it.
TEST(LASER_EDGEWAVE_BX, PowerLevelToTheLaserPulseTrainOnTheCard)
{
    Rig<LASER_EDGEWAVE_BX> rig(3, LASER_EDGEWAVE_BXPara());
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    rig.setValue(73, "20000");
    rig.setValue(61, "40.0");
    using L = LASER_EDGEWAVE_BX;
    // Each row holds a name, a call, the bytes expected on the line and the expected result, where
    // 1 and 0 stand for true and false. Order matters: the first power row must precede any
    // frequency, and the final power reading returns the level that 33.9 % left, 33.9 x 0.4 + 20 =
    // 33.56, sent as 33.6. The pulse parameter is held to 1.5..10 and sent as 50 divided by it,
    // truncated: 50 / 1.5 gives 33, 50 / 3 gives 16 and 50 / 10 gives 5.
    runLaserCommandCases<L>(rig.line, rig.laser, {
        {"power before any frequency: no period yet", [](L &l) { return l.setPower(10); }, "w61 24.0\r", 1},
        {"frequency to the card only", [](L &l) { return l.setFrequency(20000); }, "", 1},
        {"power: level p x 0.4 + 20", [](L &l) { return l.setPower(50); }, "w61 40.0\r", 1},
        {"power above 100", [](L &l) { return l.setPower(150) && l.power() == 100; }, "w61 60.0\r", 1},
        {"negative power", [](L &l) { return l.setPower(-5) && l.power() == 0; }, "w61 20.0\r", 1},
        {"power truncated for the card, kept for the level",
         [](L &l) { return l.setPower(33.9) && l.power() == 33; }, "w61 33.6\r", 1},
        {"power that is not a number", [](L &l) { return l.setPower(notANumber); }, "", 0},
        {"frequency below 300", [](L &l) { return l.setFrequency(100) && l.frequency() == 300; }, "", 1},
        {"frequency above 20 MHz", [](L &l) { return l.setFrequency(30000000) && l.frequency() == 20000000; }, "",
         1},
        {"Q-switch on", [](L &l) { return l.setQSwitch(true); }, "w60 1\r", 1},
        {"Q-switch off", [](L &l) { return l.setQSwitch(false); }, "w60 0\r", 1},
        {"pulse parameter below 1.5", [](L &l) { return l.setPulseParameter(1.0); }, "w172 33\r", 1},
        {"pulse parameter above 10", [](L &l) { return l.setPulseParameter(20); }, "w172 5\r", 1},
        {"pulse parameter truncated", [](L &l) { return l.setPulseParameter(3); }, "w172 16\r", 1},
        {"pulse parameter that is not a number", [](L &l) { return l.setPulseParameter(notANumber); }, "", 0},
        {"trigger mode is only stored", [](L &l) { return l.setTriggerMode(true) && l.isExternalTrigger(); }, "", 1},
        {"diode: nothing to send", [](L &l) { return l.setDiode(true); }, "", 1},
        {"current: nothing to send", [](L &l) { return l.setCurrent(3); }, "", 1},
        {"shutter: nothing to send", [](L &l) { return l.setShutter(true); }, "", 1},
        {"current reading", [](L &l) { return l.getCurrent(); }, "", 0.0},
        {"temperature", [](L &l) { return l.getTemperature(); }, "", 1.0},
        {"frequency reading", [](L &l) { return l.getFrequency(); }, "r73 \r", 20000},
        {"power reading", [](L &l) { return l.getPower(); }, "r61 \r", 33.6},
    });
    EXPECT_EQ(rig.value(61), QByteArray("33.6")) << "the last level reached the laser";
    // Seven trains from five accepted powers and three frequencies: the power set before any
    // frequency produced none. ASSERT stops the test here if the count is wrong, before the
    // indexing below could run past the end.
    ASSERT_EQ(scanner.spwm.size(), 7);
    // At 20000 Hz the half period is 8000000 / 20000 x 0.5 = 200 ticks, and the pulse is half
    // period x power x 2 / 100, so 10 % gives 200 x 10 x 2 / 100 = 40. The power set earlier is
    // applied as soon as a frequency arrives.
    EXPECT_EQ(scanner.spwm[0], (Spwm{200, 40, 40, false, 1})) << "power 10 % of the new period";
    EXPECT_EQ(scanner.spwm[1], (Spwm{200, 200, 200, false, 1}));
    EXPECT_EQ(scanner.spwm[2], (Spwm{200, 400, 400, false, 1}));
    EXPECT_EQ(scanner.spwm[3], (Spwm{200, 0, 0, false, 1}));
    // The card gets the truncated 33 %, 200 x 33 x 2 / 100 = 132, although the laser's level was
    // computed from 33.9.
    EXPECT_EQ(scanner.spwm[4], (Spwm{200, 132, 132, false, 1}));
    EXPECT_EQ(scanner.spwm[5], (Spwm{13333, 8799, 8799, false, 1})) << "8000000 / 300 x 0.5, truncated";
    EXPECT_EQ(scanner.spwm[6].halfPeriod, 0) << "20 MHz: under one card tick";
    // 133.33 truncates to 133, and 133 x 33 x 2 / 100 = 87.78 to 87: the card's integers.
    scanner.spwm.clear();
    EXPECT_TRUE(rig.laser.setFrequency(30000));
    // value(0) yields a default entry when the list is empty, so a missing pulse train fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(scanner.spwm.value(0), (Spwm{133, 87, 87, false, 1}));

    // Without a scanner only the laser hears of it.
    rig.laser.scanner = nullptr;
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray("w61 40.0\r"));
    EXPECT_TRUE(rig.laser.setFrequency(40000));
    EXPECT_EQ(rig.laser.frequency(), 40000);
}

// The trigger mode picks the route. With the internal trigger, frequency and power are written to
// registers 73 and 175; with the external trigger the same setters drive the card and leave the
// serial line quiet.
TEST(LASER_EDGEWAVE_SN0910, FrequencyAndPowerToTheLaserOrTheCard)
{
    Rig<LASER_EDGEWAVE_SN0910> rig(3, EDGEWAVE_SN0910Para());
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    using L = LASER_EDGEWAVE_SN0910;
    // The limits are uneven: powers below 30 rise to 30 and those above 100 fall to 99, yet 99.5
    // lies between and is sent unchanged. The two readings at the end return what the last
    // accepted setters wrote, 20000000 from the clamped frequency and 99.0 from the infinite
    // power.
    runLaserCommandCases<L>(rig.line, rig.laser, {
        {"power below 30", [](L &l) { return l.setPower(20); }, "w175 30.0\r", 1},
        {"power above 100 becomes 99", [](L &l) { return l.setPower(150); }, "w175 99.0\r", 1},
        {"power between 99 and 100 stays", [](L &l) { return l.setPower(99.5); }, "w175 99.5\r", 1},
        {"infinite power becomes 99", [](L &l) { return l.setPower(std::numeric_limits<double>::infinity()); },
         "w175 99.0\r", 1},
        {"power that is not a number", [](L &l) { return l.setPower(notANumber); }, "", 0},
        {"frequency", [](L &l) { return l.setFrequency(20000) && l.frequency() == 20000; }, "w73 20000\r", 1},
        {"frequency below 300", [](L &l) { return l.setFrequency(100); }, "w73 300\r", 1},
        {"frequency above 20 MHz", [](L &l) { return l.setFrequency(1 << 30); }, "w73 20000000\r", 1},
        {"pulse parameter 1.0", [](L &l) { return l.setPulseParameter(1.0); }, "w172 33\r", 1},
        {"pulse parameter 20", [](L &l) { return l.setPulseParameter(20); }, "w172 5\r", 1},
        {"no Q-switch command", [](L &l) { return l.setQSwitch(true); }, "", 1},
        {"frequency reading", [](L &l) { return l.getFrequency(); }, "r73 \r", 20000000},
        {"power reading", [](L &l) { return l.getPower(); }, "r175 \r", 99.0},
    });
    EXPECT_EQ(rig.value(175), QByteArray("99.0"));
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "internal trigger: the card is not involved";

    // External trigger: the card PWM with the power held to 30..99 %.
    EXPECT_TRUE(rig.laser.setTriggerMode(true));
    runLaserCommandCases<L>(rig.line, rig.laser, {
        {"frequency to the card", [](L &l) { return l.setFrequency(20000); }, "", 1},
        {"power above 99", [](L &l) { return l.setPower(150) && l.power() == 99; }, "", 1},
        {"power below 30", [](L &l) { return l.setPower(10) && l.power() == 30; }, "", 1},
        {"power truncated", [](L &l) { return l.setPower(45.8) && l.power() == 45; }, "", 1},
    });
    ASSERT_EQ(scanner.spwm.size(), 4);
    EXPECT_EQ(scanner.spwm[0].halfPeriod, 200);
    // The power is clamped first and then turned into ticks: 150 becomes 99, and 200 x 99 x 2 /
    // 100 = 396. Likewise 10 becomes 30 and gives 120, and 45.8 is cut to 45 and gives 180.
    EXPECT_EQ(scanner.spwm[1], (Spwm{200, 396, 396, false, 1}));
    EXPECT_EQ(scanner.spwm[2], (Spwm{200, 120, 120, false, 1}));
    EXPECT_EQ(scanner.spwm[3], (Spwm{200, 180, 180, false, 1}));

    // Without a scanner PWM mode still answers true and the values are kept.
    rig.laser.scanner = nullptr;
    EXPECT_EQ(rig.line.sentBy([&] {
        EXPECT_TRUE(rig.laser.setFrequency(40000));
        EXPECT_TRUE(rig.laser.setPower(60));
    }),
              QByteArray());
    EXPECT_EQ(rig.laser.frequency(), 40000);
    EXPECT_EQ(rig.laser.power(), 60);
}

// Replies without "=" read as the model's fallback; no reply (a cut one, or
// another register's), or a closed line, reads 0 or -1.0, with "COMMUNICATION
// ERROR" in the reply buffer when nothing whole came.
TEST(EdgewaveLaser, ReadingsWithoutAValue)
{
    Rig<LASER_EDGEWAVE_BX> bx(3, LASER_EDGEWAVE_BXPara());
    Rig<LASER_EDGEWAVE_SN0910> sn(4, EDGEWAVE_SN0910Para());
    const struct {
        const char *name;
        EdgewaveLaser *laser;
        // The two rigs are different template instances with no common base, so each model's
        // replaceNext is wrapped in a std::function to let one loop drive both.
        std::function<void(const QByteArray &, const QByteArray &)> replaceNext;
        int frequencyWithoutValue;
        double powerWithoutValue;
        const char *powerQuery;
    } models[] = {
        {"BX", &bx.laser, [&](const QByteArray &m, const QByteArray &b) { bx.replaceNext(m, b); }, 10, 1.0, "r61"},
        {"SN0910", &sn.laser, [&](const QByteArray &m, const QByteArray &b) { sn.replaceNext(m, b); }, 100, 50.0,
         "r175"},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.name);
        // A complete line without "=" counts as an answer and gives the model's fallback, 10 or
        // 100, whereas the cut "r7" below has no line end and reads as 0.
        m.replaceNext("r73", "r73\r\n");
        EXPECT_EQ(m.laser->getFrequency(), m.frequencyWithoutValue);
        m.replaceNext("r73", "r7");
        EXPECT_EQ(m.laser->getFrequency(), 0) << "a cut answer is none";
        m.replaceNext("r73", "r73=abc\r\n");
        EXPECT_EQ(m.laser->getFrequency(), 0) << "garbled after the =";
        // A number too large for an int saturates at the maximum instead of wrapping or reading as
        // garbled.
        m.replaceNext("r73", "r73=99999999999999999999\r\n");
        EXPECT_EQ(m.laser->getFrequency(), std::numeric_limits<int>::max());
        m.replaceNext("r73", "");
        EXPECT_EQ(m.laser->getFrequency(), 0) << "unanswered";
        EXPECT_EQ(m.laser->replyText(), QByteArray("COMMUNICATION ERROR"));

        // A complete line with no "=" gives the fallback even though it names no register. Once a
        // "=" is present, the name before it has to match the query: "=nan" and "r73=5000" both
        // count as no answer and read -1.0, while the right name with a value that is not a number
        // reads 0.0.
        m.replaceNext(m.powerQuery, "OK\r\n");
        EXPECT_EQ(m.laser->getPower(), m.powerWithoutValue);
        m.replaceNext(m.powerQuery, "=nan\r\n");
        EXPECT_EQ(m.laser->getPower(), -1.0) << "names no register: not this one's answer";
        m.replaceNext(m.powerQuery, "r73=5000\r\n");
        EXPECT_EQ(m.laser->getPower(), -1.0) << "another register's answer";
        m.replaceNext(m.powerQuery, QByteArray(m.powerQuery) + "=nan\r\n");
        EXPECT_EQ(m.laser->getPower(), 0.0) << "not a reading";
        m.replaceNext(m.powerQuery, "");
        EXPECT_EQ(m.laser->getPower(), -1.0);
        EXPECT_EQ(m.laser->replyText(), QByteArray("COMMUNICATION ERROR"));
        // The simulator's untouched registers hold 20.0 for r61 and 30.0 for r175. Getting them
        // shows that the faults above were used up and left nothing behind in the driver.
        EXPECT_EQ(m.laser->getPower(), m.powerWithoutValue == 1.0 ? 20.0 : 30.0) << "the laser's own again";
        EXPECT_NE(m.laser->replyText(), QByteArray("COMMUNICATION ERROR"));
    }
    // Setters report the silence; a closed line sends nothing and reads the same.
    bx.replaceNext("w61", "");
    EXPECT_FALSE(bx.laser.setPower(50));
    sn.replaceNext("w73", "");
    EXPECT_FALSE(sn.laser.setFrequency(50000));
    bx.laser.closePort();
    sn.laser.closePort();
    // Emptying the records after the close means the isEmpty checks at the end cover only the
    // calls made on a closed line.
    bx.sim->clearRecords(3);
    sn.sim->clearRecords(4);
    for (const auto &m : models) {
        EXPECT_EQ(m.laser->getFrequency(), 0);
        EXPECT_EQ(m.laser->getPower(), -1.0);
        EXPECT_FALSE(m.laser->setPulseParameter(2));
        EXPECT_FALSE(m.laser->setPower(50));
        EXPECT_EQ(m.laser->replyText(), QByteArray("COMMUNICATION ERROR"));
    }
    EXPECT_FALSE(bx.laser.setQSwitch(true));
    EXPECT_FALSE(sn.laser.setFrequency(50000));
    EXPECT_TRUE(bx.laser.setFrequency(50000)) << "the card's only";
    EXPECT_TRUE(bx.sim->received(3).isEmpty());
    EXPECT_TRUE(sn.sim->received(4).isEmpty());
}

TEST(EdgewaveLaser, StatusReadAndTheCurrentRule)
{
    Rig<LASER_EDGEWAVE_BX> bx(3, LASER_EDGEWAVE_BXPara());
    Rig<LASER_EDGEWAVE_SN0910> sn(4, EDGEWAVE_SN0910Para());
    bx.setValue(73, "45000");
    bx.setValue(61, "37.9");
    TLaserStatus status;
    // The 7s are sentinels: finding 0 in these fields later proves that readStatus wrote them
    // rather than skipped them.
    status.qsw = status.sht = status.ext = 7;
    bool ok = false;
    EXPECT_EQ(bx.line.sentBy([&] { ok = bx.laser.readStatus(status, 0xFF); }),
              QByteArray("r73 \rr61 \rr172 \r"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.dio, 1) << "the default diode state";
    EXPECT_EQ(status.qsw, 0);
    EXPECT_EQ(status.sht, 0);
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 45000);
    // pwf holds a whole number, so the level 37.9 is truncated to 37, not rounded to 38.
    EXPECT_EQ(status.pwf, 37);
    EXPECT_DOUBLE_EQ(status.is, 5.0) << "50 / the pulse register's 10";
    EXPECT_DOUBLE_EQ(status.ia, 5.0);
    EXPECT_FALSE(status.error);

    // The currents are read whatever the mask; the rest keeps to it.
    TLaserStatus bare;
    bare.prf = 11;
    EXPECT_EQ(bx.line.sentBy([&] { ok = bx.laser.readStatus(bare, 0); }), QByteArray("r172 \r"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(bare.prf, 11);
    EXPECT_EQ(bare.dio, 0);
    EXPECT_DOUBLE_EQ(bare.is, 5.0);

    // External trigger: frequency and power as remembered, not asked.
    sn.laser.setTriggerMode(true);
    // In this mode the setters only store values in the driver, so the status below can match them
    // only if it takes them from there. 47.5 is stored truncated, as 47.
    sn.laser.setFrequency(25000);
    sn.laser.setPower(47.5);
    TLaserStatus ext;
    EXPECT_EQ(sn.line.sentBy([&] { ok = sn.laser.readStatus(ext, 0x30); }), QByteArray("r172 \r"));
    EXPECT_EQ(ext.prf, 25000);
    EXPECT_EQ(ext.pwf, 47);

    // Both currents are 50 divided by the value of register 172, so 4 gives 12.5. Values that
    // cannot give a finite quotient, such as 0 or 1e-320, read as 0.0. A reply without "=" gives
    // 1.0 on the BX and 0.0 on the SN0910. The -3 in the last rows is the sentinel the loop puts
    // into the status, not a reading.
    const struct {
        const char *name;
        bool bx;
        QByteArray reply; // to "r172 \r"; empty: silence
        double current;
    } cases[] = {
        {"BX r172=10", true, "r172=10\r\n", 5.0},
        {"SN0910 r172=10", false, "r172=10\r\n", 5.0},
        {"BX r172=4", true, "r172=4\r\n", 12.5},
        {"BX without =", true, "r172\r\n", 1.0},
        {"SN0910 without =", false, "r172\r\n", 0.0},
        {"BX value 0", true, "r172=0\r\n", 0.0},
        {"SN0910 value 0", false, "r172=0\r\n", 0.0},
        {"BX value that does not parse", true, "r172=x\r\n", 0.0},
        {"BX value so small that 50 / it is infinite", true, "r172=1e-320\r\n", 0.0},
        {"BX cut before =", true, "r17", -3}, // no answer: the status fails, the currents untouched
        {"BX unanswered", true, "", -3},
        {"SN0910 unanswered", false, "", -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bx)
            bx.replaceNext("r172", c.reply);
        else
            sn.replaceNext("r172", c.reply);
        // The conditional operator needs a common type, and the two drivers are unrelated except
        // through their base, so one side is cast and the other converts to match.
        EdgewaveLaser &laser = c.bx ? static_cast<EdgewaveLaser &>(bx.laser) : sn.laser;
        TLaserStatus s;
        (c.bx ? bx.line : sn.line).sentBy([&] {
            // Set before the call, so a current still at -3 means that the read failed without
            // touching it.
            s.is = s.ia = -3;
            ok = laser.readStatus(s, 0x40);
        });
        // The sentinel doubles as the expected result: a row that leaves the currents at -3 is one
        // where readStatus must return false.
        EXPECT_EQ(ok, c.current != -3);
        EXPECT_DOUBLE_EQ(s.is, c.current);
        EXPECT_DOUBLE_EQ(s.ia, c.current);
    }

    // A closed line: nothing asked, the status fails, its readings untouched.
    bx.laser.closePort();
    bx.sim->clearRecords(3);
    TLaserStatus closed;
    closed.is = closed.ia = 9;
    closed.prf = closed.pwf = 9;
    EXPECT_FALSE(bx.laser.readStatus(closed, 0xFF));
    EXPECT_EQ(closed.is, 9.0);
    EXPECT_EQ(closed.ia, 9.0);
    EXPECT_EQ(closed.prf, 9);
    EXPECT_EQ(closed.pwf, 9);
    EXPECT_TRUE(bx.sim->received(3).isEmpty());
}

// The wait under test is the driver's own, so the 100 ms minimum set by the rig is first taken
// back to 0; otherwise it would hide the 20 ms.
TEST(EdgewaveLaser, RepliesAreWaitedFor20Ms)
{
    Rig<LASER_EDGEWAVE_SN0910> rig(3, EDGEWAVE_SN0910Para());
    rig.laser.setMinimumWait(0);
    checkUnderLoad([&] {
        SCOPED_TRACE("answer within 20 ms");
        // The simulated answer comes after 2 ms here and after 80 ms below, on either side of the
        // 20 ms wait. getFrequency returns 0 when nothing came, so comparing with 0 tells an
        // answered query from an unanswered one.
        rig.line.expectWait(2, 20, [&] { return rig.laser.getFrequency() != 0; });
    });
    checkUnderLoad([&] {
        SCOPED_TRACE("answer after 20 ms");
        rig.line.expectWait(80, 20, [&] { return rig.laser.getFrequency() != 0; });
    });
}

// Each bad reply to a frequency reading: the call returns within its wait,
// takes no value from broken bytes and leaves nothing for the next command.
// Both models share the exchange; their fallbacks are covered above.
TEST(EdgewaveLaser, BadReplies)
{
    Rig<LASER_EDGEWAVE_BX> rig(3, LASER_EDGEWAVE_BXPara());
    // Eight distinct digits make a partly received or mixed-up number easy to tell from the right
    // one.
    rig.setValue(73, "12345678");
    for (const BadReplyCase &c : badReplyCases(generousWaitMs)) {
        SCOPED_TRACE(c.name);
        // Records and faults are cleared for each case, so the exchange waited for below belongs
        // to this case and no fault from the previous one is still pending.
        rig.sim->clearRecords(3);
        rig.sim->clearFaults(3);
        LaserSimFault fault = c.fault;
        fault.match = "r73";
        rig.sim->addFault(3, fault);
        TLaserStatus status;
        // -7 is no possible frequency, so finding it afterwards shows that the broken reply was
        // not stored, not even as 0.
        status.prf = -7;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(rig.laser.readStatus(status, TLaserStatus::Frequency)) << "a broken reply is none";
        EXPECT_LT(clock.elapsed(), generousWaitMs + kBadReplyOverstayMs) << "returns within its wait";
        EXPECT_EQ(status.prf, -7) << "untouched";
        EXPECT_LE(rig.laser.replyText().size(), 255);
        // Lets the simulator finish the faulty exchange before the next query, so that the reading
        // below tests whether leftovers of the bad reply are kept out of a new answer.
        ASSERT_TRUE(rig.sim->waitForExchanges(3, 1, 3000));

        EXPECT_EQ(rig.laser.getFrequency(), 12345678) << "the next query gets its own answer";
    }
}

// German number formatting uses a decimal comma. Formatting or parsing that followed the locale
// would send "40,0" or stop at the point and read 37.5 as 37, so both directions are checked.
TEST(LASER_EDGEWAVE_BX, GermanNumericLocale)
{
    Rig<LASER_EDGEWAVE_BX> rig(3, LASER_EDGEWAVE_BXPara());
    // Passing nullptr only queries the locale. The name is copied into a string because later
    // setlocale calls may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps generates it)";
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray("w61 40.0\r"));
    rig.setValue(61, "37.5");
    EXPECT_DOUBLE_EQ(rig.laser.getPower(), 37.5);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT, which carry on after a failure and so still reach this line. On the
    // skip path the failed setlocale changed nothing.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// Tests the simulator by itself, since the driver tests rely on its answers. taken is the number
// of bytes respond consumes: a request without its carriage return takes 0 and gets no answer, a
// line feed after the return is consumed too, and of two joined commands only the first 9 bytes
// are used.
TEST(LaserSimEdgewave, AnswersItsDialect)
{
    const struct {
        QByteArray request;
        QByteArray answer;
        int taken;
    } cases[] = {
        {"r73 \r", "r73=50000\r\n", 5},
        {"r73\r\n", "r73=50000\r\n", 5},
        {"w61 40.0\r", "OK\r\n", 9},
        {"w61 40.0\rr61 \r", "OK\r\n", 9},
        {"r73 ", "", 0},
        {"w61 abc\r", "ERR\r\n", 8},
        {"w61 +4\r", "ERR\r\n", 7},
        {"w9 1\r", "ERR\r\n", 5},
        {"r\r", "ERR\r\n", 2},
        {"x73 \r", "ERR\r\n", 5},
        {"#1\r\n", "ERR\r\n", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.constData());
        // A new simulator for each row keeps the register values at their defaults, so the
        // accepted write of 40.0 cannot affect another row.
        LaserSimEdgewave laser;
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes, c.answer);
    }
    LaserSimEdgewave laser;
    LaserSimAnswer answer;
    // The same simulator object takes both requests, so the written 5 must persist. The answer
    // object is reused as well, and the check shows that the second reply replaces the first
    // instead of being appended to it.
    laser.respond("w172 5\r", answer);
    laser.respond("r172 \r", answer);
    EXPECT_EQ(answer.bytes, QByteArray("r172=5\r\n"));
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("edgewave")));
}
