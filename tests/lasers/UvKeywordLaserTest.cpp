/*
 * Tests three laser drivers that share the UvKeywordLaser interface (UV12, INNGU and AOPICO)
 * against a simulated keyword laser, and that simulator's dialect at the end. Rig joins a
 * simulator, a driver and a line probe on one COM port; table rows then compare the bytes sent,
 * the result and, where needed, a prepared refusal. The drivers start with the trigger internal,
 * so tests of the card PWM switch it to external and attach a RecordingScanner. The AOPICO rigs
 * ask the simulator for replies of at least 8 bytes, because that driver ignores shorter ones. The
 * remaining tests cover status reads, broken replies, reply waits, reconnecting and use from two
 * threads.
 */
#include "BadReplyCases.h"
#include "LaserLineProbe.h"
#include "RecordingScanner.h"

#include "common/NamedLock.h"
#include "lasers/LASERUV_INNGU_PLUSE355.h"
#include "lasers/LASERUV_OPTOWAVE_AOPICO.h"
#include "lasers/LASERUV_OPTOWAVE_UV12.h"
#include "lasers/LASERUV_SP_PULSEO355.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimUvKeyword.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <termios.h>
#include <thread>
#include <vector>

namespace {

constexpr int generousWaitMs = 100; // for tests that are not about the laser's timing

// Builds a model's record with a frequency range. The range must be given for setFrequency to
// work: with an INNGU record left at its defaults the driver refuses each frequency tried.
template <class Para>
Para limits(int minFrequency, int maxFrequency)
{
    Para p;
    p.minFrequency = minFrequency;
    p.maxFrequency = maxFrequency;
    return p;
}

// A keyword laser on COM<com> and a driver of Laser opened on it.
template <class Laser>
struct Rig
{
    // line is built from sim and the laser's transport, so it must stay declared after both.
    LaserSimRunner sim;
    int com;
    Laser laser;
    LaserLineProbe line;

    template <class Para>
    Rig(int com, const Para &para, int minimumReply = 0, const char *settings = "9600,N,8,1")
        : com(com), line(sim, com, laser.transport())
    {
        // minimumReply is the length to which the simulator pads its answers; 0 leaves them as
        // they are.
        EXPECT_TRUE(sim.addLaser(com, std::make_unique<LaserSimUvKeyword>(minimumReply)));
        EXPECT_TRUE(laser.configure(para, com, QString::fromLatin1(settings)));
        EXPECT_TRUE(laser.openPort());
        EXPECT_TRUE(laser.connect());
        // Raised so that a slow test machine does not turn a good reply into a timeout. The timing
        // test sets it back to 0.
        laser.setMinimumWait(generousWaitMs);
        line.setAnswerWait(generousWaitMs);
    }

    // Reaches into the simulated laser to prepare or inspect it without using the line.
    void onLaser(const std::function<void(LaserSimUvKeyword &)> &fn) { line.onLaser<LaserSimUvKeyword>(fn); }
    QByteArray value(const QByteArray &keyword)
    {
        QByteArray v;
        onLaser([&](LaserSimUvKeyword &r) { v = r.value(keyword); });
        return v;
    }
};

// One driver call: the bytes it must put on the line, the laser's answer
// (its own unless refusal is set) and the call's result.
template <class Laser>
struct CommandCase
{
    const char *name;
    // Returns double so that switches, counts and readings fit one table, with true as 1 and false
    // as 0.
    std::function<double(Laser &)> call;
    QByteArray sent;
    double result;
    // Replaces the laser's answer for this row, whether or not the text is a real refusal; the
    // acknowledgement tests also use it for echoes and garbage.
    QByteArray refusal = {};
};

template <class Laser>
void runCommandCases(Rig<Laser> &rig, const std::vector<CommandCase<Laser>> &cases)
{
    for (const CommandCase<Laser> &c : cases) {
        SCOPED_TRACE(c.name);
        // Refusals are cleared before each row; otherwise one row's prepared answer could be given
        // to the next row's command. The laser's values are kept, so rows still build on each
        // other.
        rig.onLaser([&](LaserSimUvKeyword &r) {
            r.clearRefusals();
            if (!c.refusal.isEmpty())
                r.refuse("", c.refusal);
        });
        // NaN compares unequal to everything, so a call that assigned no result fails the check.
        double result = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(rig.line.sentBy([&] { result = c.call(rig.laser); }), c.sent);
        EXPECT_DOUBLE_EQ(result, c.result);
    }
}

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinite = std::numeric_limits<double>::infinity();

} // namespace

