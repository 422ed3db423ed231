/*
 * Tests the two INNGU drivers, which speak Modbus over one serial line shared by the whole process
 * through ModbusConnect. Most tests start a simulated slave, connect a driver and compare the raw
 * frames and register values with the expected ones. Where a reply has to be wrong, a scripted
 * responder with injected faults takes the slave's place. Since the slave runs on its own thread,
 * the tests wait for requests before they read them. The fixture closes the line after each test,
 * as an open line would keep its port for the next one.
 */
#include "BadReplyCases.h"
#include "RecordingScanner.h"

#include "common/KWait.h"
#include "lasers/LASER_INNGU_GRACE355.h"
#include "lasers/LASER_INNGU_PICOSECOND.h"
#include "lasers/ModbusConnect.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimEngine.h"
#include "tools/lasersim/LaserSimModbusSlave.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Grace = LASER_INNGU_GRACE355;
using Pico = LASER_INNGU_PICOSECOND;

// A frame with its CRC appended.
QByteArray framed(const QByteArray &body)
{
    // The high byte of the result goes out first: for the body 01 06 00 0C 00 01 the frame ends in
    // 88 09, so crc16 has to return 0x8809.
    const quint16 crc = ModbusConnect::crc16(reinterpret_cast<const quint8 *>(body.constData()), quint16(body.size()));
    return body + char(crc >> 8) + char(crc & 0xFF);
}

QByteArray readRequest(quint8 slave, quint16 reg)
{
    return ModbusRegisterLink::request(slave, ModbusRegisterLink::ReadHoldingRegisters, reg, 1);
}

QByteArray writeRequest(quint8 slave, quint16 reg, quint16 value)
{
    // A slave that accepts a write answers with the same bytes, so this frame also serves as the
    // expected echo.
    return ModbusRegisterLink::request(slave, ModbusRegisterLink::WriteSingleRegister, reg, value);
}

QByteArray readReply(quint8 slave, quint16 value)
{
    // Seven bytes in all: slave, function 3, a byte count of 2, the value with its high byte
    // first, and two of CRC. A value of 220 travels as 00 DC.
    return framed(QByteArray(1, char(slave)) + "\x03\x02" + char(value >> 8) + char(value & 0xFF));
}

// Record must be the type the laser accepts, as configure returns false for another and the chain
// ends there.
template <class Laser, class Record>
bool connectLaser(Laser &laser, int port, const char *settings)
{
    return laser.configure(Record(), port, QString::fromLatin1(settings)) && laser.openPort() && laser.connect();
}

bool connectGrace(Grace &laser, int port)
{
    return connectLaser<Grace, INNGUGRACE355Para>(laser, port, "9600,N,8,1");
}

bool connectPico(Pico &laser, int port)
{
    return connectLaser<Pico, INNGU_PICOSECONDPara>(laser, port, "19200,N,8,1");
}

// Each test ends with the process's line closed, as a laser rebuild leaves it.
class LaserInngu : public ::testing::Test
{
protected:
    // The line and the time scale both belong to the process. A scale of 0.3 left behind would
    // change the waits of later tests, such as the one that measures pauses.
    void TearDown() override
    {
        ModbusConnect::instance()->close();
        KWait::setTimeScale(1);
    }
};

// Here value is what the register must hold after the driver has limited and scaled the argument,
// not the argument itself.
struct RegisterWrite
{
    const char *name;
    std::function<bool()> call;
    quint16 reg;
    quint16 value;
};

// Each call writes one register; the slave took exactly that request.
void expectWrites(LaserSimModbusSlave &slave, quint8 id, const QList<RegisterWrite> &cases)
{
    // The register starts at 0xBEEF, so a value left by an earlier case can't pass for a new
    // write. Requests are cleared before each case, which makes a count of one exact and leaves
    // only the last case's request for the caller.
    for (const RegisterWrite &c : cases) {
        SCOPED_TRACE(c.name);
        slave.clearRequests();
        slave.setRegister(c.reg, 0xBEEF);
        EXPECT_TRUE(c.call());
        ASSERT_TRUE(slave.waitForRequests(1, 2000));
        ASSERT_EQ(slave.requests().size(), 1);
        EXPECT_EQ(slave.requests().first().bytes, writeRequest(id, c.reg, c.value));
        EXPECT_EQ(slave.registerValue(c.reg), c.value);
    }
}

} // namespace

