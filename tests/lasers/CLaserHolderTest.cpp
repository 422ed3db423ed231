// The laser factory and holder: every laser type built against its simulated
// laser (pty, Modbus slave, telnet server or the simulated card), the card-PWM
// laser, rebuilding, and the settings applied after building.

#include "LaserHolderFixture.h"

#include "lasers/CLaserHolder.h"
#include "lasers/HIRS232.h"
#include "lasers/LASER_FIBER.h"
#include "lasers/LASER_JPT_FIBER.h"
#include "lasers/LASER_PHONY.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "lasers/UvSerialLaser.h"
#include "machineparams/CHardwareConfig.h"
#include "machineparams/CLaserParaManager.h"
#include "machineparams/LaserLink.h"
#include "machineparams/LaserSettingParameter.h"
#include "motion/CMotionControlManager.h"
#include "tests/motion/CardFixture.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimModbusSlave.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimTelnetServer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <clocale>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <atomic>
#include <chrono>
#include <thread>

// ---------------------------------------------------------------- factory

struct FactoryRow
{
    // The laser type handed to settings(). It is not a unique key: type 3 has two rows, which
    // differ in interface mode and expected trigger.
    int type;
    const char *model;
    // Differs from the laser type, as type 4 uses record 6. With -1 the test expects no recorded
    // step and stops there for that laser.
    int record;             // type id, -1 for none
    const char *settings;   // settings text given to configure
    // Decides what the test starts before building: a Modbus slave, a telnet server, a named
    // responder, or nothing for "card" and "".
    const char *responder;  // lasersim responder on COM3; "modbus", "telnet", "card" or ""
    int interfaceMode;
    // The trigger value expected in the recorded steps. Type 3 has true in interface mode 0 and
    // false in mode 1.
    bool trigger;
};

// googletest finds this overload by the argument's type and uses it to show the parameter; without
// it a failing row would be printed as raw bytes.
void PrintTo(const FactoryRow &row, std::ostream *os)
{
    *os << "type " << row.type << " (" << row.model << ")";
}

// Types 0 and 1 expect the card-PWM laser, and so do -1 and 26, the values just outside the listed
// range, so an unknown type still yields a usable object and not null.
const FactoryRow factoryRows[] = {
    {0, "LASER_PHONY", -1, "", "", 0, false},
    {1, "LASER_PHONY", -1, "", "", 0, false},
    {2, "LASERUV_OPTOWAVE_UV12", 0, "9600,N,8,1", "uv", 0, true},
    {3, "LASER_SP_PULSEO355", 1, "115200,N,8,1", "sp-pulseo355", 0, true},
    {3, "LASER_SP_PULSEO355", 1, "115200,N,8,1", "sp-pulseo355", 1, false},
    {4, "LASERUV_INNGU_PLUSE355", 6, "9600,E,8,1", "uv", 0, true},
    {5, "LASER_FIBER", 8, "", "card", 0, true},
    {6, "LASER_HUAEAYSPRUCE_Q532", 5, "9600,N,8,1", "huaeayspruce-q532", 0, true},
    {7, "LASER_HUAEAYSPRUCE_POPLAR355", 9, "19200,N,8,1", "huaeayspruce-poplar355", 0, true},
    {8, "LASER_HUAEAYSPRUCE_35512", 10, "9600,N,8,1", "huaeayspruce-35512", 0, true},
    {9, "LASER_INNGU_GRACE355", 11, "9600,N,8,1", "modbus", 0, true},
    {10, "LASER_AIO_DSH355", 12, "115200,N,8,1", "aio-dsh355", 0, true},
    {11, "LASER_JPT_FIBER", 13, "57600,N,8,1", "jpt-fiber", 0, true},
    {12, "LASER_EDGEWAVE_SN0910", 14, "57600,N,8,1", "edgewave", 0, true},
    {13, "LASER_EDGEWAVE_BX", 15, "57600,N,8,1", "edgewave", 0, true},
    {14, "LASER_YPP_GN_20", 16, "115200,N,8,1", "ypp-gn20", 0, true},
    {15, "LASERUV_OPTOWAVE_AOPICO", 17, "9600,N,8,1", "uv-aopico", 0, true},
    {16, "LASER_JPT_SEAL355", 18, "19200,N,8,1", "jpt-seal355", 0, true},
    {17, "LASER_HAIMUXING_NAMELESS", 19, "9600,N,8,1", "haimuxing", 0, true},
    {18, "LASER_INNGU_PICOSECOND", 20, "19200,N,8,1", "modbus", 0, true},
    {19, "LASER_GUOSHEN_PICOSECOND", 21, "9600,E,8,1", "guoshen", 0, true},
    {20, "LASER_GRACE_BLAZER", 22, "19200,N,8,1", "grace-blazer", 0, true},
    {21, "LASER_HUAEAYSPRUCE_35510", 23, "19200,N,8,1", "huaeayspruce-35510", 0, true},
    {22, "LASER_BELLIN", 24, "38400,N,8,1", "bellin", 0, true},
    {23, "LASER_LUOGEN_LNS532", 25, "9600,N,8,1", "luogen-lns532", 0, true},
    {24, "LASER_BELLIN_AMBER_NX", 26, "", "telnet", 0, true},
    {25, "LASER_KAIPULIN_PICOSECOND", 27, "9600,N,8,1", "kaipulin", 0, true},
    {26, "LASER_PHONY", -1, "", "", 0, false},
    {-1, "LASER_PHONY", -1, "", "", 0, false},
};