// Offers each model the records of the others and one with a matching type number but the wrong
// class. A refusal must leave the driver unconfigured.
TEST(UvKeywordLaser, ConfigureTakesOnlyTheModelsRecord)
{
    const TOPTOWAVEUV12Para uv12 = limits<TOPTOWAVEUV12Para>(30000, 150000);
    const INNGUPLUSE355Para inngu = limits<INNGUPLUSE355Para>(1000, 2000);
    const TOPTOWAVEAOPICOPara aopico = limits<TOPTOWAVEAOPICOPara>(30000, 150000);
    const PULSEO355Para sp;
    // Proves that checking the type number is not enough: the record's class must match too, or
    // the driver would read frequency limits that are not there.
    const TLaserUVPara bare(0); // the UV12's type id on a record without its fields
    const TLaserUVPara *records[] = {&uv12, &inngu, &aopico, &sp, &bare};

    LASERUV_OPTOWAVE_UV12 a;
    LASERUV_INNGU_PLUSE355 b;
    LASERUV_OPTOWAVE_AOPICO c;
    const struct {
        UvKeywordLaser *laser;
        const char *name;
        const TLaserUVPara *own;
    } models[] = {
        {&a, "LASERUV_OPTOWAVE_UV12", &uv12},
        {&b, "LASERUV_INNGU_PLUSE355", &inngu},
        {&c, "LASERUV_OPTOWAVE_AOPICO", &aopico},
    };
    for (const auto &m : models) {
        SCOPED_TRACE(m.name);
        EXPECT_STREQ(m.laser->modelName(), m.name);
        // The foreign records come before the model's own, while port and settings are still
        // empty; after a successful configure a wrongly stored port 4 would go unnoticed.
        for (const TLaserUVPara *record : records) {
            if (record == m.own)
                continue;
            EXPECT_FALSE(m.laser->configure(*record, 4, QStringLiteral("9600,N,8,1"))) << "type " << record->type;
            EXPECT_EQ(m.laser->port(), 0) << "a refused record leaves no port";
            EXPECT_TRUE(m.laser->settings().isEmpty());
        }
        // Even parity here, where the refused attempts had none, so the stored settings can be
        // told to come from this call.
        EXPECT_TRUE(m.laser->configure(*m.own, 4, QStringLiteral("9600,E,8,1")));
        EXPECT_EQ(m.laser->port(), 4);
        EXPECT_EQ(m.laser->settings(), QStringLiteral("9600,E,8,1"));
        // The state after construction.
        EXPECT_EQ(m.laser->frequency(), 0);
        EXPECT_EQ(m.laser->power(), 95);
        EXPECT_FALSE(m.laser->isExternalTrigger());
        EXPECT_FALSE(m.laser->laserIndex());
    }
    EXPECT_EQ(a.minFrequency(), 30000);
    EXPECT_EQ(a.maxFrequency(), 150000);
    EXPECT_EQ(b.minFrequency(), 1000);
    EXPECT_EQ(b.maxFrequency(), 2000);
}

// Checks scaling, limits and refusals command by command, then the results on a closed line.
TEST(LASERUV_OPTOWAVE_UV12, CommandsOnTheLine)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    // The temperature is read in ten-thousandths of a degree: 253000 becomes 25.3.
    rig.onLaser([](LaserSimUvKeyword &r) {
        r.setValue("TDI", "253000");
        r.setValue("STA", "17");
    });
    using L = LASERUV_OPTOWAVE_UV12;
    // Power is limited to 0..99 and sent in tenths, truncated: 37.56 becomes 375. Current is sent
    // in tenths too, but rounded: 12.34 becomes 123, and 0.96 becomes 10, which the later reading
    // returns as 1.0. Infinite power is limited like a large number, whereas NaN cannot be limited
    // and is refused. Negative or oversized currents are refused rather than clamped. A reply
    // counts as a refusal when it begins with ERROR or LOCAL, so "OK ERROR" is accepted.
    runCommandCases<L>(rig, {
        {"power above 99 is sent as 99", [](L &l) { return l.setPower(120); }, "PWF=990\r\n", 1},
        {"negative power is sent as 0", [](L &l) { return l.setPower(-5); }, "PWF=0\r\n", 1},
        {"power in tenths, truncated", [](L &l) { return l.setPower(37.56); }, "PWF=375\r\n", 1},
        {"power that is not a number", [](L &l) { return l.setPower(notANumber); }, "", 0},
        {"infinite power is 99", [](L &l) { return l.setPower(infinite); }, "PWF=990\r\n", 1},
        {"current in tenths, rounded", [](L &l) { return l.setCurrent(12.34); }, "IDI=123\r\n", 1},
        {"current rounded up", [](L &l) { return l.setCurrent(0.96); }, "IDI=10\r\n", 1},
        {"negative current", [](L &l) { return l.setCurrent(-1); }, "", 0},
        {"current that is not a number", [](L &l) { return l.setCurrent(notANumber); }, "", 0},
        {"current beyond the command's integer", [](L &l) { return l.setCurrent(1e300); }, "", 0},
        {"frequency below the record's range", [](L &l) { return l.setFrequency(20000); }, "", 0},
        {"frequency above the record's range", [](L &l) { return l.setFrequency(150001); }, "", 0},
        {"frequency", [](L &l) { return l.setFrequency(40000); }, "PRF=40000\r\n", 1},
        {"diode on", [](L &l) { return l.setDiode(true); }, "DIO=1\r\n", 1},
        {"Q-switch off", [](L &l) { return l.setQSwitch(false); }, "QSW=0\r\n", 1},
        {"shutter open", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 1},
        {"internal trigger", [](L &l) { return l.setTriggerMode(false); }, "EXT=0\r\n", 1},
        {"current reading: the 10 tenths set above", [](L &l) { return l.getCurrent(); }, "?IDI\r\n", 1.0},
        {"temperature", [](L &l) { return l.getTemperature(); }, "?TDI\r\n", 25.3},
        {"error status", [](L &l) { return l.getErrorStatus(); }, "?STA\r\n", 17},
        {"laser index", [](L &l) { return l.setLaserIndex(true) && l.laserIndex(); }, "", 1},
        // Refusals, short or long, fail whatever the command.
        {"ERROR to the shutter", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "ERROR\r\n"},
        {"LOCAL to the power", [](L &l) { return l.setPower(50); }, "PWF=500\r\n", 0, "LOCAL\r\n"},
        {"long refusal to the diode", [](L &l) { return l.setDiode(false); }, "DIO=0\r\n", 0,
         "ERROR 12 INTERLOCK\r\n"},
        {"refused current reading", [](L &l) { return l.getCurrent(); }, "?IDI\r\n", -1, "ERROR\r\n"},
        {"refused temperature", [](L &l) { return l.getTemperature(); }, "?TDI\r\n", -1, "LOCAL MODE\r\n"},
        {"refused error status", [](L &l) { return l.getErrorStatus(); }, "?STA\r\n", 0, "ERROR\r\n"},
        {"a reply that only contains ERROR", [](L &l) { return l.setShutter(false); }, "SHT=0\r\n", 1,
         "OK ERROR\r\n"},
    });
    EXPECT_EQ(rig.laser.frequency(), 40000) << "a refused frequency is not remembered";
    // From the LOCAL row, whose setPower(50) failed: the power is stored whatever the laser
    // answers.
    EXPECT_EQ(rig.laser.power(), 50) << "remembered even when the laser refused";
    // Set by the "diode on" row; the later DIO=0 was refused and changed nothing.
    EXPECT_EQ(rig.value("DIO"), QByteArray("1")) << "a refused setting does not reach the laser";

    // Closed, the driver sends nothing and answers its failure values.
    rig.laser.closePort();
    // Drops the table's traffic, so that the empty check at the end concerns the closed line
    // alone.
    rig.sim->clearRecords(3);
    EXPECT_FALSE(rig.laser.setShutter(true));
    EXPECT_FALSE(rig.laser.setPower(10));
    EXPECT_EQ(rig.laser.getCurrent(), -1.0);
    EXPECT_EQ(rig.laser.getTemperature(), -1.0);
    // The failure value here is 0, not the -1 of the two readings above.
    EXPECT_EQ(rig.laser.getErrorStatus(), 0);
    EXPECT_TRUE(rig.sim->received(3).isEmpty());
}