TEST_F(LaserInngu, Grace355WritesItsRegisters)
{
    LaserSimModbusSlave slave(1);
    ASSERT_TRUE(slave.start(2, 9600));
    Grace laser;
    EXPECT_STREQ(laser.modelName(), "LASER_INNGU_GRACE355");
    EXPECT_FALSE(laser.configure(INNGU_PICOSECONDPara(), 2, QString()));
    ASSERT_TRUE(connectGrace(laser, 2));
    EXPECT_EQ(ModbusConnect::instance()->port(), 2);
    EXPECT_EQ(ModbusConnect::instance()->serialSettings().baudRate, 9600);

    // The power register holds 420 - 4 * percent: 5 is raised to 10 and gives 380, 100 gives 20,
    // and 57.9 is cut to 57 and gives 192. Frequency is stored in tens of hertz, cut down and
    // limited to 65535. Current is stored in tenths, and 3.46 becomes 35, not 34.
    expectWrites(slave, 1,
                 {
                     {"power 5", [&] { return laser.setPower(5); }, 0x0010, 380},
                     {"power 100", [&] { return laser.setPower(100); }, 0x0010, 20},
                     {"power 57.9", [&] { return laser.setPower(57.9); }, 0x0010, 192},
                     {"frequency 45678", [&] { return laser.setFrequency(45678); }, 0x0009, 4567},
                     {"frequency above 655350", [&] { return laser.setFrequency(900000); }, 0x0009, 65535},
                     {"current 3.46", [&] { return laser.setCurrent(3.46); }, 0x0008, 35},
                     {"diode on", [&] { return laser.setDiode(true); }, 0x0007, 1},
                     {"shutter open", [&] { return laser.setShutter(true); }, 0x000A, 1},
                     {"Q-switch off", [&] { return laser.setQSwitch(false); }, 0x000B, 0},
                     {"external trigger", [&] { return laser.setTriggerMode(true); }, 0x000C, 1},
                 });
    // Only the external trigger's request is left here: slave 01, function 06, register 000C,
    // value 0001, CRC 88 09.
    EXPECT_EQ(slave.requests().first().bytes.toHex(), QByteArray("0106000c00018809"));
    EXPECT_TRUE(laser.isExternal());
    // Power is remembered after limiting and cutting, but the frequency as it was given, beyond
    // what the register can hold.
    EXPECT_EQ(laser.rememberedPower(), 57);
    EXPECT_EQ(laser.rememberedFrequency(), 900000);

    slave.clearRequests();
    // A negative number and NaN are both refused before anything is sent.
    EXPECT_FALSE(laser.setCurrent(-1));
    EXPECT_FALSE(laser.setCurrent(std::nan("")));
    QThread::msleep(50);
    EXPECT_TRUE(slave.requests().isEmpty()) << "a refused current is not sent";
}

