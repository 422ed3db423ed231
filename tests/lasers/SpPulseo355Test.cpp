/*
 * Tests the SP_PULSEO355 driver against a simulated laser on a virtual COM port, and the
 * simulator's own dialect at the end. Each driver test builds a Rig, which adds the laser, opens
 * the driver on it and watches the line, then compares the bytes a call sends, its result and the
 * values the laser holds afterwards. The driver starts in external-trigger mode, where power goes
 * to the scan card, so tests of the power command first switch that mode off. Faults put on the
 * simulator show how calls end when a reply is missing or broken.
 */
#include "BadReplyCases.h"
#include "LaserLineProbe.h"
#include "RecordingScanner.h"

#include "lasers/LASERUV_SP_PULSEO355.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimSpPulseo355.h"

#include <QElapsedTimer>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int generousWaitMs = 100; // for tests that are not about the laser's timing

// An SP laser on COM<com> and a driver connected to it.
struct Rig
{
    // The order of these members matters: line is built from sim and from the laser's transport,
    // so both must be declared before it, and it is destroyed before them.
    LaserSimRunner sim;
    int com;
    LASERUV_SP_PULSEO355 laser;
    LaserLineProbe line;
    QByteArray connectBytes;

    // The simulated laser must exist before connect, which has nothing to open otherwise. The
    // waits are raised before connect too, because connect already exchanges two commands with the
    // laser.
    explicit Rig(int com) : com(com), line(sim, com, laser.transport())
    {
        EXPECT_TRUE(sim.addLaser(com, std::make_unique<LaserSimSpPulseo355>()));
        EXPECT_TRUE(laser.configure(PULSEO355Para(), com, QStringLiteral("115200,N,8,1")));
        EXPECT_TRUE(laser.openPort());
        laser.setMinimumWait(generousWaitMs);
        line.setAnswerWait(generousWaitMs);
        // Kept for ConfigureAndConnect, as the bytes of the first connect cannot be observed once
        // the constructor is done.
        connectBytes = line.sentBy([&] { EXPECT_TRUE(laser.connect()); });
    }

    // Changes the laser's stored value directly, without a command on the line, so a test can
    // prepare what a later query will read.
    void setValue(const QByteArray &keyword, const QByteArray &value)
    {
        line.onLaser<LaserSimSpPulseo355>([&](LaserSimSpPulseo355 &r) { r.setValue(keyword, value); });
    }
    // Copies the laser's value out, showing what a command really left there rather than what the
    // driver remembers.
    QByteArray value(const QByteArray &keyword)
    {
        QByteArray v;
        line.onLaser<LaserSimSpPulseo355>([&](LaserSimSpPulseo355 &r) { v = r.value(keyword); });
        return v;
    }
};

using L = LASERUV_SP_PULSEO355;

// One driver call with the bytes it must send and its result. Results are held as double so that
// bool, int and double calls share one table: true is 1, false is 0. An empty sent means the call
// must put nothing on the line.
struct CommandCase
{
    const char *name;
    std::function<double(L &)> call;
    QByteArray sent;
    double result;
};

// Runs the cases in order on one rig. State carries over between rows, so a reading can check what
// an earlier row set, and moving a row can break later ones.
void runCommandCases(Rig &rig, const std::vector<CommandCase> &cases)
{
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.name);
        // NaN equals nothing, so the comparison below fails if the call never assigned its result.
        double result = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(rig.line.sentBy([&] { result = c.call(rig.laser); }), c.sent);
        EXPECT_DOUBLE_EQ(result, c.result);
    }
}

} // namespace