// A setting is taken only on its acknowledgement, a line that begins with
// "OK": the command echoed back, another request's answer, garbage or a
// garbled line fail every setter.
TEST(LASERUV_OPTOWAVE_UV12, SettingsTakeOnlyTheirAcknowledgement)
{
    // The prepared answers stand in for the laser's own, so the bytes sent stay correct while the
    // result must be false. The NUL row states its length, 5, because a plain literal would end at
    // the NUL. \xcf is the letter O with its top bit set. The two accepted rows at the end show
    // that trailing spaces do not spoil an acknowledgement.
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    using L = LASERUV_OPTOWAVE_UV12;
    // Each setter answered with its own command.
    runCommandCases<L>(rig, {
        {"power echoed", [](L &l) { return l.setPower(50); }, "PWF=500\r\n", 0, "PWF=500\r\n"},
        {"frequency echoed", [](L &l) { return l.setFrequency(40000); }, "PRF=40000\r\n", 0, "PRF=40000\r\n"},
        {"diode echoed", [](L &l) { return l.setDiode(true); }, "DIO=1\r\n", 0, "DIO=1\r\n"},
        {"current echoed", [](L &l) { return l.setCurrent(2); }, "IDI=20\r\n", 0, "IDI=20\r\n"},
        {"Q-switch echoed", [](L &l) { return l.setQSwitch(true); }, "QSW=1\r\n", 0, "QSW=1\r\n"},
        {"shutter echoed", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "SHT=1\r\n"},
        {"trigger echoed", [](L &l) { return l.setTriggerMode(false); }, "EXT=0\r\n", 0, "EXT=0\r\n"},
    });
    // What else a line may bring back to a setting.
    runCommandCases<L>(rig, {
        {"a query's number", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "50000\r\n"},
        {"garbage", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "#?%&*zq!x\r\n"},
        {"OK with a NUL in it", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0,
         QByteArray("O\0K\r\n", 5)},
        {"OK with bit 7 set", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "\xcfK\r\n"},
        {"an empty line", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "\r\n"},
        {"OK", [](L &l) { return l.setShutter(false); }, "SHT=0\r\n", 1, "OK\r\n"},
        {"OK padded", [](L &l) { return l.setShutter(false); }, "SHT=0\r\n", 1, "OK    \r\n"},
    });
}

// With an external trigger both setPower and setFrequency program the card and send nothing to the
// laser. The half period is 4000000 / hertz, and the pulse width is the power's share of the whole
// period.
TEST(LASERUV_OPTOWAVE_UV12, ExternalTriggerDrivesTheCardPwm)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    RecordingScanner scanner;
    UvKeywordLaser &laser = rig.laser;
    laser.scanner = &scanner;
    using Spwm = RecordingScanner::Spwm;

    // On this model the mode change itself is a command to the laser and must be acknowledged.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(laser.setTriggerMode(true)); }), QByteArray("EXT=1\r\n"));
    EXPECT_TRUE(laser.isExternalTrigger());
    // Power before any frequency: nothing to divide by yet, the power is kept.
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(laser.setPower(20)); }), QByteArray());
    EXPECT_TRUE(scanner.spwm.isEmpty());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(laser.setFrequency(40000)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(laser.setPower(50)); }), QByteArray());
    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(laser.setPower(150)); }), QByteArray());
    // Three entries from four calls: the first setPower had no frequency yet, so its 20 percent
    // reached the card with setFrequency.
    ASSERT_EQ(scanner.spwm.size(), 3);
    // 40000 Hz gives a half period of 4000000 / 40000 = 100 and a period of 200; 20 percent of
    // that is 40.
    EXPECT_EQ(scanner.spwm[0], (Spwm{100, 40, 40, false, 1}));
    EXPECT_EQ(scanner.spwm[1], (Spwm{100, 100, 100, false, 1}));
    // 99 percent of 200 is 198, so the pulse stays shorter than the period even when 150 is asked
    // for.
    EXPECT_EQ(scanner.spwm[2], (Spwm{100, 198, 198, false, 1})) << "power clamped to 99";

    // Starts the indexes again at 0 for the second laser.
    scanner.spwm.clear();
    EXPECT_FALSE(laser.setFrequency(20000)) << "outside the record's range in either mode";
    // The refused 20000 neither replaced the frequency nor reached the card, as the two entries
    // counted below confirm.
    EXPECT_EQ(laser.frequency(), 40000);
    EXPECT_TRUE(laser.setLaserIndex(true));
    EXPECT_TRUE(laser.setPower(50));
    EXPECT_TRUE(laser.setFrequency(100000));
    ASSERT_EQ(scanner.spwm.size(), 2);
    EXPECT_EQ(scanner.spwm[0], (Spwm{100, 100, 100, true, 1})) << "the second laser's head";
    // The frequency change reuses the remembered power: at 100000 Hz the period is 80, and 50
    // percent of it is 40.
    EXPECT_EQ(scanner.spwm[1], (Spwm{40, 40, 40, true, 1}));

    // Without a card both calls fail, but the values are stored before the card is needed, so they
    // still change.
    laser.scanner = nullptr;
    EXPECT_FALSE(laser.setPower(30));
    EXPECT_FALSE(laser.setFrequency(50000));
    EXPECT_EQ(laser.power(), 30);
    EXPECT_EQ(laser.frequency(), 50000);
    EXPECT_EQ(rig.line.drained(), QByteArray()) << "nothing went to the laser";
}