// Adds the row parameter to the fixture in a class of its own, so the plain LaserHolder tests are
// not repeated for each row.
class LaserFactory : public LaserHolder, public ::testing::WithParamInterface<FactoryRow>
{
};

// Starts the row's counterpart, builds the laser at index 0 and then at index 1 through
// createLaser, and compares the steps each one recorded with the row.
TEST_P(LaserFactory, BuildsTheModelOfItsType)
{
    const FactoryRow &row = GetParam();
    const QByteArray responder(row.responder);
    // Declared outside the loop so that the simulated far ends outlive both lasers built inside
    // it.
    std::unique_ptr<LaserSimModbusSlave> slave;
    LaserSimTelnetServer telnet;
    if (responder == "modbus") {
        // The speed given to start() has to agree with the row's settings text: 9600 for type 9,
        // 19200 for type 18. A further Modbus type would take the second choice in both places.
        slave.reset(new LaserSimModbusSlave(row.type == 9 ? 1 : 2));
        ASSERT_TRUE(slave->start(kPort, row.type == 9 ? 9600 : 19200));
    } else if (responder == "telnet") {
        ASSERT_TRUE(telnet.start());
        // The server's port is known once it has started, and the address must be set before
        // createLaser runs.
        CLaserHolder::setTelnetSettings(QStringLiteral("127.0.0.1"), telnet.port());
    } else if (!responder.isEmpty() && responder != "card") {
        ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QString::fromLatin1(responder))));
    }
    settings(row.type, false, row.interfaceMode);

    // This test puts a serial responder on kPort alone. The second laser is configured for kPort2
    // and must still go through the same four steps.
    for (int index : {0, 1}) {
        SCOPED_TRACE(index == 0 ? "first laser" : "second laser");
        // The count below is exact, so the first laser's steps must not carry over to the second.
        steps.clear();
        std::unique_ptr<HILaser> laser(CLaserHolder::createLaser(index));
        ASSERT_TRUE(laser);
        EXPECT_EQ(model(laser.get()), QString::fromLatin1(row.model));
        EXPECT_EQ(uv(laser.get())->scanner, &scanner);
        if (row.record < 0) {
            EXPECT_TRUE(steps.empty()) << "a laser without control link is never configured or opened";
            laser->closePort();
            continue;
        }
        // The order is part of the contract: the record and port come before opening, and the
        // trigger mode is sent last, over a connected line. createLaser does not call
        // setLaserIndex even for index 1; that fifth step shows up after initLasers, as the
        // two-fiber test expects.
        const std::vector<std::string> order{"configure", "openPort", "connect", "setTriggerMode"};
        ASSERT_EQ(steps.size(), order.size());
        // For the telnet laser the recorded port is the TCP port, the same for both indexes. The
        // other types get kPort first and kPort2 second.
        const int port = row.type == 24 ? telnet.port() : index == 0 ? kPort : kPort2;
        for (size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(steps[i].name, order[i]);
            EXPECT_EQ(steps[i].laser, laser.get());
            EXPECT_EQ(steps[i].record, row.record);
            EXPECT_EQ(steps[i].port, port);
            EXPECT_EQ(steps[i].settings, QString::fromLatin1(row.settings));
            EXPECT_EQ(steps[i].trigger, row.trigger);
        }
        // These three types also expect a range of 30000 to 150000 to have been handed over.
        if (row.type == 2 || row.type == 4 || row.type == 15)
            EXPECT_EQ(range, std::make_pair(30000, 150000));
        // Type 11 is expected to receive the card although it also has a serial line of its own.
        if (row.type == 5 || row.type == 11)
            EXPECT_EQ(recordCard, &card);
        if (row.type == 24)
            EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
        laser->closePort();
    }
}