// Checks the state after construction, which records configure accepts, and what connect sends.
// The first driver is used without a Rig so that no COM5 exists yet.
TEST(LASERUV_SP_PULSEO355, ConfigureAndConnect)
{
    LASERUV_SP_PULSEO355 laser;
    EXPECT_STREQ(laser.modelName(), "LASER_SP_PULSEO355");
    EXPECT_TRUE(laser.isExternalTrigger()) << "external trigger after construction";
    EXPECT_EQ(laser.power(), 1);
    EXPECT_EQ(laser.frequency(), 0);
    // Records of other models are refused before the port is stored, so the port stays 0.
    for (const TLaserUVPara &foreign :
         {TLaserUVPara(TOPTOWAVEUV12Para()), TLaserUVPara(INNGUPLUSE355Para()), TLaserUVPara(TOPTOWAVEAOPICOPara())}) {
        EXPECT_FALSE(laser.configure(foreign, 5, QStringLiteral("115200,N,8,1"))) << foreign.type;
        EXPECT_EQ(laser.port(), 0);
    }
    EXPECT_TRUE(laser.configure(PULSEO355Para(), 5, QStringLiteral("115200,N,8,1")));
    // Succeeds with no device present; it is connect that needs the port to exist.
    EXPECT_TRUE(laser.openPort());
    EXPECT_FALSE(laser.connect()) << "no COM5 yet: nothing to open";

    Rig rig(5);
    // The 50000 is not the remembered power: a power of 1 would go out as EPRF:1000, since
    // setPower sends thousandths.
    EXPECT_EQ(rig.connectBytes, QByteArray("GEXT:1\rEPRF:50000\r"));
    EXPECT_EQ(rig.value("GEXT"), QByteArray("1"));
    // Once open, connect keeps the line and sends both again.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.connect()); }), QByteArray("GEXT:1\rEPRF:50000\r"));
    // Reads the settings from the terminal side the driver opened. The speed is compared as the
    // termios code B115200, not as the plain number.
    termios line{};
    ASSERT_TRUE(rig.sim->slaveTermios(5, &line));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B115200));
}

// Walks through the driver's commands with the trigger internal: scaling, clamping, refused ranges
// and the reading of replies.
TEST(LASERUV_SP_PULSEO355, CommandsOnTheLine)
{
    Rig rig(3);
    rig.setValue("T1", "31.5");
    // The driver adds 1500 to this reading, so the 250 here comes back as 1750 in the table.
    rig.setValue("MTR:THR", "250");
    // Needed for the power rows: in external-trigger mode setPower sends nothing on the line.
    rig.laser.setTriggerMode(false);
    // Power is multiplied by 1000 and cut off at INT_MAX, while the remembered value drops its
    // fraction: 37.5 sends 37500 and is kept as 37. Frequency is held to 1..2000000 and current to
    // 0..100, but a NaN is refused without sending. Out-of-range TSPOT, SHGD and manual THGD
    // values are refused rather than clamped. Readings follow their settings: 12.345 goes out as
    // 12.35, and the later "?C1" returns 12.35. SHGD and THGD commands carry no carriage return.
    runCommandCases(rig, {
        {"power in thousandths, remembered truncated", [](L &l) { return l.setPower(37.5) && l.power() == 37; },
         "EPRF:37500\r", 1},
        {"power is not clamped", [](L &l) { return l.setPower(120); }, "EPRF:120000\r", 1},
        {"power beyond the command's integer", [](L &l) { return l.setPower(1e300) && l.power() == INT_MAX; },
         "EPRF:2147483647\r", 1},
        {"power that is not a number", [](L &l) { return l.setPower(std::nan("")); }, "", 0},
        {"negative frequency", [](L &l) { return l.setFrequency(-3) && l.frequency() == 1; }, "Q:1\r", 1},
        {"frequency above 2 MHz", [](L &l) { return l.setFrequency(3000000); }, "Q:2000000\r", 1},
        {"frequency", [](L &l) { return l.setFrequency(60000); }, "Q:60000\r", 1},
        {"frequency reading", [](L &l) { return l.getFrequency(); }, "?Q\r", 60000},
        {"current above 100 A", [](L &l) { return l.setCurrent(120); }, "C1:100.00\r", 1},
        {"negative current", [](L &l) { return l.setCurrent(-2); }, "C1:0.00\r", 1},
        {"current that is not a number", [](L &l) { return l.setCurrent(std::nan("")); }, "", 0},
        {"current", [](L &l) { return l.setCurrent(12.345); }, "C1:12.35\r", 1},
        {"current reading", [](L &l) { return l.getCurrent(); }, "?C1\r", 12.35},
        {"diode on", [](L &l) { return l.setDiode(true); }, "ON\r", 1},
        {"diode state", [](L &l) { return l.getDiodeState(); }, "?D\r", 1},
        {"diode off", [](L &l) { return l.setDiode(false); }, "OFF\r", 1},
        {"Q-switch", [](L &l) { return l.setQSwitch(true); }, "G:1\r", 1},
        {"shutter", [](L &l) { return l.setShutter(false); }, "SHT:0\r", 1},
        {"shutter reading", [](L &l) { return l.queryShutter(); }, "?SHT\r", 0},
        {"temperature", [](L &l) { return l.getTemperature(); }, "?T1\r", 31.5},
        {"divider: nothing to send", [](L &l) { return l.setDivider(4); }, "", 1},
        {"trigger mode is only stored", [](L &l) { return l.setTriggerMode(false); }, "", 1},
        {"MTR:TSPOT below 1", [](L &l) { return l.setMtrTspot(0); }, "", 0},
        {"MTR:TSPOT above 15", [](L &l) { return l.setMtrTspot(16); }, "", 0},
        {"MTR:TSPOT", [](L &l) { return l.setMtrTspot(15); }, "MTR:TSPOT:15\r", 1},
        {"MTR:TSPOT reading", [](L &l) { return l.queryMtrTspot(); }, "?MTR:TSPOT\r", 15},
        {"MTR:THR reading plus 1500", [](L &l) { return l.queryMtrThr(); }, "?MTR:THR\r", 1750},
        {"GEXT off", [](L &l) { return l.setGext(false); }, "GEXT:0\r", 1},
        {"GEXT reading", [](L &l) { return l.queryGext(); }, "?GEXT\r", 0},
        {"EPRF", [](L &l) { return l.setEprf(12345); }, "EPRF:12345\r", 1},
        {"SHGD above 4095", [](L &l) { return l.setShgd(4096); }, "", 0},
        {"SHGD below 1", [](L &l) { return l.setShgd(0); }, "", 0},
        {"SHGD", [](L &l) { return l.setShgd(4095); }, "SHGD4095", 1},
        {"SHGD reading", [](L &l) { return l.queryShgd(); }, "SHGD?", 4095},
        {"manual THGD below 1000", [](L &l) { return l.setThgd(999, false); }, "", 0},
        {"manual THGD above 4000", [](L &l) { return l.setThgd(4001, false); }, "", 0},
        {"automatic THGD takes any value", [](L &l) { return l.setThgd(999, true); }, "CONT:THGD:AUTO999", 1},
        {"manual THGD", [](L &l) { return l.setThgd(1000, false); }, "THGD1000", 1},
        {"THGD reading", [](L &l) { return l.queryThgd(); }, "THGD?", 1000},
    });
    // The automatic setting has its own keyword, so the manual THGD1000 sent after it leaves 999
    // in place.
    EXPECT_EQ(rig.value("THGD:AUTO"), QByteArray("999"));
    // The table switched the diode on and then off again, and the laser followed.
    EXPECT_EQ(rig.value("D"), QByteArray("0"));
}