TEST_F(LaserInngu, Grace355ReadsAndStatus)
{
    LaserSimModbusSlave slave(1);
    ASSERT_TRUE(slave.start(2, 9600));
    slave.setRegister(0x0007, 1);
    slave.setRegister(0x0008, 123);
    slave.setRegister(0x0009, 4567);
    slave.setRegister(0x000A, 0x0100); // only the low byte counts
    slave.setRegister(0x000B, 1);
    slave.setRegister(0x000C, 1);
    slave.setRegister(0x0010, 220);
    Grace laser;
    ASSERT_TRUE(connectGrace(laser, 2));

    EXPECT_TRUE(laser.getDiodeState());
    EXPECT_DOUBLE_EQ(laser.getCurrent(), 12.3);
    EXPECT_EQ(laser.getFrequency(), 45670);
    // getPower returns the register as it is, while the status turns it into percent: (420 - 220)
    // / 4 = 50.
    EXPECT_EQ(laser.getPower(), 220.0);
    EXPECT_TRUE(laser.getTriggerMode());
    EXPECT_EQ(slave.requests().last().bytes, readRequest(1, 0x000C));

    TLaserStatus status;
    EXPECT_TRUE(laser.readStatus(status, TLaserStatus::Power));
    EXPECT_EQ(status.pwf, 50);
    status = TLaserStatus();
    // Preset to show that the read writes the field. It becomes 0 although register 0x000C holds
    // 1, because ext follows the mode set in the driver, not the register.
    status.ext = 5;
    EXPECT_TRUE(laser.readStatus(status, 0xFF));
    EXPECT_EQ(status.dio, 1);
    EXPECT_EQ(status.qsw, 1);
    EXPECT_EQ(status.sht, 0);
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 45670);
    EXPECT_EQ(status.pwf, 50);
    EXPECT_DOUBLE_EQ(status.ia, 12.3);
    EXPECT_DOUBLE_EQ(status.is, 12.3);
    EXPECT_FALSE(status.error);
}

// The card makes the pulses: power and frequency go to the scanner from the
// remembered values (10000 Hz and 50 % at first), and the laser hears nothing.
TEST_F(LaserInngu, ExternalTriggerFeedsTheCardPwm)
{
    // The slave answers as number 2, the picosecond laser's address; the other driver addresses
    // slave 1.
    LaserSimModbusSlave slave(2);
    ASSERT_TRUE(slave.start(3, 19200));
    KWait::setTimeScale(0.3);
    Pico pico;
    ASSERT_TRUE(connectPico(pico, 3));
    ASSERT_TRUE(pico.setTriggerMode(true));
    Grace grace;
    // Configured without connect, which is enough for the calls below, since in external mode they
    // need only the scanner.
    ASSERT_TRUE(grace.configure(INNGUGRACE355Para(), 3, QStringLiteral("9600,N,8,1")));
    slave.clearRequests();

    EXPECT_FALSE(pico.setPower(60)) << "no scanner";
    RecordingScanner scanner;
    pico.scanner = &scanner;
    grace.scanner = &scanner;
    grace.setLaserIndex(true);
    grace.setTriggerMode(true); // refused by this slave: the mode holds all the same
    // Drops the trigger command, so that the empty check at the end covers only what follows.
    slave.clearRequests();
    EXPECT_TRUE(pico.setPower(60));
    EXPECT_TRUE(pico.setFrequency(20000));
    EXPECT_TRUE(grace.setPower(5)); // 10 % at least
    EXPECT_TRUE(grace.setFrequency(40000));
    // The first number is 4000000 / frequency and the next two are twice that times the power
    // share. At 10000 Hz and 60 % that is 400 and 480; at 20000 Hz it is 200 and 240. The other
    // laser's 5 % is raised to 10, giving 80 at 10000 Hz and 20 at 40000 Hz. The bool tells the
    // two lasers apart.
    EXPECT_EQ(scanner.spwm, (QList<RecordingScanner::Spwm>{{400, 480, 480, false, 1},
                                                            {200, 240, 240, false, 1},
                                                            {400, 80, 80, true, 1},
                                                            {100, 20, 20, true, 1}}));
    TLaserStatus status;
    EXPECT_TRUE(pico.readStatus(status, TLaserStatus::External | TLaserStatus::Frequency | TLaserStatus::Power));
    EXPECT_EQ(status.ext, 1);
    EXPECT_EQ(status.prf, 20000);
    EXPECT_EQ(status.pwf, 60);
    EXPECT_TRUE(grace.readStatus(status, TLaserStatus::Frequency | TLaserStatus::Power));
    EXPECT_EQ(status.prf, 40000);
    EXPECT_EQ(status.pwf, 10);
    QThread::msleep(30);
    EXPECT_TRUE(slave.requests().isEmpty());
}