// A record left at its defaults allows no frequency, and the driver must refuse rather than treat
// zero as unlimited.
TEST(LASERUV_INNGU_PLUSE355, FactoryLimitsOfZeroRefuseEveryFrequency)
{
    Rig<LASERUV_INNGU_PLUSE355> rig(5, INNGUPLUSE355Para(), 0, "9600,E,8,1");
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    for (bool external : {false, true}) {
        SCOPED_TRACE(external ? "external trigger" : "internal trigger");
        rig.laser.setTriggerMode(external);
        // Cleared after the mode change, which sends an EXT command of its own.
        rig.sim->clearRecords(5);
        for (int f : {1, 30000, 40000, 150000})
            EXPECT_FALSE(rig.laser.setFrequency(f)) << f;
        EXPECT_EQ(rig.laser.frequency(), 0);
        EXPECT_EQ(rig.line.drained(), QByteArray());
    }
    // The range check comes before the card is programmed, so the external round left no entry
    // either.
    EXPECT_TRUE(scanner.spwm.isEmpty());
}

// The INNGU differs from the UV12 in its record, name, lock and line settings.
TEST(LASERUV_INNGU_PLUSE355, OwnNameLockAndEvenParity)
{
    Rig<LASERUV_INNGU_PLUSE355> rig(6, limits<INNGUPLUSE355Para>(30000, 150000), 0, "9600,E,8,1");
    EXPECT_STREQ(rig.laser.modelName(), "LASERUV_INNGU_PLUSE355");

    // Read from the terminal the driver opened, to see what really reached the device.
    termios line{};
    ASSERT_TRUE(rig.sim->slaveTermios(6, &line));
    EXPECT_EQ(cfgetospeed(&line), speed_t(B9600));
    EXPECT_TRUE(line.c_iflag & INPCK) << "parity is checked";
    EXPECT_FALSE(line.c_cflag & (PARODD | CMSPAR)) << "even";
    termios built{};
    // The parity enable bit is checked on the settings the driver builds, because the Linux pty
    // driver clears PARENB on the device itself.
    ASSERT_TRUE(rig.laser.transport().serialSettings().toTermios(built));
    EXPECT_EQ(built.c_cflag & (PARENB | PARODD | CMSPAR), tcflag_t(PARENB));

    EXPECT_EQ(rig.line.sentBy([&] { EXPECT_TRUE(rig.laser.setFrequency(60000)); }), QByteArray("PRF=60000\r\n"));
    // The lock file carries the model's name, so this model does not share a lock with the UV12.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(NamedLock::lockFilePath("LASERUV_INNGU_PLUSE355"))));
}

// A complete read on the internal trigger, then reads that take their values from the driver or
// from the record itself.
TEST(LASERUV_OPTOWAVE_UV12, StatusReadInOrder)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    rig.onLaser([](LaserSimUvKeyword &r) {
        r.setValue("DIO", "1");
        r.setValue("QSW", "1");
        r.setValue("EXT", "0");
        r.setValue("PRF", "40000");
        r.setValue("PWF", "455");
        r.setValue("IDI", "123");
        r.setValue("SHT", "99999999999999999999"); // beyond int: saturates
    });
    TLaserStatus status;
    // Left over from an imagined earlier read, to show that success does not clear it. Callers
    // that reuse a record must rely on the result, not on the text.
    status.errorText = QStringLiteral("earlier");
    bool ok = false;
    // The queries follow this fixed order, and a single "?IDI" serves both current fields: 123
    // tenths become 12.3 in each.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, 0xFF); }),
              QByteArray("?DIO\r\n?QSW\r\n?SHT\r\n?EXT\r\n?PRF\r\n?PWF\r\n?IDI\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.dio, 1);
    EXPECT_EQ(status.qsw, 1);
    EXPECT_EQ(status.sht, std::numeric_limits<int>::max());
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 40000);
    // Handed over in tenths, as the laser reports it.
    EXPECT_EQ(status.pwf, 455);
    EXPECT_DOUBLE_EQ(status.ia, 12.3);
    EXPECT_DOUBLE_EQ(status.is, 12.3);
    EXPECT_FALSE(status.error) << "a good read leaves the error as it was";
    EXPECT_EQ(status.errorText, QStringLiteral("earlier"));

    // External trigger: frequency and power are the remembered ones.
    RecordingScanner scanner;
    // Needed before the two settings below, which program the card in external-trigger mode and
    // fail without one.
    rig.laser.scanner = &scanner;
    rig.laser.setTriggerMode(true);
    rig.laser.setFrequency(60000);
    rig.laser.setPower(42.9);
    TLaserStatus ext;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(ext, 0x30); }), QByteArray());
    EXPECT_TRUE(ok);
    EXPECT_EQ(ext.prf, 60000);
    // The power is remembered without its fraction, 42, and reported in tenths, 420, to match what
    // a query would give.
    EXPECT_EQ(ext.pwf, 420);

    // 0x40 alone copies the current already in the record.
    TLaserStatus copy;
    copy.ia = 7.5;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(copy, 0x40); }), QByteArray());
    EXPECT_TRUE(ok);
    EXPECT_EQ(copy.is, 7.5);
}