// In external-trigger mode setPower programs the card's PWM instead of sending EPRF. The card
// expresses the frequency as a half period of 4000000 / hertz and the power as pulse widths.
TEST(LASERUV_SP_PULSEO355, ExternalTriggerDrivesTheCardPwm)
{
    Rig rig(3);
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    using Spwm = RecordingScanner::Spwm;
    ASSERT_TRUE(rig.laser.isExternalTrigger());

    // Without a frequency there is no period to take a share of, so the call succeeds but programs
    // nothing.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50)); }), QByteArray())
        << "power before any frequency: kept for the card";
    EXPECT_TRUE(scanner.spwm.isEmpty());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(100000)); }), QByteArray("Q:100000\r"))
        << "sent in external trigger too";
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setPower(50.9)); }), QByteArray());
    // One entry shows that setFrequency sent its command but did not program the card; the
    // setPower after it did.
    ASSERT_EQ(scanner.spwm.size(), 1);
    // At 100000 Hz the half period is 4000000 / 100000 = 40 and the whole one 80. Half of 80 gives
    // the width 40; the fraction of 50.9 is dropped, as it would have given 40.72.
    EXPECT_EQ(scanner.spwm[0], (Spwm{40, 40, 40, false, 1}));

    EXPECT_TRUE(rig.laser.setLaserIndex(true));
    EXPECT_TRUE(rig.laser.setPower(25));
    ASSERT_EQ(scanner.spwm.size(), 2);
    // 25 percent of the period 80 is 20. Choosing the second laser changes just the flag handed to
    // the card.
    EXPECT_EQ(scanner.spwm[1], (Spwm{40, 20, 20, true, 1}));

    // With no card to program the call fails, yet the new power replaces the old one, so a caller
    // cannot take the remembered value as proof that it was applied.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setPower(70));
    EXPECT_EQ(rig.laser.power(), 70) << "remembered all the same";
    EXPECT_EQ(rig.line.drained(), QByteArray());
}