// Turns each table row into a test of its own; a TEST_P that is not instantiated does not run.
INSTANTIATE_TEST_SUITE_P(Types, LaserFactory, ::testing::ValuesIn(factoryRows));

TEST_F(LaserHolder, TelnetSettingsHaveDefaultsAndRefuseBadPorts)
{
    EXPECT_EQ(CLaserHolder::telnetHostSetting(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(CLaserHolder::telnetPortSetting(), 4000);
    CLaserHolder::setTelnetSettings(QStringLiteral(" laser.local "), 70000);
    EXPECT_EQ(CLaserHolder::telnetHostSetting(), QStringLiteral("laser.local"));
    EXPECT_EQ(CLaserHolder::telnetPortSetting(), 4000);
    CLaserHolder::setTelnetSettings(QString(), 2323);
    EXPECT_EQ(CLaserHolder::telnetHostSetting(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(CLaserHolder::telnetPortSetting(), 2323);
}

// ---------------------------------------------------------------- real lines

TEST_F(LaserHolder, InitLasersOpensTheLaserOnItsLineAndAppliesTheSettings)
{
    // The responder has to be on the line before initLasers, because the trigger command checked
    // below is sent while the laser is being built.
    ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QStringLiteral("uv"))));
    settings(2);
    CLaserParaManager::instance()->setLaserFreq(40000);
    CLaserParaManager::instance()->setPowerPercent(25);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    HILaser *laser = CLaserHolder::instance()->laser1;
    ASSERT_TRUE(laser);
    EXPECT_EQ(CLaserHolder::instance()->laser2, nullptr);
    EXPECT_TRUE(lasers->received(kPort).contains("EXT=1\r\n"));
    // The UV laser in external trigger takes power and frequency from the card.
    ASSERT_FALSE(scanner.spwm.isEmpty());
    // At 40000 Hz the second and third numbers are twice the power percentage, so 25 gives 50. The
    // card-PWM test shows the same ratio with 30 and 60, 75 and 150.
    EXPECT_EQ(scanner.spwm.last(), (RecordingScanner::Spwm{100, 50, 50, false, 1}));
}

TEST_F(LaserHolder, AMissingLineStillYieldsADriverWhoseCommandsFail)
{
    // No responder is put on the line here. initLasers still reports success and leaves a driver
    // in laser1, so callers learn of the dead line from the false results of its commands.
    settings(2);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    HILaser *laser = CLaserHolder::instance()->laser1;
    ASSERT_TRUE(laser);
    EXPECT_EQ(model(laser), QStringLiteral("LASERUV_OPTOWAVE_UV12"));
    EXPECT_FALSE(dynamic_cast<HILaserBase *>(laser)->setQSwitch(true));
    EXPECT_FALSE(laser->setDiode(true));
}

TEST_F(LaserHolder, FiberLaserWithASilentCardIsBuiltAndInitReturns)
{
    // Shortens the wait for the card's answer and must be set before initLasers first talks to the
    // card.
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "50");
    settings(5);
    CardSimFault silent;
    silent.kind = CardSimFault::Silence;
    silent.times = -1;
    sim->addFault(silent);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    // A bound against hanging and not a measure of speed, so a slow machine does not fail the
    // test.
    EXPECT_LT(clock.elapsed(), kHangBoundMs);
    HILaser *laser = CLaserHolder::instance()->laser1;
    ASSERT_TRUE(dynamic_cast<LASER_FIBER *>(laser));
    // Unlike the serial driver's commands in the test above, these two report success although the
    // card stays silent.
    EXPECT_TRUE(laser->setPower(30));
    EXPECT_TRUE(laser->setFrequency(20000));
}