// Fails the third query in different ways and checks what the record holds afterwards.
TEST(LASERUV_OPTOWAVE_UV12, StatusReadEndsAtTheFirstFailure)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    rig.onLaser([](LaserSimUvKeyword &r) {
        r.setValue("DIO", "1");
        r.setValue("QSW", "1");
    });
    // The length decides the error text: from 8 bytes, line end included, a refusal is passed on
    // as sent; below that it becomes COMMUNICATION ERROR. "ERROR" with CR LF has 7 bytes, "ERROR1"
    // has 8.
    const struct {
        const char *name;
        QByteArray reply; // to "?SHT"; empty: silence
        const char *errorText;
    } cases[] = {
        {"short ERROR", "ERROR\r\n", "COMMUNICATION ERROR"},
        {"short LOCAL", "LOCAL\r\n", "COMMUNICATION ERROR"},
        {"ERROR of exactly 8 bytes", "ERROR1\r\n", "ERROR1\r\n"},
        {"long refusal as sent", "ERROR 12 INTERLOCK\r\n", "ERROR 12 INTERLOCK\r\n"},
        {"LOCAL as sent", "LOCAL MODE\r\n", "LOCAL MODE\r\n"},
        {"silence", "", "COMMUNICATION ERROR"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous row prepared, faults here and refusals below, so that one
        // cause of failure is active at a time.
        rig.sim->clearFaults(3);
        if (c.reply.isEmpty()) {
            LaserSimFault silence;
            silence.kind = LaserSimFault::Silence;
            silence.match = "?SHT";
            rig.sim->addFault(3, silence);
        }
        rig.onLaser([&](LaserSimUvKeyword &r) {
            r.clearRefusals();
            if (!c.reply.isEmpty())
                r.refuse("?SHT", c.reply);
        });
        TLaserStatus status;
        // Must survive, since the failed query has no value to store.
        status.sht = -7;
        bool ok = true;
        // The trigger, frequency, power and current queries are missing: the read stops at the
        // shutter.
        EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, 0xFF); }),
                  QByteArray("?DIO\r\n?QSW\r\n?SHT\r\n"));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(status.error);
        EXPECT_EQ(status.errorText, QString::fromLatin1(c.errorText));
        // Fields answered before the failure keep their new values, so a failed read leaves a
        // partly updated record.
        EXPECT_EQ(status.dio, 1);
        EXPECT_EQ(status.qsw, 1);
        EXPECT_EQ(status.sht, -7);
    }

    rig.laser.closePort();
    rig.sim->clearRecords(3);
    TLaserStatus closed;
    closed.errorText = QStringLiteral("earlier");
    EXPECT_FALSE(rig.laser.readStatus(closed, 0x01));
    EXPECT_TRUE(closed.error);
    // On a closed line there is no reply to quote, so the old text is cleared while the error flag
    // is set.
    EXPECT_TRUE(closed.errorText.isEmpty());
    EXPECT_TRUE(rig.sim->received(3).isEmpty());
}