// Checks which queries each status mask causes, which fields come from the driver's memory, and
// what a failed read leaves in the record.
TEST(LASERUV_SP_PULSEO355, StatusRead)
{
    Rig rig(3);
    rig.setValue("D", "1");
    rig.setValue("G", "1");
    rig.setValue("SHT", "1");
    rig.setValue("Q", "70000");
    // Differs from the power 37 set below, so eprf read from the laser cannot be confused with pwf
    // remembered by the driver.
    rig.setValue("EPRF", "45000");
    rig.setValue("C1", "12.75");
    // Still in external-trigger mode and without a frequency, so this is stored and sends nothing;
    // EPRF stays 45000.
    rig.laser.setPower(37);
    bool ok = false;

    TLaserStatus none;
    // An impossible value, so that the 37 found later must have been written by readStatus.
    none.pwf = -1;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(none, 0); }), QByteArray());
    EXPECT_TRUE(ok);
    EXPECT_EQ(none.pwf, 37) << "written whatever the mask";

    TLaserStatus currents;
    // One "?C" fills both current fields, so even this single mask bit changes both.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(currents, 0x40); }), QByteArray("?C\r"));
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(currents.is, 12.75);
    EXPECT_DOUBLE_EQ(currents.ia, 12.75);

    rig.laser.setTriggerMode(false);
    TLaserStatus all;
    // No trigger query appears among the bytes: ext comes from the driver's own mode, and pwf from
    // its remembered power.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(all, 0xFF); }),
              QByteArray("?D\r?G\r?SHT\r?Q\r?EPRF\r?C\r"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(all.dio, 1);
    EXPECT_EQ(all.qsw, 1);
    EXPECT_EQ(all.sht, 1);
    EXPECT_EQ(all.ext, 0);
    EXPECT_EQ(all.prf, 70000);
    EXPECT_EQ(all.eprf, 45000);
    EXPECT_EQ(all.pwf, 37);
    EXPECT_DOUBLE_EQ(all.ia, 12.75);

    // External trigger: the remembered frequency, no "?Q".
    rig.laser.setTriggerMode(true);
    // This also sends Q:90000, so a query would return the same number. The empty line check below
    // is what proves that prf came from memory.
    rig.laser.setFrequency(90000);
    TLaserStatus ext;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(ext, 0x18); }), QByteArray());
    EXPECT_EQ(ext.ext, 1);
    EXPECT_EQ(ext.prf, 90000);

    // No answer to "?G" ends the read there.
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    silence.match = "?G";
    rig.sim->addFault(3, silence);
    TLaserStatus failed;
    // Marks a field the read must not reach: queries run in order and stop at the first failure,
    // so fields before it are filled and later ones keep their old contents. Callers must look at
    // the result before using the record.
    failed.qsw = -7;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(failed, 0xFF); }), QByteArray("?D\r?G\r"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.errorText, QStringLiteral("COMMUNICATION ERROR"));
    EXPECT_EQ(failed.dio, 1);
    EXPECT_EQ(failed.qsw, -7);
}