// ---------------------------------------------------------------- two lasers

TEST_F(LaserHolder, TwoFiberLasersShareTheCardOnTwoChannels)
{
    // The second argument asks for two lasers; without it laser2 stays null.
    settings(5, true);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    auto *first = dynamic_cast<LASER_FIBER *>(CLaserHolder::instance()->laser1);
    auto *second = dynamic_cast<LASER_FIBER *>(CLaserHolder::instance()->laser2);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->card(), &card);
    EXPECT_EQ(second->card(), &card);
    std::vector<std::string> second_steps;
    // The steps of both lasers land in one list, so the second's are picked out by address. For
    // setLaserIndex the step's trigger field carries the call's argument, which is appended to the
    // name.
    for (const Step &s : steps)
        if (s.laser == second)
            second_steps.push_back(s.name + (s.name == "setLaserIndex" ? (s.trigger ? "(true)" : "(false)") : ""));
    EXPECT_EQ(second_steps, (std::vector<std::string>{"configure", "openPort", "connect", "setTriggerMode",
                                                      "setLaserIndex(true)"}));
}

TEST_F(LaserHolder, TwoSerialLasersEachOnTheirOwnLine)
{
    ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QStringLiteral("uv"))));
    ASSERT_TRUE(lasers.addLaser(kPort2, LaserSimResponder::create(QStringLiteral("uv"))));
    settings(2, true);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    auto *first = dynamic_cast<UvSerialLaser *>(CLaserHolder::instance()->laser1);
    auto *second = dynamic_cast<UvSerialLaser *>(CLaserHolder::instance()->laser2);
    ASSERT_TRUE(first && second);
    // The index is a flag: false for the first laser, true for the second.
    EXPECT_FALSE(first->laserIndex());
    EXPECT_TRUE(second->laserIndex());
    EXPECT_TRUE(lasers->received(kPort).contains("EXT=1\r\n"));
    EXPECT_TRUE(lasers->received(kPort2).contains("EXT=1\r\n"));
    // Drops the traffic of initLasers, so that what is recorded afterwards comes from the one
    // command below and an empty first line proves it was not sent there.
    lasers->clearRecords(kPort);
    lasers->clearRecords(kPort2);
    EXPECT_TRUE(second->setQSwitch(true));
    EXPECT_TRUE(lasers->received(kPort).isEmpty());
    EXPECT_TRUE(lasers->received(kPort2).contains("QSW=1"));
}

// ---------------------------------------------------------------- rebuilding

