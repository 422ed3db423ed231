/*
 * Checks the GUOSHEN picosecond driver against a simulated laser on a serial line: the bytes each
 * call sends, its answer, its waits and its handling of missing or damaged replies. A Rig joins
 * simulator, driver and line probe; a test changes simulator values or adds faults, calls the
 * driver and compares bytes and results. The trigger mode picks the path for settings: with
 * external trigger on, power and frequency go to the scanner as pulse widths, with it off to the
 * laser as text. Mode, faults and records carry over within a test, so they are reset where a
 * later step depends on them.
 */
#include "BadReplyCases.h"
#include "LaserCommandCases.h"
#include "LaserLineProbe.h"
#include "LaserRig.h"
#include "RecordingScanner.h"

#include "common/NamedLock.h"
#include "lasers/LASER_GUOSHEN_PICOSECOND.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimGuoshen.h"

#include <QElapsedTimer>
#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <termios.h>
#include <vector>

namespace {

constexpr int generousWaitMs = 100; // for tests that are not about the laser's timing

// A GUOSHEN laser on COM<com> and a driver connected to it as the factory
// leaves it: external trigger on.
struct Rig
{
    // Members are built in this order and destroyed in reverse. The probe takes the driver's
    // transport, so laser has to stand before line, and sim outlives both.
    LaserSimRunner sim;
    int com;
    LASER_GUOSHEN_PICOSECOND laser;
    LaserLineProbe line;

    explicit Rig(int com) : com(com), line(sim, com, laser.transport())
    {
        EXPECT_TRUE(sim.addLaser(com, std::make_unique<LaserSimGuoshen>()));
        EXPECT_TRUE(laser.configure(GUOSHEN_PICOSECONDPara(), com, QStringLiteral("9600,E,8,1")));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        // Driver and probe get the same allowance; the test of the 40 ms waits sets the driver's
        // back to 0.
        laser.setMinimumWait(generousWaitMs);
        line.setAnswerWait(generousWaitMs);
    }

    // Changes the value inside the simulator directly instead of sending a command, so the setup
    // adds nothing to the bytes a test compares.
    void setValue(const QByteArray &key, const QByteArray &value)
    {
        line.onLaser<LaserSimGuoshen>([&](LaserSimGuoshen &r) { r.setValue(key, value); });
    }
    QByteArray value(const QByteArray &key)
    {
        QByteArray v;
        line.onLaser<LaserSimGuoshen>([&](LaserSimGuoshen &r) { v = r.value(key); });
        return v;
    }
    // Leaves requests that match unanswered for the given number of times. The tests pass -1 for a
    // fault that has to hit every try.
    void silence(const QByteArray &match, int times)
    {
        LaserSimFault f;
        f.kind = LaserSimFault::Silence;
        f.match = match;
        f.times = times;
        sim->addFault(com, f);
    }
};

using L = LASER_GUOSHEN_PICOSECOND;
using Spwm = RecordingScanner::Spwm;

} // namespace

TEST(LASER_GUOSHEN_PICOSECOND, ConfigureLockAndEvenParity)
{
    {
        // The inner scope ends this unconnected driver before the Rig builds a second one of the
        // same model.
        L laser;
        EXPECT_STREQ(laser.modelName(), "LASER_GUOSHEN_PICOSECOND");
        EXPECT_TRUE(laser.isExternalTrigger()) << "external trigger from construction";
        EXPECT_EQ(laser.power(), 100);
        EXPECT_EQ(laser.frequency(), 0);
        EXPECT_FALSE(laser.laserIndex());
        // A record of another model is refused, and the port stays 0 instead of taking the 5
        // passed in.
        EXPECT_FALSE(laser.configure(LASER_EDGEWAVE_BXPara(), 5, QStringLiteral("9600,E,8,1")));
        EXPECT_EQ(laser.port(), 0);
    }

    Rig rig(5);
    EXPECT_EQ(rig.laser.port(), 5);
    termios line{};
    ASSERT_TRUE(rig.sim->slaveTermios(5, &line));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
    EXPECT_TRUE(line.c_iflag & INPCK) << "parity is checked";
    EXPECT_FALSE(line.c_cflag & (PARODD | CMSPAR)) << "even";
    // Clear PARODD and CMSPAR bits would also fit a line without parity, so the termios built from
    // the settings must show PARENB as well, and of these three bits only that one.
    termios built{};
    ASSERT_TRUE(rig.laser.transport().serialSettings().toTermios(built));
    EXPECT_EQ(built.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB)) << "really even, not none";

    // The power is asked from the laser although external trigger is on: the mode redirects the
    // settings, not this reading.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_GT(rig.laser.getPower(), 0); }), QByteArray("SPO?\r\n"));
    EXPECT_TRUE(QFile::exists(QString::fromStdString(NamedLock::lockFilePath("LASER_GUOSHEN_PICOSECOND"))));
}