TEST_F(LaserInngu, PicosecondRegisters)
{
    LaserSimModbusSlave slave(2);
    ASSERT_TRUE(slave.start(4, 19200));
    KWait::setTimeScale(0.3);
    Pico laser;
    EXPECT_STREQ(laser.modelName(), "LASER_INNGU_PICOSECOND");
    EXPECT_FALSE(laser.configure(INNGUGRACE355Para(), 4, QString()));
    ASSERT_TRUE(connectPico(laser, 4));
    EXPECT_EQ(ModbusConnect::instance()->serialSettings().baudRate, 19200);

    // The frequency in two words, low first.
    EXPECT_TRUE(laser.setFrequency(100000));
    ASSERT_TRUE(slave.waitForRequests(2, 2000));
    EXPECT_EQ(slave.requests().size(), 2);
    // 100000 is 0x186A0, so the low word is 0x86A0 and the high word 1.
    EXPECT_EQ(slave.requests().at(0).bytes, writeRequest(2, 0x0045, 0x86A0));
    EXPECT_EQ(slave.requests().at(1).bytes, writeRequest(2, 0x0046, 0x0001));
    // Power is stored as five times the percentage: 50 gives 250, and 130 is limited to 100 and
    // gives 500.
    expectWrites(slave, 2,
                 {
                     {"power 50", [&] { return laser.setPower(50); }, 0x0041, 250},
                     {"power 130", [&] { return laser.setPower(130); }, 0x0041, 500},
                     {"shutter open", [&] { return laser.setShutter(true); }, 0x0061, 1},
                     {"internal trigger", [&] { return laser.setTriggerMode(false); }, 0x003E, 0},
                 });
    slave.clearRequests();
    // Diode and Q-switch report success without sending anything, whereas setCurrent fails.
    EXPECT_TRUE(laser.setDiode(true));
    EXPECT_TRUE(laser.setQSwitch(true));
    EXPECT_FALSE(laser.setCurrent(3));

    slave.setRegister(0x0010, 123);
    slave.setRegister(0x0041, 253);
    slave.setRegister(0x003E, 1);
    slave.setRegister(0x0062, 7);
    slave.setRegister(0x0045, 0x86A0);
    slave.setRegister(0x0046, 0x0001);
    // 123 tenths are cut to 12, and 253 / 5 to 50; neither getter gives a fraction.
    EXPECT_EQ(laser.getCurrent(), 12.0);
    EXPECT_EQ(laser.getPower(), 50.0);
    EXPECT_TRUE(laser.getDiodeState());
    EXPECT_EQ(laser.getErrorStatus(), 7);
    EXPECT_EQ(laser.getFrequency(), 100000);
    // Four getters read one register each and getFrequency reads two, which makes six.
    EXPECT_TRUE(slave.requests().size() == 6) << "nothing went out for diode, Q-switch or current";

    TLaserStatus status;
    EXPECT_TRUE(laser.readStatus(status, 0xFF));
    EXPECT_EQ(status.dio, 1);
    EXPECT_EQ(status.qsw, 0);
    EXPECT_EQ(status.sht, 1);
    // Register 0x003E now holds 1, yet ext is 0, since the driver was last set to the internal
    // trigger.
    EXPECT_EQ(status.ext, 0);
    EXPECT_EQ(status.prf, 100000);
    EXPECT_EQ(status.pwf, 50);
    EXPECT_EQ(status.ia, 12.0);
    EXPECT_EQ(status.is, 12.0);

    // With the high word at 0xFFFF the two words make 4294936224, more than an int can hold, so
    // the getter stops at INT_MAX.
    slave.setRegister(0x0046, 0xFFFF);
    EXPECT_EQ(laser.getFrequency(), INT_MAX) << "never beyond int";
}