TEST_F(LaserHolder, RebuildReusesThePortsAndReleaseTwiceIsHarmless)
{
    // Both lines are served for the whole test, so a failing rebuild points at the drivers and not
    // at the simulated lasers.
    ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QStringLiteral("uv"))));
    ASSERT_TRUE(lasers.addLaser(kPort2, LaserSimResponder::create(QStringLiteral("uv"))));
    settings(2, true);
    CLaserHolder *holder = CLaserHolder::instance();
    EXPECT_TRUE(holder->initLasers());
    holder->releaseLasers();
    EXPECT_EQ(holder->laser1, nullptr);
    EXPECT_EQ(holder->laser2, nullptr);
    // With both pointers already null the second release has nothing left to delete and must
    // simply return.
    holder->releaseLasers();

    // Without this the EXT=1 of the first init would satisfy the check below even if the rebuilt
    // driver sent nothing.
    lasers->clearRecords(kPort);
    EXPECT_TRUE(holder->initLasers());
    EXPECT_TRUE(lasers->received(kPort).contains("EXT=1\r\n"));
    EXPECT_TRUE(dynamic_cast<HILaserBase *>(holder->laser1)->setQSwitch(true));

    // An init without a release first closes the old drivers too.
    EXPECT_TRUE(holder->initLasers());
    EXPECT_TRUE(dynamic_cast<HILaserBase *>(holder->laser1)->setQSwitch(true));

    // The operator clears the second laser and re-initialises: its line is free.
    settings(2, false);
    // The settings already name one laser at this point, yet the release must also close the
    // second one built under the old settings.
    holder->releaseLasers();
    EXPECT_TRUE(holder->initLasers());
    EXPECT_EQ(holder->laser2, nullptr);
    // Opens the second line independently of the holder, to show that no driver still occupies it.
    HIRS232 line;
    line.setPort(kPort2, QStringLiteral("9600,N,8,1"));
    EXPECT_TRUE(line.reopen());
}

// ---------------------------------------------------------------- LASER_PHONY

TEST_F(LaserHolder, PhonyLaserDrivesTheCardPwm)
{
    // Built directly and not through the holder, so it starts without a scanner and setPower has
    // nowhere to send its value.
    LASER_PHONY laser;
    EXPECT_EQ(QString::fromLatin1(laser.modelName()), QStringLiteral("LASER_PHONY"));
    EXPECT_FALSE(laser.setPower(30)) << "no scanner";
    laser.scanner = &scanner;

    // Power is held to 0..100 and stored as a whole number with the fraction cut off: 42.9 becomes
    // 42, not 43.
    const struct
    {
        double given;
        int stored;
    } clamps[] = {{150, 100}, {-5, 0}, {42.9, 42}, {100, 100}, {0, 0}};
    for (const auto &c : clamps) {
        EXPECT_TRUE(laser.setPower(c.given));
        EXPECT_EQ(laser.power(), c.stored) << c.given;
    }
    EXPECT_TRUE(scanner.spwm.isEmpty()) << "no frequency yet: nothing to divide by";
    // NaN compares false with both limits, so clamping by comparison would not catch it; it has to
    // be refused on its own.
    EXPECT_FALSE(laser.setPower(std::nan(""))) << "a power that is no number";

    EXPECT_TRUE(laser.setPower(30));
    EXPECT_TRUE(laser.setFrequency(40000));
    EXPECT_TRUE(laser.setLaserIndex(true));
    EXPECT_TRUE(laser.setPower(75));
    // Four calls leave two records. setPower(30) sends nothing while the frequency is missing,
    // setFrequency sends the stored 30 as 60, setLaserIndex only changes the flag for later, and
    // setPower(75) sends 150 with that flag set.
    const QList<RecordingScanner::Spwm> expected{{100, 60, 60, false, 1}, {100, 150, 150, true, 1}};
    EXPECT_EQ(scanner.spwm, expected);

    TLaserStatus status;
    // Returns false and still fills in the fields asked for from the stored values, so the result
    // does not tell whether status was written.
    EXPECT_FALSE(laser.readStatus(status, TLaserStatus::Frequency | TLaserStatus::Power));
    EXPECT_EQ(status.prf, 40000);
    EXPECT_EQ(status.pwf, 75);
    TLaserStatus untouched;
    untouched.prf = 7;
    // Fields outside the mask keep what the caller had in them, here 7.
    EXPECT_FALSE(laser.readStatus(untouched, TLaserStatus::Power));
    EXPECT_EQ(untouched.prf, 7);

    // With no control link these calls have nothing to do and report success. configure accepts a
    // UV laser's record too, where the byte-frame drivers refuse a foreign one. Readings that do
    // not exist come back as -1.
    EXPECT_TRUE(laser.setDiode(true));
    EXPECT_TRUE(laser.setCurrent(3));
    EXPECT_TRUE(laser.setQSwitch(true));
    EXPECT_TRUE(laser.setShutter(true));
    EXPECT_TRUE(laser.setTriggerMode(false));
    EXPECT_TRUE(laser.openPort());
    EXPECT_TRUE(laser.connect());
    EXPECT_TRUE(laser.configure(TOPTOWAVEUV12Para(), 3, QStringLiteral("9600,N,8,1")));
    EXPECT_EQ(laser.getCurrent(), -1.0);
    EXPECT_EQ(laser.getTemperature(), -1.0);
}