TEST(LASER_GUOSHEN_PICOSECOND, ExternalTriggerUntilCleared)
{
    Rig rig(3);
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    // Each case holds a name, the call, the bytes expected on the line and the expected answer.
    // The cases share one driver, so their order counts: the ignored powers still read 33 because
    // 33.7 was taken just before them.
    runLaserCommandCases<L>(rig.line, rig.laser, {
        {"frequency with the power of construction", [](L &l) { return l.setFrequency(20000); }, "", 1},
        {"power", [](L &l) { return l.setPower(50) && l.power() == 50; }, "", 1},
        {"power truncated", [](L &l) { return l.setPower(33.7) && l.power() == 33; }, "", 1},
        {"power above 100 ignored", [](L &l) { return l.setPower(101) && l.power() == 33; }, "", 1},
        {"negative power ignored", [](L &l) { return l.setPower(-1) && l.power() == 33; }, "", 1},
        {"power that is not a number ignored", [](L &l) { return l.setPower(std::nan("")) && l.power() == 33; },
         "", 1},
        {"second laser's head", [](L &l) { return l.setLaserIndex(true) && l.setFrequency(40000); }, "", 1},
        {"diode: logged only", [](L &l) { return l.setDiode(true); }, "", 1},
        {"current: logged only", [](L &l) { return l.setCurrent(2.5); }, "", 1},
        {"Q-switch: logged only", [](L &l) { return l.setQSwitch(true); }, "", 1},
        {"shutter: logged only", [](L &l) { return l.setShutter(false); }, "", 1},
        {"current reading", [](L &l) { return l.getCurrent(); }, "", 1.0},
        {"temperature", [](L &l) { return l.getTemperature(); }, "", 0.0},
    });
    // Thirteen cases give four pulses: two frequencies and two accepted powers. An ignored power
    // answers success but sends no pulse, and choosing the second head sends none by itself.
    ASSERT_EQ(scanner.spwm.size(), 4);
    // The half period is 8000000 / frequency * 0.5, so 20000 gives 200. Each width is half period
    // * 2 * power / 100, so power 100 gives 400.
    EXPECT_EQ(scanner.spwm[0], (Spwm{200, 400, 400, false, 1})) << "power 100 until set";
    EXPECT_EQ(scanner.spwm[1], (Spwm{200, 200, 200, false, 1}));
    EXPECT_EQ(scanner.spwm[2], (Spwm{200, 200 * 2 * 33 / 100.0, 200 * 2 * 33 / 100.0, false, 1}));
    // At 40000 the half period is 100, and the remembered power 33 gives 100 * 2 * 33 / 100 = 66.
    // The fourth field has become true for the second head.
    EXPECT_EQ(scanner.spwm[3], (Spwm{100, 66, 66, true, 1}));

    // Without a scanner the frequency fails; power is still taken.
    rig.laser.scanner = nullptr;
    EXPECT_FALSE(rig.laser.setFrequency(30000));
    EXPECT_TRUE(rig.laser.setPower(70));
    // The failed call has still stored 30000, so a false answer does not mean that the previous
    // frequency stands.
    EXPECT_EQ(rig.laser.frequency(), 30000);
    EXPECT_EQ(rig.laser.power(), 70);

    // Clearing the mode answers its argument; from then on the laser is told.
    EXPECT_FALSE(rig.laser.setTriggerMode(false));
    EXPECT_FALSE(rig.laser.isExternalTrigger());
    // The frequency is divided by 1000 and the rest dropped, so 50000 sends F50 and 999 sends F0.
    // The last case switches external trigger on again, which the code after the table has to
    // undo.
    runLaserCommandCases<L>(rig.line, rig.laser, {
        {"frequency in kHz", [](L &l) { return l.setFrequency(50000); }, "F50\r\n", 1},
        {"frequency in whole kHz", [](L &l) { return l.setFrequency(999); }, "F0\r\n", 1},
        {"power", [](L &l) { return l.setPower(37.9) && l.power() == 37; }, "SPO37\r\n", 1},
        {"power 100", [](L &l) { return l.setPower(100); }, "SPO100\r\n", 1},
        {"power above 100 ignored", [](L &l) { return l.setPower(101) && l.power() == 100; }, "", 1},
        {"negative power ignored", [](L &l) { return l.setPower(-1); }, "", 1},
        {"diode: still nothing to send", [](L &l) { return l.setDiode(false); }, "", 1},
        {"power reading plus 0.5", [](L &l) { return l.getPower(); }, "SPO?\r\n", 100.5},
        {"error status", [](L &l) { return l.getErrorStatus(); }, "ERRLASER?\r\n", 0},
        {"trigger mode is only stored", [](L &l) { return l.setTriggerMode(true); }, "", 1},
    });
    // The simulator holds the last settings that were sent: F0 from 999, and 100 because the
    // ignored 101 and -1 never reached it.
    EXPECT_EQ(rig.value("F"), QByteArray("0"));
    EXPECT_EQ(rig.value("SPO"), QByteArray("100"));
    EXPECT_TRUE(scanner.spwm.size() == 4);

    // Settings never judge the reply, and do not fail on a closed line.
    rig.laser.setTriggerMode(false);
    rig.silence("F", -1);
    EXPECT_TRUE(rig.laser.setFrequency(20000));
    rig.laser.closePort();
    // Clearing the records makes the last check of this test cover just what is sent after the
    // port was closed.
    rig.sim->clearRecords(3);
    EXPECT_TRUE(rig.laser.setFrequency(20000));
    EXPECT_TRUE(rig.laser.setPower(20));
    // Without a reply the power is a plain 0.0, without the added 0.5. The error status is 0 as
    // well, the same as when the laser reports no error, so a 0 does not prove that the laser
    // answered.
    EXPECT_EQ(rig.laser.getPower(), 0.0);
    EXPECT_EQ(rig.laser.getErrorStatus(), 0);
    EXPECT_TRUE(rig.sim->received(3).isEmpty());
}