// Two ways to get no answer: an open line on which the laser stays silent, and a closed one on
// which nothing may be sent.
TEST(LASERUV_SP_PULSEO355, UnansweredCommandsFailAndAClosedLineSendsNothing)
{
    Rig rig(3);
    rig.laser.setTriggerMode(false);
    LaserSimFault silence;
    silence.kind = LaserSimFault::Silence;
    // Keeps the laser silent for the whole first half, not just for one command.
    silence.times = -1;
    rig.sim->addFault(3, silence);
    EXPECT_FALSE(rig.laser.setShutter(true)) << "a setting nobody answered";
    EXPECT_FALSE(rig.laser.setPower(20));
    EXPECT_FALSE(rig.laser.setShgd(10));
    EXPECT_EQ(rig.laser.getFrequency(), -1) << "a query without reply fails";
    EXPECT_EQ(rig.laser.queryShgd(), -1);
    // Failure is the bare -1, without the 1500 added to a real reading.
    EXPECT_EQ(rig.laser.queryMtrThr(), -1.0);
    // Unlike the other queries, this one has no failure value of its own: true means open or
    // unknown.
    EXPECT_TRUE(rig.laser.queryShutter()) << "no answer reads as open";
    EXPECT_FALSE(rig.laser.getDiodeState());
    EXPECT_EQ(rig.laser.getCurrent(), -1.0);

    rig.laser.closePort();
    // Forgets the bytes of the first half, so that the final check covers just the calls on the
    // closed line.
    rig.sim->clearRecords(3);
    // The calls run while this table is initialized, in the order listed. Their arguments are
    // within range, so a failure comes from the closed line and not from a refused value; setThgd
    // uses automatic mode because manual mode refuses 1.
    const struct {
        const char *name;
        double result;
        double failure;
    } closed[] = {
        {"setPower", double(rig.laser.setPower(10)), 0},
        {"setFrequency", double(rig.laser.setFrequency(1000)), 0},
        {"setCurrent", double(rig.laser.setCurrent(1)), 0},
        {"setDiode", double(rig.laser.setDiode(true)), 0},
        {"setQSwitch", double(rig.laser.setQSwitch(true)), 0},
        {"setShutter", double(rig.laser.setShutter(true)), 0},
        {"setMtrTspot", double(rig.laser.setMtrTspot(3)), 0},
        {"setGext", double(rig.laser.setGext(true)), 0},
        {"setEprf", double(rig.laser.setEprf(1)), 0},
        {"setShgd", double(rig.laser.setShgd(1)), 0},
        {"setThgd", double(rig.laser.setThgd(1, true)), 0},
        {"getDiodeState", double(rig.laser.getDiodeState()), 0},
        {"getCurrent", rig.laser.getCurrent(), -1},
        {"getFrequency", double(rig.laser.getFrequency()), -1},
        {"getTemperature", rig.laser.getTemperature(), -1},
        {"queryMtrTspot", double(rig.laser.queryMtrTspot()), -1},
        {"queryMtrThr", rig.laser.queryMtrThr(), -1},
        {"queryGext", double(rig.laser.queryGext()), -1},
        {"queryShutter", double(rig.laser.queryShutter()), 1},
        {"queryShgd", double(rig.laser.queryShgd()), -1},
        {"queryThgd", double(rig.laser.queryThgd()), -1},
    };
    for (const auto &c : closed)
        EXPECT_EQ(c.result, c.failure) << c.name;
    TLaserStatus status;
    status.errorText = QStringLiteral("earlier");
    EXPECT_FALSE(rig.laser.readStatus(status, 0x01));
    EXPECT_TRUE(status.error);
    // A closed line sets the error flag but clears the text, while a silent laser gives
    // COMMUNICATION ERROR.
    EXPECT_TRUE(status.errorText.isEmpty());
    EXPECT_TRUE(rig.sim->received(3).isEmpty());
}

// A German locale writes a decimal comma. Numbers on the line must keep the point in both
// directions: locale-dependent formatting would send 12,50, and locale-dependent parsing would
// stop at the point and read 28 from 28.25.
TEST(LASERUV_SP_PULSEO355, GermanNumericLocale)
{
    Rig rig(3);
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (tools/install-deps generates it)";
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setCurrent(12.5)); }), QByteArray("C1:12.50\r"));
    EXPECT_DOUBLE_EQ(rig.laser.getCurrent(), 12.5);
    rig.setValue("T1", "28.25");
    EXPECT_DOUBLE_EQ(rig.laser.getTemperature(), 28.25);
    // The locale belongs to the whole process, so it is put back for later tests. The checks above
    // are EXPECTs, which do not return early and skip this.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// Damages the reply to a status query and then to a setting, and checks after each round that no
// leftover bytes reach the next command.
TEST(LASERUV_SP_PULSEO355, BadReplies)
{
    Rig rig(3);
    rig.laser.setTriggerMode(false);
    // Eight different digits, so a number read from a shortened reply would not match.
    rig.setValue("Q", "12345678");
    for (const BadReplyCase &c : badReplyCases(generousWaitMs)) {
        SCOPED_TRACE(c.name);
        rig.sim->clearRecords(3);
        rig.sim->clearFaults(3);
        // The shared case is copied so that its fault can be aimed at one command.
        LaserSimFault fault = c.fault;
        fault.match = "?Q";
        rig.sim->addFault(3, fault);
        TLaserStatus status;
        QElapsedTimer clock;
        clock.start();
        // Shows whether the failed read wrote the field.
        status.prf = -7;
        const bool ok = rig.laser.readStatus(status, TLaserStatus::Frequency);
        EXPECT_LT(clock.elapsed(), generousWaitMs + 2000) << "returns within its wait";
        EXPECT_FALSE(ok) << "a broken reply is no reply";
        EXPECT_EQ(status.prf, -7) << "a value from a broken reply";
        EXPECT_EQ(status.errorText, QStringLiteral("COMMUNICATION ERROR"));
        // The simulator may still be busy with the damaged reply after the driver has given up.
        // Waiting for the exchange to finish keeps the fault change below from hitting it midway.
        ASSERT_TRUE(rig.sim->waitForExchanges(3, 1, 3000));

        // A setting to the same broken laser fails too (split after its
        // third byte, "OK" and CR arrive whole).
        rig.sim->clearFaults(3);
        fault.match = "SHT";
        rig.sim->addFault(3, fault);
        clock.restart();
        EXPECT_EQ(rig.laser.setShutter(true), c.fault.kind == LaserSimFault::Split);
        EXPECT_LT(clock.elapsed(), generousWaitMs + 2000);
        // Two exchanges by now, the query and the setting, counted since clearRecords at the top
        // of the loop.
        ASSERT_TRUE(rig.sim->waitForExchanges(3, 2, 3000));

        // The fault left in place is aimed at SHT, so this query gets a normal reply and would
        // expose stale bytes from the setting.
        EXPECT_EQ(rig.laser.getFrequency(), 12345678) << "the next query gets its own answer";
    }
}