// ---------------------------------------------------------------- apply step

TEST_F(LaserHolder, ApplyParaSendsBurstAndControlModeToTheJptFiber)
{
    ASSERT_TRUE(lasers.addLaser(kPort, LaserSimResponder::create(QStringLiteral("jpt-fiber"))));
    CLaserParaManager *m = CLaserParaManager::instance();
    // The expected command below carries 012: the fraction is cut off and the number padded to
    // three digits. The fiber command rounds instead, 2.6 to 3.
    m->setLaserPulse(12.7);
    m->setPowerCtrl(true);
    m->setPulseCtrl(true);
    // The one flag set to false among the four, so a driver that ignored the settings and turned
    // everything on would be noticed.
    m->setFreqCtrl(false);
    m->setOn_offCtrl(true);
    settings(11);
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    auto *jpt = dynamic_cast<LASER_JPT_FIBER *>(CLaserHolder::instance()->laser1);
    ASSERT_TRUE(jpt);
    EXPECT_TRUE(jpt->powerControl());
    EXPECT_TRUE(jpt->pulseControl());
    EXPECT_FALSE(jpt->frequencyControl());
    EXPECT_TRUE(jpt->onOffControl());
    // With pulse control the burst goes to the laser's own line.
    lasers->clearRecords(kPort);
    LaserSettingParameter::instance()->applyPara();
    EXPECT_TRUE(lasers->received(kPort).contains("$29;012*"));
}

// ---------------------------------------------------------------- fiber apply

class FiberApply : public LaserHolder
{
protected:
    struct Result
    {
        QStringList sent;
        QStringList warnings;
    };
    // Writes the four values to the parameter manager, runs fiberApplyPara and returns the
    // requests the card received and the warnings shown. The dialogs object must exist before the
    // call to collect its message boxes, and the log is cleared last so that earlier traffic stays
    // out of the result.
    Result apply(double power, double frequency, double duty, double pulse = 3)
    {
        CLaserParaManager *m = CLaserParaManager::instance();
        m->setPowerPercent(power);
        m->setLaserFreq(frequency);
        m->setDutyCycle(duty);
        m->setLaserPulse(pulse);
        VarnokTest::ScriptedDialogs dialogs;
        sim->clearLog();
        LaserSettingParameter::instance()->fiberApplyPara();
        Result r;
        for (const QByteArray &q : requests())
            r.sent << QString::fromUtf8(q);
        // Checked here for each caller: a warning box has an empty title and the warning icon.
        for (const KInteraction::MessageRequest &box : dialogs.messages()) {
            EXPECT_EQ(box.title, QString());
            EXPECT_EQ(box.icon, QMessageBox::Warning);
            r.warnings << box.text;
        }
        return r;
    }
};