TEST(LASER_GUOSHEN_PICOSECOND, StatusRead)
{
    Rig rig(3);
    rig.setValue("F", "30");
    rig.setValue("SPO", "42.6");
    rig.laser.setTriggerMode(false);
    TLaserStatus status;
    bool ok = false;
    // Bit 0x10 asks for the frequency and 0x20 for the power, in that order. In FREQ:30 the number
    // starts at index 5 and gives 30 * 1000 = 30000; in SPOWER:42.6 it starts at index 7 and gives
    // 42.6 + 0.5 = 43.1, cut to 43.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, 0xFF); }), QByteArray("F?\r\nSPO?\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.dio, 1);
    EXPECT_EQ(status.qsw, 1);
    EXPECT_EQ(status.sht, 1);
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 30000) << "from the sixth character, in kHz";
    EXPECT_EQ(status.pwf, 43) << "from the eighth character, plus 0.5, truncated";
    EXPECT_FALSE(status.error);

    TLaserStatus frequencyOnly;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(frequencyOnly, 0x10); }), QByteArray("F?\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(frequencyOnly.pwf, 0);
    TLaserStatus none;
    // The low four bits need no query. Diode, Q-switch and shutter are reported as 1 without
    // asking, and the trigger field is 0 from the stored mode, so the sum is 3.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(none, 0x0F); }), QByteArray());
    EXPECT_TRUE(ok);
    EXPECT_EQ(none.dio + none.qsw + none.sht + none.ext, 3);

    // External trigger: the laser is still asked, the remembered values stand.
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    rig.laser.setTriggerMode(true);
    // 60000 and 55 differ from the simulator's 30 kHz and 42.6, so the checks below can tell
    // remembered values from values just read.
    rig.laser.setFrequency(60000);
    rig.laser.setPower(55);
    TLaserStatus ext;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(ext, 0x38); }), QByteArray("F?\r\nSPO?\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ext.ext, 1);
    EXPECT_EQ(ext.prf, 60000);
    EXPECT_EQ(ext.pwf, 55);
    rig.laser.setTriggerMode(false);

    // Short replies read as empty where the number should stand.
    rig.setValue("F", "");
    rig.setValue("SPO", "");
    TLaserStatus shortReply;
    rig.line.sentBy([&] { ok = rig.laser.readStatus(shortReply, 0x30); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shortReply.prf, 0);
    EXPECT_EQ(shortReply.pwf, 0);
    // The number is beyond int even before it is multiplied by 1000. Saturating keeps a wrapped,
    // perhaps negative, frequency out of the status.
    rig.setValue("F", "99999999999");
    TLaserStatus huge;
    rig.line.sentBy([&] { ok = rig.laser.readStatus(huge, 0x10); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(huge.prf, std::numeric_limits<int>::max()) << "saturates";
    rig.setValue("F", "30");
    rig.setValue("SPO", "42.6");

    // A query is asked again until it is answered, three times at most.
    rig.silence("F?", 2);
    TLaserStatus retried;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(retried, 0x10); }),
              QByteArray("F?\r\nF?\r\nF?\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(retried.prf, 30000);

    const struct {
        const char *name;
        int mask;
        QByteArray silent;
        QByteArray sent;
    } failures[] = {
        {"frequency unanswered", 0x30, "F?", "F?\r\nF?\r\nF?\r\n"},
        {"power unanswered", 0x30, "SPO?", "F?\r\nSPO?\r\nSPO?\r\nSPO?\r\n"},
    };
    // Three silences use up every try. An unanswered frequency ends the read before SPO? is sent,
    // while an unanswered power is found out after the frequency query succeeded. The -7 placed in
    // pwf shows that neither failure writes the power, not even as zero.
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        rig.sim->clearFaults(3);
        rig.silence(f.silent, 3);
        TLaserStatus failed;
        failed.pwf = -7;
        EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(failed, f.mask); }), f.sent);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(failed.error);
        EXPECT_EQ(failed.errorText, QStringLiteral("COMMUNICATION ERROR"));
        EXPECT_EQ(failed.pwf, -7);
    }

    rig.laser.closePort();
    rig.sim->clearRecords(3);
    TLaserStatus closed;
    // The diode field is filled in although the frequency query fails, so a status from a failed
    // read can be partly written.
    EXPECT_FALSE(rig.laser.readStatus(closed, 0x11));
    EXPECT_TRUE(closed.error);
    EXPECT_EQ(closed.dio, 1);
    TLaserStatus closedPower;
    EXPECT_TRUE(rig.laser.readStatus(closedPower, 0x01)) << "nothing to ask";
    EXPECT_FALSE(rig.laser.readStatus(closedPower, 0x20));
    EXPECT_TRUE(closedPower.error);
    EXPECT_TRUE(rig.sim->received(3).isEmpty());
}