// Without an answering slave every setter fails and every getter gives its
// failure value; a status read keeps the fields it could not read.
TEST_F(LaserInngu, ASilentSlaveFailsEveryExchange)
{
    LaserSimModbusSlave slave(1);
    ASSERT_TRUE(slave.start(2, 9600));
    Grace grace;
    ASSERT_TRUE(connectGrace(grace, 2));
    Pico pico;
    ASSERT_TRUE(pico.configure(INNGU_PICOSECONDPara(), 2, QStringLiteral("19200,N,8,1")));
    // No openPort and no new line: the connection made for the first laser is used, and only the
    // slave number in each frame tells the two apart.
    ASSERT_TRUE(pico.connect()) << "the second laser shares the line";
    EXPECT_TRUE(grace.setPower(50));
    KWait::setTimeScale(0.3);
    EXPECT_FALSE(pico.setPower(50)) << "slave 1 does not answer slave 2's requests";

    slave.stopSlave();
    const QList<std::function<bool()>> setters = {
        [&] { return grace.setPower(50); },       [&] { return grace.setFrequency(20000); },
        [&] { return grace.setCurrent(2); },      [&] { return grace.setDiode(true); },
        [&] { return grace.setShutter(true); },   [&] { return grace.setQSwitch(true); },
        [&] { return grace.setTriggerMode(false); }, [&] { return pico.setPower(50); },
        [&] { return pico.setFrequency(70000); }, [&] { return pico.setShutter(true); },
        [&] { return pico.setTriggerMode(false); },
    };
    for (int i = 0; i < setters.size(); ++i)
        EXPECT_FALSE(setters.at(i)()) << "setter " << i;
    // The failure values differ by driver: -1 here, but 0 for the picosecond laser's current,
    // which a caller can't tell from a true zero.
    EXPECT_EQ(grace.getCurrent(), -1.0);
    EXPECT_EQ(grace.getPower(), 0.0);
    EXPECT_EQ(grace.getFrequency(), 0);
    EXPECT_FALSE(grace.getDiodeState());
    EXPECT_FALSE(grace.getTriggerMode());
    EXPECT_EQ(pico.getCurrent(), 0.0);
    EXPECT_EQ(pico.getPower(), 0.0);
    EXPECT_EQ(pico.getFrequency(), 0);
    EXPECT_EQ(pico.getErrorStatus(), 0);
    EXPECT_FALSE(pico.getDiodeState());

    for (HILaser *laser : {static_cast<HILaser *>(&grace), static_cast<HILaser *>(&pico)}) {
        TLaserStatus status;
        // The 3s stand for values from an earlier good read; a failed one must not overwrite them.
        status.dio = status.qsw = status.sht = status.prf = status.pwf = 3;
        status.ia = status.is = 3;
        EXPECT_FALSE(laser->readStatus(status, 0xF7)) << "a silent slave gives no status";
        EXPECT_EQ(status.dio, 3);
        EXPECT_EQ(status.prf, 3);
        EXPECT_EQ(status.pwf, 3);
        EXPECT_EQ(status.ia, 3.0);
        // A missing answer makes readStatus return false but is not reported as an error of the
        // laser.
        EXPECT_FALSE(status.error);
    }
}

TEST_F(LaserInngu, ADriverNeverConnectedSendsNothing)
{
    LaserSimModbusSlave slave(1);
    ASSERT_TRUE(slave.start(2, 9600));
    Grace laser;
    ASSERT_TRUE(laser.configure(INNGUGRACE355Para(), 2, QStringLiteral("9600,N,8,1")));
    EXPECT_TRUE(laser.openPort()) << "opening is connect's work";
    EXPECT_FALSE(ModbusConnect::instance()->isOpen());
    const QByteArray frame = writeRequest(1, 0x0010, 200);
    // A write on a closed line returns -1, and this holds for raw use of the line as well as for
    // the drivers.
    EXPECT_EQ(ModbusConnect::instance()->write(frame.size(), frame.constData()), -1);
    EXPECT_FALSE(laser.setPower(50));
    EXPECT_FALSE(laser.setTriggerMode(true));
    EXPECT_EQ(laser.getCurrent(), -1.0);
    QThread::msleep(100);
    EXPECT_TRUE(slave.requests().isEmpty());

    Grace elsewhere;
    ASSERT_TRUE(elsewhere.configure(INNGUGRACE355Para(), 8, QStringLiteral("9600,N,8,1")));
    EXPECT_FALSE(elsewhere.connect()) << "no COM8";
    EXPECT_FALSE(elsewhere.setPower(50));
}