// The UV12 reopens its line on every connect; the AOPICO keeps an open one.
TEST(UvKeywordLaser, ConnectReopensOnlyOnTheUv12)
{
    // Both drivers are connected to their first line here. Each rig has its own simulator, so the
    // lasers can be replaced separately.
    Rig<LASERUV_OPTOWAVE_UV12> uv12(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    Rig<LASERUV_OPTOWAVE_AOPICO> aopico(4, limits<TOPTOWAVEAOPICOPara>(30000, 150000), 8);
    // A new pty behind the same COM name: only a driver that reopens reaches it.
    for (LaserSimRunner *sim : {&uv12.sim, &aopico.sim}) {
        const int com = sim == &uv12.sim ? 3 : 4;
        // The old laser must go first to free the COM name. The open driver still holds the
        // descriptor of the removed line.
        sim->removeLaser(com);
        ASSERT_TRUE(sim->addLaser(com, std::make_unique<LaserSimUvKeyword>(com == 4 ? 8 : 0)));
    }
    EXPECT_TRUE(uv12.laser.connect());
    // The acknowledged command shows that connect moved this driver to the new line.
    EXPECT_EQ(uv12.line.sentBy([&] { EXPECT_TRUE(uv12.laser.setShutter(true)); }), QByteArray("SHT=1\r\n"));

    // Returns true because the port counts as open, although the line behind it is gone.
    EXPECT_TRUE(aopico.laser.connect()) << "already open";
    aopico.sim->clearRecords(4);
    EXPECT_FALSE(aopico.laser.setShutter(true)) << "still on the old line";
    EXPECT_TRUE(aopico.sim->received(4).isEmpty());
    // Closing first is what makes this driver open the port again, so recovery from a replaced
    // line needs both calls.
    aopico.laser.closePort();
    EXPECT_TRUE(aopico.laser.connect());
    EXPECT_EQ(aopico.line.sentBy([&] { EXPECT_TRUE(aopico.laser.setShutter(true)); }), QByteArray("SHT=1\r\n"));
}

// Covers what sets this model apart: its own power keyword, frequency in tens of hertz, functions
// it lacks, and the minimum reply length.
TEST(LASERUV_OPTOWAVE_AOPICO, CommandsOnTheLine)
{
    Rig<LASERUV_OPTOWAVE_AOPICO> rig(4, limits<TOPTOWAVEAOPICOPara>(30000, 150000), 8);
    rig.onLaser([](LaserSimUvKeyword &r) {
        // Ten-thousandths again, so 301234 reads as 30.1234.
        r.setValue("T1S", "301234");
        r.setValue("STA", "4");
    });
    using L = LASERUV_OPTOWAVE_AOPICO;
    // Frequency is divided by 10 and truncated: 45678 becomes 4567. Diode, Q-switch and trigger
    // calls succeed without sending, but setCurrent fails, and getCurrent returns 0 rather than
    // -1. "OK" with CR LF has 4 bytes and is ignored although it is an acknowledgement; four
    // spaces bring it to the required 8. The prepared answers are sent unpadded, which is why the
    // short rows can fail.
    runCommandCases<L>(rig, {
        {"power through MCS", [](L &l) { return l.setPower(50); }, "MCS=500\r\n", 1},
        {"power above 99", [](L &l) { return l.setPower(100); }, "MCS=990\r\n", 1},
        {"frequency in tens of hertz", [](L &l) { return l.setFrequency(45678); }, "PRF=4567\r\n", 1},
        {"frequency below the range", [](L &l) { return l.setFrequency(29999); }, "", 0},
        {"shutter closed", [](L &l) { return l.setShutter(false); }, "SHT=0\r\n", 1},
        {"diode: nothing to send", [](L &l) { return l.setDiode(true); }, "", 1},
        {"Q-switch: nothing to send", [](L &l) { return l.setQSwitch(true); }, "", 1},
        {"no current setting", [](L &l) { return l.setCurrent(3); }, "", 0},
        {"no current reading", [](L &l) { return l.getCurrent(); }, "", 0},
        {"trigger mode is only stored", [](L &l) { return l.setTriggerMode(false); }, "", 1},
        {"temperature", [](L &l) { return l.getTemperature(); }, "?T1S\r\n", 30.1234},
        {"error status", [](L &l) { return l.getErrorStatus(); }, "?STA\r\n", 4},
        {"a reply under 8 bytes is none", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 0, "OK\r\n"},
        {"8 bytes count", [](L &l) { return l.setShutter(true); }, "SHT=1\r\n", 1, "OK    \r\n"},
        {"long refusal", [](L &l) { return l.setPower(10); }, "MCS=100\r\n", 0, "ERROR 3 KEY\r\n"},
        {"short query reply", [](L &l) { return l.getTemperature(); }, "?T1S\r\n", -1, "301\r\n"},
    });
    // From the accepted 45678; the refused 29999 never reached the laser.
    EXPECT_EQ(rig.value("PRF"), QByteArray("4567"));
}

// This model can be asked for less, so several fields are filled without a query, and the current
// cannot be read at all.
TEST(LASERUV_OPTOWAVE_AOPICO, StatusRead)
{
    Rig<LASERUV_OPTOWAVE_AOPICO> rig(4, limits<TOPTOWAVEAOPICOPara>(30000, 150000), 8);
    rig.onLaser([](LaserSimUvKeyword &r) {
        r.setValue("SHT", "1");
        r.setValue("PRF", "4567");
    });
    rig.laser.setPower(33.3); // "MCS=333"
    TLaserStatus status;
    // Values the read must overwrite with 0, which a fresh record might hold anyway.
    status.dio = status.qsw = status.ext = 5;
    bool ok = false;
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(status, 0x7F); }), QByteArray("?SHT\r\n?PRF\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(status.dio, 0);
    EXPECT_EQ(status.qsw, 0);
    EXPECT_EQ(status.sht, 1);
    EXPECT_EQ(status.ext, 0);
    // The laser's 4567 multiplied by 10. The last digit of a frequency is lost on the way out, so
    // 45678 reads back as 45670.
    EXPECT_EQ(status.prf, 45670);
    EXPECT_EQ(status.pwf, 33) << "the percentage, not tenths";

    // No current reading: 0x80 fails without an error.
    TLaserStatus current;
    // This failure sets neither flag nor text, so a caller has to check the return value.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(current, 0x80); }), QByteArray());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(current.error);
    EXPECT_TRUE(current.errorText.isEmpty());

    // "1\r\n" to "?SHT\r\n" is shorter than a reply.
    rig.onLaser([](LaserSimUvKeyword &r) { r.refuse("?SHT", "1\r\n"); });
    TLaserStatus shortReply;
    EXPECT_FALSE(rig.laser.readStatus(shortReply, 0x04));
    EXPECT_TRUE(shortReply.error);
    EXPECT_EQ(shortReply.errorText, QStringLiteral("COMMUNICATION ERROR"));

    // External trigger: nothing asked but the shutter.
    rig.onLaser([](LaserSimUvKeyword &r) { r.clearRefusals(); });
    RecordingScanner scanner;
    rig.laser.scanner = &scanner;
    rig.laser.setTriggerMode(true);
    rig.laser.setFrequency(80000);
    TLaserStatus ext;
    // The shutter is still queried, as the driver keeps no value for it; mode and frequency come
    // from memory.
    EXPECT_EQ(rig.line.sentBy([&] { ok = rig.laser.readStatus(ext, 0x1C); }), QByteArray("?SHT\r\n"));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ext.ext, 1);
    EXPECT_EQ(ext.prf, 80000);
}