// Three unanswered "F?" take three 40 ms waits; an answer within 40 ms is taken.
TEST(LASER_GUOSHEN_PICOSECOND, QueriesWait40MsThreeTimes)
{
    Rig rig(3);
    // With the 100 ms allowance gone, the driver's own 40 ms wait is what gets measured.
    rig.laser.setMinimumWait(0);
    rig.laser.setTriggerMode(false);
    checkUnderLoad([&] {
        SCOPED_TRACE("answer within 40 ms");
        rig.line.expectWait(5, 40, [&] { return rig.laser.getPower() > 0; });
    });
    rig.silence("F?", -1);
    rig.sim->clearRecords(3);
    TLaserStatus status;
    // The request times in the exchanges are compared with this clock, so the start is taken from
    // it too; the QElapsedTimer measures the length of the call alone.
    const qint64 startNs = LaserSimEngine::nowNs();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(rig.laser.readStatus(status, 0x10));
    EXPECT_GE(clock.elapsed(), 3 * 40);
    EXPECT_EQ(status.errorText, QStringLiteral("COMMUNICATION ERROR"));
    ASSERT_TRUE(rig.sim->waitForExchanges(3, 3, 2000));
    const QList<LaserSimExchange> asked = rig.sim->exchanges(3);
    // The third request follows two waits, so its bound is 80 ms, or 80000000 ns. The whole call
    // also includes the third wait and needs at least 120 ms.
    ASSERT_EQ(asked.size(), 3);
    // The third try cannot leave before two full waits.
    EXPECT_GE(asked[2].requestNs - startNs, qint64(2 * 40) * 1000000);
}