TEST_F(FiberApply, SendsTheFiberCommandsInOrder)
{
    settings(5);
    const Result r = apply(50, 50000, 50, 4);
    // Power and pulse are reset first, and the wanted power comes last, after the frequency and
    // duty are in place. 50 percent is sent as 128 on the byte scale.
    EXPECT_EQ(r.sent, (QStringList{"FLC PW,0", "FLC PA,0", "FLC QW,4", "SPWM 50000,50.0000", "FLC PW,128"}));
    EXPECT_TRUE(r.warnings.isEmpty());
}

TEST_F(FiberApply, PowerAndFrequencyTable)
{
    settings(5);
    LaserSettingParameter *p = LaserSettingParameter::instance();
    const struct
    {
        // The expected power bytes fit whole percents times 2.56: 50 gives 128, 99.9 counts as 99
        // and gives 253, and 100 would give 256 but is held to 255. An out-of-range frequency or
        // duty drops the SPWM command, an out-of-range power drops the final FLC PW, and the other
        // command is still sent. A duty of 0 is valid.
        double power, frequency, duty;
        QStringList tail; // after the pulse reset
        QStringList warnings;
    } rows[] = {
        {50, 50000, 50, {"SPWM 50000,50.0000", "FLC PW,128"}, {}},
        {99.9, 50000, 50, {"SPWM 50000,50.0000", "FLC PW,253"}, {}},
        {100, 50000, 50, {"SPWM 50000,50.0000", "FLC PW,255"}, {}},
        {0, 50000, 50, {"SPWM 50000,50.0000", "FLC PW,0"}, {}},
        {120, 50000, 50, {"SPWM 50000,50.0000"}, {"功率超过最大值，请重使用最大值！"}},
        {-3, 50000, 50, {"SPWM 50000,50.0000"}, {"功率低于最小值，请使用最小值！"}},
        {50, 500, 50, {"FLC PW,128"}, {"频率低于最小值，请使用最小值！"}},
        {50, 2500000, 50, {"FLC PW,128"}, {"频率超过最大值，请使用最大值！"}},
        {50, 50000, 150, {"FLC PW,128"}, {"占空比超过最大值，请使用最大值！"}},
        {50, 50000, -1, {"FLC PW,128"}, {"占空比低于最小值，请使用最小值！"}},
        {50, 50000, 0, {"SPWM 50000,0.0000", "FLC PW,128"}, {}},
        {50, 2000999, 100, {"SPWM 2000999,100.0000", "FLC PW,128"}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QStringLiteral("power %1, frequency %2, duty %3").arg(row.power).arg(row.frequency).arg(row.duty).toStdString());
        const Result r = apply(row.power, row.frequency, row.duty);
        // Skips FLC PW,0, FLC PA,0 and FLC QW,3, which are the same for each row because the pulse
        // keeps its default.
        EXPECT_EQ(r.sent.mid(3), row.tail);
        EXPECT_EQ(r.warnings, row.warnings);
    }
    // What the warnings leave in the settings.
    apply(120, 50000, 50);
    // The call that warns does not send the limit, but it stores it: 120 becomes 100 here, and a
    // frequency of 500 becomes 1000 below.
    EXPECT_EQ(p->powerPercent(), 100.0);
    apply(-3, 50000, 50);
    EXPECT_EQ(p->powerPercent(), 0.0);
    apply(50, 500, 50);
    EXPECT_EQ(p->laserFreq(), 1000.0);
    apply(50, 2500000, 50);
    EXPECT_EQ(p->laserFreq(), 2000000.0);
    apply(50, 50000, 150);
    EXPECT_EQ(p->dutyCycle(), 100.0);
    // A bad duty leaves the frequency alone, although both travel in the same command.
    EXPECT_EQ(p->laserFreq(), 50000.0);
}