// closePort gives the line back: the lasers built next open it again, on
// another port too. While it is open, another port is warned of and ignored.
TEST_F(LaserInngu, ClosePortFreesTheLineForTheNextLasers)
{
    // Both slaves have number 1, so only the port decides which of them receives a request.
    LaserSimModbusSlave first(1);
    ASSERT_TRUE(first.start(2, 9600));
    LaserSimModbusSlave second(1);
    ASSERT_TRUE(second.start(3, 9600));
    {
        Grace laser;
        ASSERT_TRUE(connectGrace(laser, 2));
        EXPECT_TRUE(laser.setPower(50));
        laser.closePort();
        EXPECT_FALSE(ModbusConnect::instance()->isOpen());
    }
    Grace rebuilt;
    ASSERT_TRUE(connectGrace(rebuilt, 3));
    EXPECT_EQ(ModbusConnect::instance()->port(), 3);
    EXPECT_TRUE(rebuilt.setPower(60));

    VarnokTest::MessageCapture log;
    Grace other;
    // connect succeeds although COM2 was asked for, because the line already open on COM3 is used.
    // The power of 70 therefore reaches the second slave.
    ASSERT_TRUE(connectGrace(other, 2));
    EXPECT_TRUE(log.contains(QStringLiteral("Modbus line COM3 is open; COM2 ignored")));
    EXPECT_EQ(ModbusConnect::instance()->port(), 3);
    EXPECT_TRUE(other.setPower(70));

    EXPECT_EQ(first.requests().size(), 1);
    EXPECT_EQ(first.registerValue(0x0010), 220);
    EXPECT_EQ(second.requests().size(), 2);
    // The last write was 70 %, and 420 - 4 * 70 = 140.
    EXPECT_EQ(second.registerValue(0x0010), 140);
}