TEST(LASER_GUOSHEN_PICOSECOND, BadReplies)
{
    Rig rig(3);
    rig.laser.setTriggerMode(false);
    rig.setValue("F", "12345");
    // Each case is taken by value because the loop rewrites its fault to fit the frequency query.
    for (BadReplyCase c : badReplyCases(generousWaitMs)) {
        SCOPED_TRACE(c.name);
        rig.sim->clearRecords(3);
        rig.sim->clearFaults(3);
        // Every try is broken alike, and a late answer comes after the last one.
        c.fault.match = "F?";
        c.fault.times = -1;
        // Each try after a missed one first waits the longest answer time.
        const int tries = L::queryTries * generousWaitMs + (L::queryTries - 1) * LaserTextLink::DefaultLongestAnswerMs;
        // With three tries the sum is 300 ms of waiting plus two longest answer times. A delay 100
        // ms beyond that lands after the read has given up, when the answer could be mistaken for
        // that of the next query.
        if (c.fault.kind == LaserSimFault::Delay || c.fault.kind == LaserSimFault::Split)
            c.fault.delayMs = tries + 100;
        rig.sim->addFault(3, c.fault);
        TLaserStatus status;
        QElapsedTimer clock;
        clock.start();
        const bool ok = rig.laser.readStatus(status, TLaserStatus::Frequency);
        EXPECT_LT(clock.elapsed(), tries + kBadReplyOverstayMs) << "returns within its waits";
        EXPECT_FALSE(ok) << "a broken reply is no reply";
        EXPECT_EQ(status.error, !ok);
        EXPECT_NE(status.prf, 12345000) << "a value from a broken reply";
        // Cases marked anyByte are not held to a fixed error text, but the length limit below
        // applies to them as well.
        if (!c.anyByte) {
            EXPECT_EQ(status.errorText, QStringLiteral("COMMUNICATION ERROR"));
        }
        EXPECT_LE(status.errorText.size(), 255);
        rig.sim->clearFaults(3);
        ASSERT_TRUE(rig.sim->waitForExchanges(3, rig.sim->exchanges(3).size(), 3000));

        // The fault is gone but the line is the same one, so bytes left over from the broken
        // exchange must not be taken as the start of this answer.
        TLaserStatus next;
        EXPECT_TRUE(rig.laser.readStatus(next, TLaserStatus::Frequency));
        EXPECT_EQ(next.prf, 12345000) << "the next query gets its own answer";
    }
}

TEST(LaserSimGuoshen, AnswersItsDialect)
{
    // The last field is the number of bytes consumed, line ending included. From SPO55 followed by
    // F? only the first 7 bytes are taken, leaving the query for another call. F? without its line
    // ending takes 0 and gets no answer, so a request that arrives in pieces can still be
    // completed.
    const struct {
        QByteArray request;
        QByteArray answer;
        int taken;
    } cases[] = {
        {"F?\r\n", "FREQ:50\r\n", 4},
        {"SPO?\r\n", "SPOWER:100\r\n", 6},
        {"ERRLASER?\r\n", "ERRORSTATUS:0\r\n", 11},
        {"F40\r\n", "OK\r\n", 5},
        {"SPO55\r\nF?\r\n", "OK\r\n", 7},
        {"F?", "", 0},
        {"Fx\r\n", "ERROR\r\n", 4},
        {"SPO\r\n", "ERROR\r\n", 5},
        {"X?\r\n", "ERROR\r\n", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.constData());
        // A new simulator for each case keeps F40 and SPO55 from changing the starting values 50
        // and 100 that the queries expect.
        LaserSimGuoshen laser;
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes, c.answer);
    }
    LaserSimGuoshen laser;
    LaserSimAnswer answer;
    laser.respond("F30\r\n", answer);
    laser.respond("F?\r\n", answer);
    EXPECT_EQ(answer.bytes, QByteArray("FREQ:30\r\n"));
    EXPECT_EQ(answer.bytes.mid(5).toInt(), 30) << "where the driver reads it";
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("guoshen")));
}

// An answer that does not repeat its query's keyword belongs to another
// request: the query fails, each try, and takes no value from it.
TEST(LASER_GUOSHEN_PICOSECOND, AnotherQuerysAnswerIsNoAnswer)
{
    Rig rig(3);
    rig.laser.setTriggerMode(false);
    rig.setValue("F", "12345");
    LaserSimFault wrong;
    wrong.kind = LaserSimFault::Replace;
    wrong.match = "F?";
    wrong.bytes = "SPOWER:55\r\n";
    wrong.times = -1;
    rig.sim->addFault(3, wrong);
    TLaserStatus status;
    // Neither the laser's 12345 nor the 55 in the wrong answer can produce -7, so finding it again
    // shows that the failed query left the field alone.
    status.prf = -7;
    EXPECT_FALSE(rig.laser.readStatus(status, TLaserStatus::Frequency));
    EXPECT_EQ(status.prf, -7);
    rig.sim->clearFaults(3);
    TLaserStatus next;
    EXPECT_TRUE(rig.laser.readStatus(next, TLaserStatus::Frequency));
    EXPECT_EQ(next.prf, 12345000);
}