TEST_F(FiberApply, NumbersStayInTheCLocale)
{
    // The German locale writes a decimal comma. A locale-dependent format would turn 50.0000 into
    // 50,0000 and so add a separator to the SPWM command. setlocale returns null and changes
    // nothing when the locale is missing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    settings(5);
    const Result r = apply(50, 50000, 50, 2.6);
    // Put back before the comparison, so the changed locale does not reach later tests.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(r.sent, (QStringList{"FLC PW,0", "FLC PA,0", "FLC QW,3", "SPWM 50000,50.0000", "FLC PW,128"}));
}

TEST_F(FiberApply, InitLasersEndsWithTheFiberApply)
{
    // The pulse of 5 gives a reset command that can be found again among the other requests of the
    // init.
    CLaserParaManager *m = CLaserParaManager::instance();
    m->setPowerPercent(50);
    m->setLaserFreq(50000);
    m->setDutyCycle(50);
    m->setLaserPulse(5);
    settings(5);
    VarnokTest::ScriptedDialogs dialogs;
    EXPECT_TRUE(CLaserHolder::instance()->initLasers());
    QStringList sent;
    for (const QByteArray &q : requests())
        sent << QString::fromUtf8(q);
    const int reset = sent.indexOf(QStringLiteral("FLC QW,5"));
    // Also stops when the command was not found and indexOf gave -1. The two requests before it
    // must exist for the slice below, which takes them, the reset and the two that follow.
    ASSERT_GE(reset, 2);
    EXPECT_EQ(sent.mid(reset - 2, 5),
              (QStringList{"FLC PW,0", "FLC PA,0", "FLC QW,5", "SPWM 50000,50.0000", "FLC PW,128"}));
}

// A driver is never deleted under a call: a release from another thread waits
// until the call through the holder has ended, and the driver's destructor runs
// after it.
TEST(LaserHolderRelease, WaitsForTheCallInFlight)
{
    // A driver whose shutter call is slow enough to be overtaken. It holds pointers to flags in
    // the test body because the release deletes the driver and the flags are read afterwards.
    struct SlowLaser : LASER_PHONY
    {
        std::atomic<bool> *entered;
        std::atomic<bool> *left;
        std::atomic<bool> *destroyedEarly;
        ~SlowLaser() override
        {
            // Runs inside the release. If left is still false here, the driver is being deleted
            // while setShutter is executing.
            if (!*left)
                *destroyedEarly = true;
        }
        bool setShutter(bool) override
        {
            *entered = true;
            // Keeps the call open long enough for the main thread to start the release during it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            *left = true;
            return true;
        }
    };
    std::atomic<bool> entered{false}, left{false}, destroyedEarly{false};
    // Owned by the holder once it is stored in laser1; releaseLasers deletes it, so the test must
    // not.
    auto *laser = new SlowLaser;
    laser->entered = &entered;
    laser->left = &left;
    laser->destroyedEarly = &destroyedEarly;
    CLaserHolder *holder = CLaserHolder::instance();
    holder->laser1 = laser;

    // The call goes through LaserLink and not straight to the driver, since it is calls through
    // the holder that a release waits for.
    std::thread worker([] { LaserLink::setSwitch(LaserLink::Shutter, true); });
    QElapsedTimer clock;
    clock.start();
    // Waits until the worker is inside setShutter. Releasing earlier could find no call in flight
    // and prove nothing. The time limit keeps a worker that never gets there from spinning this
    // loop for ever.
    while (!entered && clock.elapsed() < kHangBoundMs)
        std::this_thread::yield();
    ASSERT_TRUE(entered);
    EXPECT_TRUE(holder->releaseLasers());
    EXPECT_TRUE(left) << "the release returned while the call ran";
    EXPECT_FALSE(destroyedEarly);
    EXPECT_EQ(holder->laser1, nullptr);
    worker.join();
}