// Replies libmodbus never sends, from the scripted laser on the line: none
// is taken as a value; the status keeps the last good one.
TEST_F(LaserInngu, BrokenRepliesAreNoReplies)
{
    const QByteArray powerRead = readRequest(1, 0x0010);
    const QByteArray powerWrite = writeRequest(1, 0x0010, 220);
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    // The script pairs a whole request with its reply: 220 reads as 50 %, and the write is
    // answered by its own echo.
    responder->setReply(powerRead, readReply(1, 220));
    responder->setReply(powerWrite, powerWrite);
    ASSERT_TRUE(sim.addLaser(5, std::move(responder)));
    KWait::setTimeScale(0.5);
    Grace laser;
    ASSERT_TRUE(connectGrace(laser, 5));

    TLaserStatus status;
    // Sets the good value first, so the failing reads below have something to keep.
    for (int attempt = 0; attempt < 5 && status.pwf != 50; ++attempt)
        EXPECT_TRUE(laser.readStatus(status, TLaserStatus::Power));
    ASSERT_EQ(status.pwf, 50);

    QList<BadReplyCase> cases;
    auto replaced = [](const QByteArray &bytes) {
        LaserSimFault f;
        f.kind = LaserSimFault::Replace;
        f.bytes = bytes;
        return f;
    };
    // Six of the seven bytes stay, and a zero takes the place of the last CRC byte.
    cases.append({"wrong CRC", replaced(readReply(1, 1).left(6) + '\x00'), true, false});
    // An exception reply sets the top bit of the function code, so 3 becomes 0x83; its CRC is
    // right, and only the function code shows the refusal.
    cases.append({"exception 0x83", replaced(framed(QByteArray::fromHex("018302"))), true, false});
    cases.append({"cut after 3 bytes", replaced(readReply(1, 1).left(3)), true, false});
    // Well formed with a good CRC, but from another slave number, so the driver must compare the
    // address too.
    cases.append({"slave 3", replaced(readReply(3, 1)), true, false});
    LaserSimFault noise = replaced(QByteArray());
    noise.kind = LaserSimFault::Flood;
    noise.size = 300;
    // The noise is built from a well-formed reply, so a driver that looked only at the first few
    // bytes could take it for an answer.
    noise.bytes = readReply(1, 1);
    cases.append({"300 bytes of noise", noise, true, true});
    cases += badReplyCases(ModbusRegisterLink::ReplyWaitMs);
    for (const BadReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        sim->clearFaults(5);
        LaserSimFault fault = c.fault;
        fault.match = powerRead;
        sim->addFault(5, fault);
        status.pwf = 50;
        EXPECT_FALSE(laser.readStatus(status, TLaserStatus::Power));
        EXPECT_EQ(status.pwf, 50);
        // What is still coming (a flood waits for the reader) is gone before the next case.
        for (int i = 0; i < 100 && !sim->waitForExchanges(5, 1, 20); ++i) {
            char junk[4096];
            ModbusConnect::instance()->read(sizeof junk, junk, 20);
        }
        ASSERT_TRUE(sim->waitForExchanges(5, 1, 3000));
        // A late answer the simulator has just sent may still be on its way
        // through the serial pair: read until the line stays quiet.
        char rest[4096];
        for (int i = 0; i < 100 && ModbusConnect::instance()->read(sizeof rest, rest, 100) > 0; ++i) {
        }
    }
    // The same for a getter and for the echo of a write.
    for (const auto &bad : {replaced(readReply(3, 220)), replaced(framed(QByteArray::fromHex("018602")))}) {
        sim->clearFaults(5);
        LaserSimFault onRead = bad;
        onRead.match = powerRead;
        sim->addFault(5, onRead);
        LaserSimFault onWrite = bad;
        onWrite.match = powerWrite;
        sim->addFault(5, onWrite);
        EXPECT_EQ(laser.getPower(), 0.0);
        // 50 % is register value 220, so this sends exactly the frame powerWrite that the fault
        // matches.
        EXPECT_FALSE(laser.setPower(50));
    }

    // Noise fills no more than the reply buffer less one.
    sim->clearFaults(5);
    noise.match = powerRead;
    sim->addFault(5, noise);
    ModbusConnect *line = ModbusConnect::instance();
    // A read request has eight bytes: slave, function, two each for register and count, and two of
    // CRC.
    ASSERT_EQ(line->write(powerRead.size(), powerRead.constData()), 8);
    ASSERT_TRUE(sim->waitForExchanges(5, 1, 3000));
    char buffer[ModbusRegisterLink::ReplyBufferSize];
    // The whole buffer size is passed, yet read keeps the last byte free, however much is waiting.
    EXPECT_EQ(line->read(sizeof buffer, buffer, 100), ModbusRegisterLink::ReplyBufferSize - 1);
}

// The two lasers of one line, called from two threads: each request keeps
// its own reply.
TEST_F(LaserInngu, TwoLasersOnOneLineFromTwoThreads)
{
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    // The two values differ, so a reply handed to the wrong thread could not give the expected
    // current: 55 becomes 5.5, and 77 is cut to 7.
    responder->setReply(readRequest(1, 0x0008), readReply(1, 55));
    responder->setReply(readRequest(2, 0x0010), readReply(2, 77));
    ASSERT_TRUE(sim.addLaser(6, std::move(responder)));
    KWait::setTimeScale(0.3);
    Grace grace;
    ASSERT_TRUE(connectGrace(grace, 6));
    Pico pico;
    ASSERT_TRUE(connectPico(pico, 6));
    std::atomic<int> graceGood{0};
    std::atomic<int> picoGood{0};
    std::thread a([&] {
        for (int i = 0; i < 4; ++i)
            graceGood += grace.getCurrent() == 5.5 ? 1 : 0;
    });
    std::thread b([&] {
        for (int i = 0; i < 3; ++i)
            picoGood += pico.getCurrent() == 7.0 ? 1 : 0;
    });
    // Both threads use the lasers and counters on this stack, so they must end before the totals
    // are read.
    a.join();
    b.join();
    EXPECT_EQ(graceGood.load(), 4);
    EXPECT_EQ(picoGood.load(), 3);
}