// Checks the drivers' built-in waits. The UV12 allows a setting much longer than a query, while
// the AOPICO uses the short wait for a setting too.
TEST(UvKeywordLaser, RepliesAreWaitedForTheirTime)
{
    Rig<LASERUV_OPTOWAVE_UV12> uv12(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    // Without this the rig's 100 ms minimum would hide the 20 ms wait.
    uv12.laser.setMinimumWait(0);
    {
        SCOPED_TRACE("UV12 setting: 250 ms");
        uv12.line.expectWait(150, 250, [&] { return uv12.laser.setShutter(true); });
    }
    {
        SCOPED_TRACE("UV12 query: 20 ms");
        uv12.line.expectWait(120, 20, [&] { return uv12.laser.getCurrent() != -1.0; });
    }
    Rig<LASERUV_OPTOWAVE_AOPICO> aopico(4, limits<TOPTOWAVEAOPICOPara>(30000, 150000), 8);
    aopico.laser.setMinimumWait(0);
    {
        SCOPED_TRACE("AOPICO setting: 20 ms");
        aopico.line.expectWait(120, 20, [&] { return aopico.laser.setShutter(true); });
    }
}

namespace {

// Each bad reply to a status query: the call returns within its wait,
// takes no value from broken bytes and leaves nothing for the next command.
template <class Laser>
void runBadReplies(Rig<Laser> &rig, int goodPrf)
{
    // The AOPICO driver multiplies this by 10, which is why goodPrf is passed in: 12345678 for the
    // UV12, 123456780 for the AOPICO. Both fit in an int.
    rig.onLaser([](LaserSimUvKeyword &r) { r.setValue("PRF", "12345678"); });
    for (const BadReplyCase &c : badReplyCases(generousWaitMs)) {
        SCOPED_TRACE(c.name);
        rig.sim->clearRecords(rig.com);
        rig.sim->clearFaults(rig.com);
        LaserSimFault fault = c.fault;
        // Aimed at the query alone, so other commands are answered normally.
        fault.match = "?PRF";
        rig.sim->addFault(rig.com, fault);
        TLaserStatus status;
        QElapsedTimer clock;
        clock.start();
        const bool ok = rig.laser.readStatus(status, TLaserStatus::Frequency);
        EXPECT_LT(clock.elapsed(), generousWaitMs + 2000) << "returns within its wait";
        EXPECT_NE(status.prf, goodPrf) << "a value from a broken reply";
        EXPECT_FALSE(ok) << "a broken reply is a failure";
        EXPECT_TRUE(status.error);
        // Broken bytes may end up in the text, but its length must stay bounded.
        EXPECT_LE(status.errorText.size(), 255);
        if (!c.anyByte || c.fault.kind == LaserSimFault::Cut || c.fault.kind == LaserSimFault::Split)
            EXPECT_EQ(status.errorText, QStringLiteral("COMMUNICATION ERROR"));
        // The driver can return before the simulator has finished with the reply, so the exchange
        // must be complete before the next query is judged.
        ASSERT_TRUE(rig.sim->waitForExchanges(rig.com, 1, 3000));

        TLaserStatus next;
        // Sends "?PRF" again without clearing the fault, so it relies on the first query having
        // used the fault up.
        EXPECT_TRUE(rig.laser.readStatus(next, TLaserStatus::Frequency));
        EXPECT_EQ(next.prf, goodPrf) << "the next query gets its own answer";
    }
    rig.sim->clearFaults(rig.com);

    // A flood of refusals stays a refusal; the text keeps to the reply buffer.
    LaserSimFault flood;
    flood.kind = LaserSimFault::Flood;
    flood.match = "?PRF";
    // The pattern holds no line end, so 16384 bytes of it never form a reply, although they begin
    // like a refusal and are far longer than 8 bytes.
    flood.bytes = "ERROR FLOOD ";
    flood.size = 16384;
    rig.sim->addFault(rig.com, flood);
    TLaserStatus status;
    EXPECT_FALSE(rig.laser.readStatus(status, TLaserStatus::Frequency));
    EXPECT_EQ(status.errorText, QStringLiteral("COMMUNICATION ERROR")) << "no line, no reply";
    ASSERT_TRUE(rig.sim->waitForExchanges(rig.com, 1, 3000));

    // A refusal cut below 8 bytes is a broken line, whatever it began as.
    LaserSimFault cut;
    cut.kind = LaserSimFault::Cut;
    // Leaves "ERROR 1" of the refusal below: 7 bytes and no line end.
    cut.at = 7;
    cut.match = "SHT";
    rig.sim->addFault(rig.com, cut);
    // The last argument limits the refusal to one command.
    rig.onLaser([](LaserSimUvKeyword &r) { r.refuse("SHT", "ERROR 12 INTERLOCK\r\n", 1); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(rig.laser.setShutter(true));
    // 250 ms is the UV12's own wait for a setting; the rest is room for a slow machine.
    EXPECT_LT(clock.elapsed(), 250 + 2000);
}

} // namespace

TEST(LASERUV_OPTOWAVE_UV12, BadReplies)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    runBadReplies(rig, 12345678);
}

TEST(LASERUV_OPTOWAVE_AOPICO, BadReplies)
{
    Rig<LASERUV_OPTOWAVE_AOPICO> rig(4, limits<TOPTOWAVEAOPICOPara>(30000, 150000), 8);
    // Ten times the stored value, since this driver reads tens of hertz.
    runBadReplies(rig, 123456780);
}

// The GUI thread and a worker share one driver: their commands reach the
// laser whole, one after the other, and neither starves the other. The GUI
// thread's waits deliver no events (a press would run a second command
// inside the first).
TEST(LASERUV_OPTOWAVE_UV12, GuiThreadAndWorkerNeverInterleave)
{
    Rig<LASERUV_OPTOWAVE_UV12> rig(3, limits<TOPTOWAVEUV12Para>(30000, 150000));
    // About locking, not timing: a reply the loaded machine delays past the
    // driver's wait would end that exchange early and look like an overlap.
    rig.laser.setMinimumWait(300);
    // A delayed reply keeps each exchange open for longer, so a second request sent without the
    // lock would fall inside it and be seen.
    rig.sim->setReplyDelay(3, 5);
    rig.onLaser([](LaserSimUvKeyword &r) { r.setValue("TDI", "250000"); });
    rig.sim->clearRecords(3);
    const int guiCount = 4;
    const int workerCount = 8;
    // Counted instead of checked inside the thread; the comparison follows after the join, on the
    // main thread.
    std::atomic<int> workerGood{0};
    std::thread worker([&] {
        for (int i = 0; i < workerCount; ++i)
            if (rig.laser.getTemperature() == 25.0)
                ++workerGood;
    });
    int guiGood = 0;
    for (int i = 0; i < guiCount; ++i) {
        bool ticked = false;
        // Queued but not due to run until events are processed. If a driver call processed events
        // while waiting, ticked would turn true too early.
        QTimer::singleShot(0, [&] { ticked = true; });
        // Two exchanges per round, with the diode switched alternately off and on. If the first
        // call failed, the second would be skipped and the total below would not be reached.
        if (rig.laser.getErrorStatus() == 0 && rig.laser.setDiode(i % 2))
            ++guiGood;
        EXPECT_FALSE(ticked) << "an event ran inside the driver's wait";
        // Must run before the round ends, because the queued function refers to this round's
        // ticked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ticked);
    }
    worker.join();
    // 8 worker readings and 4 rounds of 2 commands make 16 exchanges.
    const int total = workerCount + 2 * guiCount;
    ASSERT_TRUE(rig.sim->waitForExchanges(3, total, 3000));

    const QList<LaserSimExchange> exchanges = rig.sim->exchanges(3);
    ASSERT_EQ(exchanges.size(), total);
    // Mixed requests would show up here as text that matches none of the four commands.
    for (const LaserSimExchange &e : exchanges)
        EXPECT_TRUE(e.request == "?TDI\r\n" || e.request == "?STA\r\n" || e.request == "DIO=0\r\n"
                    || e.request == "DIO=1\r\n")
            << e.request.constData();
    // Each request arrives only after the previous one was answered.
    for (int i = 1; i < exchanges.size(); ++i)
        EXPECT_GE(exchanges[i].requestNs, exchanges[i - 1].replyNs) << "request " << i;
    EXPECT_EQ(workerGood, workerCount);
    EXPECT_EQ(guiGood, guiCount);
}

// Talks to the simulator directly, so that errors in it can be told apart from errors in the
// drivers.
TEST(LaserSimUvKeyword, AnswersItsDialect)
{
    // taken counts the bytes consumed: with two requests in the buffer just the first 11 bytes go,
    // and an unfinished line takes 0. Unknown keywords, malformed numbers and writes to the
    // temperature get ERROR but are consumed. With a minimum of 8, spaces go in before the line
    // end: "0" gets five of them, "50000" gets one.
    const struct {
        int minimumReply;
        QByteArray request;
        QByteArray answer;
        int taken;
    } cases[] = {
        {0, "?PRF\r\n", "50000\r\n", 6},
        {0, "PRF=40000\r\n?PRF\r\n", "OK\r\n", 11},
        {0, "?PRF", "", 0},
        {0, "?XYZ\r\n", "ERROR\r\n", 6},
        {0, "TDI=5\r\n", "ERROR\r\n", 7},
        {0, "PRF=4x\r\n", "ERROR\r\n", 8},
        {0, "=5\r\n", "ERROR\r\n", 4},
        {8, "?SHT\r\n", "0     \r\n", 6},
        {8, "SHT=1\r\n", "OK    \r\n", 7},
        {8, "?PRF\r\n", "50000 \r\n", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.request.constData());
        // Fresh for each row, so the queries show initial values.
        LaserSimUvKeyword laser(c.minimumReply);
        LaserSimAnswer answer;
        EXPECT_EQ(laser.respond(c.request, answer), c.taken);
        EXPECT_EQ(answer.bytes, c.answer);
    }
    LaserSimUvKeyword laser;
    LaserSimAnswer answer;
    laser.respond("PRF=40000\r\n", answer);
    EXPECT_EQ(laser.value("PRF"), QByteArray("40000"));
    // Limited to one use: the first PRF=60000 is refused and leaves 40000 stored, the second is
    // accepted.
    laser.refuse("PRF", "LOCAL\r\n", 1);
    laser.respond("PRF=60000\r\n", answer);
    EXPECT_EQ(answer.bytes, QByteArray("LOCAL\r\n"));
    EXPECT_EQ(laser.value("PRF"), QByteArray("40000")) << "refused, not kept";
    laser.respond("PRF=60000\r\n", answer);
    EXPECT_EQ(answer.bytes, QByteArray("OK\r\n")) << "the refusal was for once";
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("uv")));
    EXPECT_TRUE(LaserSimResponder::names().contains(QStringLiteral("uv-aopico")));
}