// Only a leading "?" makes a 20 ms query; "SHGD?" and "THGD?" wait 100 ms.
TEST(LASERUV_SP_PULSEO355, RepliesAreWaitedForTheirTime)
{
    Rig rig(3);
    // Removes the rig's generous minimum, leaving the driver's own wait for each command.
    rig.laser.setMinimumWait(0);
    {
        SCOPED_TRACE("?Q: 20 ms");
        // The second number is the wait the driver must use. The call reports whether a reply
        // came, -1 being the failure value.
        rig.line.expectWait(60, 20, [&] { return rig.laser.getFrequency() != -1; });
    }
    {
        SCOPED_TRACE("SHGD?: 100 ms");
        rig.line.expectWait(50, 100, [&] { return rig.laser.queryShgd() != -1; });
    }
    {
        SCOPED_TRACE("THGD?: 100 ms");
        rig.line.expectWait(50, 100, [&] { return rig.laser.queryThgd() != -1; });
    }
}

// Feeds requests to the simulated laser directly, without a driver or a line.
TEST(LaserSimSpPulseo355, AnswersItsDialect)
{
    // taken is the number of bytes consumed, and 0 means the request is incomplete and must wait
    // for more. Ordinary commands end at CR, with a following LF consumed too. SHGD and THGD have
    // no terminator: in "SHGD12?Q" the number ends at the first byte that is not a digit, so 6
    // bytes are taken and "?Q" is left for the next call.
    const struct {
        QByteArray request;
        QByteArray answer;
        int taken;
    } cases[] = {
        {"?Q\r", "50000\r", 3},
        {"Q:1000\r", "OK\r", 7},
        {"Q:1000\r\n", "OK\r", 8},
        {"?Q", "", 0},
        {"C1:12.50\r", "OK\r", 9},
        {"?C\r", "0.00\r", 3},
        {"ON\r", "OK\r", 3},
        {"Q:abc\r", "ERROR\r", 6},
        {"T1:30\r", "ERROR\r", 6},
        {"?NOPE\r", "ERROR\r", 6},
        {"SHGD?", "2000\r", 5},
        {"SHGD12", "OK\r", 6},
        {"SHGD12?Q\r", "OK\r", 6},
        {"SHGD", "", 0},
        {"SH", "", 0},
        {"SHGDx", "ERROR\r", 5},
        {"THGD?", "2500\r", 5},
        {"CONT:THGD:AUTO-5", "OK\r", 16},
        {"CONT:TH", "", 0},
        {"MTR:TSPOT:3\r", "OK\r", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.constData());
        // A new laser for each row, so queries answer the initial values and rows do not affect
        // one another.
        LaserSimSpPulseo355 laser;
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes, c.answer);
    }
    // One laser kept across several requests, to show that a setting is stored and that the
    // automatic THGD value leaves the manual one at its initial 2500.
    LaserSimSpPulseo355 laser;
    LaserSimAnswer answer;
    laser.respond("C1:7.25\r", answer);
    laser.respond("?C\r", answer);
    EXPECT_EQ(answer.bytes, QByteArray("7.25\r"));
    laser.respond("CONT:THGD:AUTO321", answer);
    EXPECT_EQ(laser.value("THGD:AUTO"), QByteArray("321"));
    EXPECT_EQ(laser.value("THGD"), QByteArray("2500"));
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("sp-pulseo355")));
}