namespace {

// Each request is followed by its laser's pause before the next one leaves.
// The slave stamps a request when its thread takes it, which load can delay
// by any amount, so a gap between two stamps can shrink although the driver
// paused in full. Each gap is bounded from the side load can only widen:
// from before the call that sent request f to the slave taking request j,
// at least j - f pauses.
struct PausedCall
{
    // How many frames the call sends, one for each register it writes.
    int requests;
    std::function<bool()> call;
};

void expectPauses(LaserSimModbusSlave &slave, int pauseMs, const std::vector<PausedCall> &calls)
{
    std::vector<std::pair<qint64, int>> starts; // a call's start, its first request
    int sent = 0;
    for (const PausedCall &c : calls) {
        // Taken before the call, together with the index of the first request the call will send.
        starts.emplace_back(LaserSimEngine::nowNs(), sent);
        EXPECT_TRUE(c.call());
        sent += c.requests;
    }
    ASSERT_TRUE(slave.waitForRequests(sent, 2000));
    const auto requests = slave.requests();
    ASSERT_EQ(requests.size(), sent);
    // For a call of two requests followed by one of a single request, request 1 must come at least
    // one pause after the first start and request 2 at least two. The last call has no later
    // request and adds no check. The qint64 keeps the product in nanoseconds from overflowing an
    // int.
    for (const auto &[startNs, first] : starts)
        for (int j = first + 1; j < sent; ++j)
            EXPECT_GE(requests.at(j).timeNs - startNs, qint64(j - first) * pauseMs * 1000000)
                << "request " << j << " came too soon after the call that sent request " << first;
}

} // namespace

TEST_F(LaserInngu, PauseAfterEachRequest)
{
    // The time scale stays at 1 in this test, since shortened waits could not be held against
    // PauseMs.
    LaserSimModbusSlave slave(2);
    ASSERT_TRUE(slave.start(2, 19200));
    Pico pico;
    ASSERT_TRUE(connectPico(pico, 2));
    // The frequency takes two registers: a pause between them too.
    expectPauses(slave, Pico::PauseMs,
                 {{2, [&] { return pico.setFrequency(100000); }}, {1, [&] { return pico.setPower(20); }}});

    // The line must be closed before the next driver connects, as an open one would be used again
    // with the settings it has.
    pico.closePort();
    slave.stop();
    LaserSimModbusSlave graceSlave(1);
    ASSERT_TRUE(graceSlave.start(2, 9600));
    Grace grace;
    ASSERT_TRUE(connectGrace(grace, 2));
    std::vector<PausedCall> calls;
    // p is captured by value because the calls run only after this loop has ended.
    for (int p : {20, 30, 40})
        calls.push_back({1, [&grace, p] { return grace.setPower(p); }});
    expectPauses(graceSlave, Grace::PauseMs, calls);
}

TEST_F(LaserInngu, LasersimServesAModbusSlaveByHand)
{
    QProcess program;
    program.start(QStringLiteral(LASERSIM_PATH), {QStringLiteral("--com"), QStringLiteral("7"),
                                                  QStringLiteral("--modbus-slave"), QStringLiteral("1"),
                                                  QStringLiteral("--register"), QStringLiteral("0x10=220")});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The first line of output tells that the slave is serving; connecting before it could find no
    // COM7 yet.
    ASSERT_TRUE(program.waitForReadyRead(5000));
    EXPECT_TRUE(program.readLine().startsWith("lasersim Modbus slave 1 serving"));
    Grace laser;
    ASSERT_TRUE(connectGrace(laser, 7));
    EXPECT_EQ(laser.getPower(), 220.0);
    laser.closePort();
    QByteArray printed;
    // Output may arrive in pieces, so it is gathered until a full line is there or nothing comes
    // for three seconds.
    while (!printed.contains("\n") && program.waitForReadyRead(3000))
        printed += program.readAll();
    // The getPower request as the slave saw it: slave 1, function 3, register 0x0010, one
    // register, then the CRC.
    EXPECT_EQ(printed, QByteArray("modbus <- 01 03 00 10 00 01 85 cf\n"));
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    // Exit code 0 after terminate means the program ended in an orderly way, and the check below
    // that it removed its port link.
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(QString::fromLocal8Bit(qgetenv("VARNOK_SERIAL_DIR")) + "/COM7").isSymLink());
}
