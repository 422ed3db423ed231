/*
 * Checks the Modbus serial line from the bottom up: the CRC, the building and reading of register
 * frames, and then ModbusConnect itself on simulated ports. The frame tests work on byte arrays
 * alone, while the line tests add a scripted laser to a LaserSimRunner before opening its COM
 * number. They compare the return values of open, write and read with the bytes the simulator
 * received, and cover refused ports, settings that stay with an open line, and replies that arrive
 * too late.
 */
#include "lasers/ModbusConnect.h"
#include "lasers/ModbusRegisterLink.h"
#include "tests/support/VarnokTest.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <termios.h>

namespace {

// The CRC bit by bit, as the standard describes it before its tables.
quint16 bitwiseCrc(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        // Bits leave at the low end, and a 1 shifted out folds in 0xA001, the bit-reversed form of
        // the polynomial 0x8005.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// The size is cut to 16 bits, so data must stay below 65536 bytes; the longest used here has 295.
quint16 crcOf(const QByteArray &data)
{
    return ModbusConnect::crc16(reinterpret_cast<const quint8 *>(data.constData()), quint16(data.size()));
}

// A responder that knows one request; the caller owns it until it is moved into the runner.
std::unique_ptr<LaserSimScriptedResponder> script(const QByteArray &request, const QByteArray &reply)
{
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setReply(request, reply);
    return responder;
}

} // namespace

TEST(ModbusConnect, Crc16OfTheStandardAndItsByteOrder)
{
    const struct {
        QByteArray data;
        quint16 crc;
    } cases[] = {
        {QByteArray::fromHex("010300000001"), 0x840A}, // the frame ends 84 0A
        {QByteArray::fromHex("01060010017C"), 0x887E},
        {QByteArray(), 0xFFFF},
    };
    for (const auto &c : cases)
        EXPECT_EQ(crcOf(c.data), c.crc) << c.data.toHex().constData();
    // A null pointer gives the starting value, as empty data does, whatever length is passed.
    EXPECT_EQ(ModbusConnect::crc16(nullptr, 5), 0xFFFF);

    // The tables give the bitwise CRC with its two bytes swapped.
    std::mt19937 random(56);
    // Lengths 1, 8, 15 up to 295. The fixed seed makes the same bytes on every run, so a failing
    // length can be repeated.
    for (int n = 1; n < 300; n += 7) {
        QByteArray data(n, '\0');
        for (char &c : data)
            c = char(random());
        const quint16 crc = bitwiseCrc(data);
        // For 01 03 00 00 00 01 the bitwise result is 0x0A84 and crc16 gives 0x840A, so sending
        // its high byte first puts the bytes in the order Modbus wants.
        EXPECT_EQ(crcOf(data), quint16((crc & 0xFF) << 8 | crc >> 8)) << n;
    }

    // 380 is 0x017C; register and value go out high byte first, then the CRC.
    EXPECT_EQ(ModbusRegisterLink::request(1, ModbusRegisterLink::WriteSingleRegister, 0x0010, 380),
              QByteArray::fromHex("01060010017C887E"));
    EXPECT_EQ(ModbusRegisterLink::request(1, ModbusRegisterLink::ReadHoldingRegisters, 0x0000, 1),
              QByteArray::fromHex("010300000001840A"));
}

TEST(ModbusConnect, ReadReplyIsOneWholeFrameOfItsSlave)
{
    // Slave 1, function 3, two data bytes 01 80: the value is 0x0180, or 384.
    const QByteArray good = QByteArray::fromHex("01030201") + QByteArray(1, '\x80');
    auto framed = [](QByteArray body) {
        const quint16 crc = crcOf(body);
        return body + char(crc >> 8) + char(crc & 0xFF);
    };
    // The exception, other slave and byte count rows carry a correct CRC, so it is not the CRC
    // check that rejects them.
    const struct {
        const char *name;
        QByteArray reply;
        bool valid;
    } cases[] = {
        {"value 384", framed(good), true},
        {"wrong CRC", framed(good).left(6) + '\x00', false},
        {"exception", framed(QByteArray::fromHex("018302")), false},
        {"another slave", framed(QByteArray::fromHex("0303020180")), false},
        {"cut", framed(good).left(3), false},
        {"a byte more", framed(good) + '\x00', false},
        {"byte count not 2", framed(QByteArray::fromHex("0103040180")), false},
        {"nothing", QByteArray(), false},
    };
    for (const auto &c : cases) {
        // A rejected reply must leave the caller's value alone, so 7 has to survive.
        quint16 value = 7;
        EXPECT_EQ(ModbusRegisterLink::readReply(c.reply.constData(), c.reply.size(), 1, &value), c.valid) << c.name;
        EXPECT_EQ(value, c.valid ? 384 : 7) << c.name;
    }
}

TEST(ModbusConnect, ALineNotOpenSendsAndReadsNothing)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(1, std::make_unique<LaserSimScriptedResponder>()));
    ModbusConnect line;
    const QByteArray frame = QByteArray::fromHex("010300000001840A");
    EXPECT_EQ(line.write(frame.size(), frame.constData()), -1);
    char buffer[16];
    // Filled with a nonzero byte to show that a failed read still ends the buffer at its first
    // byte.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(line.read(sizeof buffer, buffer, 20), -1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(line.port(), 0);

    EXPECT_FALSE(line.open(9, QStringLiteral("9600,N,8,1"))) << "no COM9";
    EXPECT_FALSE(line.open(0, QStringLiteral("9600,N,8,1")));
    EXPECT_EQ(line.write(frame.size(), frame.constData()), -1);
    // Gives stray bytes time to reach the simulator before it is asked whether any came.
    QThread::msleep(50);
    EXPECT_TRUE(sim->received(1).isEmpty());
}

TEST(ModbusConnect, OpensOnceKeepsItsLineAndWarnsOfAnotherPort)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(2, std::make_unique<LaserSimScriptedResponder>()));
    ASSERT_TRUE(sim.addLaser(3, std::make_unique<LaserSimScriptedResponder>()));
    ModbusConnect line;
    ASSERT_TRUE(line.open(2, QStringLiteral("19200,N,8,1")));
    termios tio{};
    // Reads the terminal's real settings, so the speed is seen to reach the device and not just
    // the line's own record.
    ASSERT_TRUE(sim->slaveTermios(2, &tio));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B19200));
    EXPECT_EQ(line.serialSettings().baudRate, 19200);

    VarnokTest::MessageCapture log;
    // Opening an open line succeeds but changes nothing: COM2 and its 19200 baud stay, and the
    // other port is only logged.
    EXPECT_TRUE(line.open(3, QStringLiteral("9600,N,8,1")));
    EXPECT_EQ(line.port(), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("Modbus line COM2 is open; COM3 ignored")));
    EXPECT_TRUE(line.open(2, QStringLiteral("9600,N,8,1")));
    EXPECT_EQ(log.count(QStringLiteral("ignored")), 1) << "the same port again is no news";

    const QByteArray frame = QByteArray::fromHex("010300000001840A");
    EXPECT_EQ(line.write(frame.size(), frame.constData()), 8);
    // Waits up to one second, 200 steps of 5 ms, for the 8 bytes to arrive.
    for (int i = 0; i < 200 && sim->received(2).size() < 8; ++i)
        QThread::msleep(5);
    EXPECT_EQ(sim->received(2), frame);
    EXPECT_TRUE(sim->received(3).isEmpty());

    // A closed line opens again, on another port too, with the new settings.
    line.close();
    EXPECT_FALSE(line.isOpen());
    // Unreadable parity does not stop the open; it becomes no parity, with a warning.
    ASSERT_TRUE(line.open(3, QStringLiteral("38400,bad,8,1")));
    EXPECT_EQ(line.port(), 3);
    EXPECT_EQ(line.serialSettings().baudRate, 38400);
    EXPECT_EQ(line.serialSettings().parity, SerialSettings::NoParity);
    EXPECT_TRUE(log.contains(QStringLiteral("parity")));

    ModbusConnect other;
    EXPECT_FALSE(other.open(3, QStringLiteral("9600,N,8,1"))) << "one owner per port";
}

TEST(ModbusConnect, ReadTakesAtMostTheBufferLessOneAndALateReplyIsDropped)
{
    const QByteArray request = QByteArray::fromHex("0103000A0001A408");
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(4, script(request, QByteArray("ABCDEFGHIJKLMNOPQRST"))));
    ModbusConnect line;
    ASSERT_TRUE(line.open(4, QStringLiteral("9600,N,8,1")));

    ASSERT_EQ(line.write(request.size(), request.constData()), 8);
    // All 20 bytes have been sent before the read, so its result depends on the buffer and not on
    // timing.
    ASSERT_TRUE(sim->waitForExchanges(4, 1, 2000));
    char buffer[8];
    // One of the 8 bytes is kept for the terminator, so 7 letters are taken and 13 stay.
    EXPECT_EQ(line.read(sizeof buffer, buffer, 100), 7);
    EXPECT_STREQ(buffer, "ABCDEFG");
    char rest[64];
    EXPECT_EQ(line.read(sizeof rest, rest, 100), 13) << "the rest stays for the next read";
    EXPECT_STREQ(rest, "HIJKLMNOPQRST");
    EXPECT_EQ(line.read(sizeof rest, rest, 20), -1) << "nothing more came";

    // An answer that comes after the read gave up is gone before the next request.
    sim->clearRecords(4);
    sim->setReplyDelay(4, 150);
    ASSERT_EQ(line.write(request.size(), request.constData()), 8);
    EXPECT_EQ(line.read(sizeof rest, rest, 20), -1);
    // The late reply is now out and lies unread on the line, which is what the next write has to
    // discard.
    ASSERT_TRUE(sim->waitForExchanges(4, 1, 2000));
    sim->setReplyDelay(4, 0);
    ASSERT_EQ(line.write(request.size(), request.constData()), 8);
    // Two, because the records were cleared before the late exchange.
    ASSERT_TRUE(sim->waitForExchanges(4, 2, 2000));
    // The buffer could hold both replies, so a leftover one would show up as 40 bytes.
    EXPECT_EQ(line.read(sizeof rest, rest, 100), 20);
    EXPECT_STREQ(rest, "ABCDEFGHIJKLMNOPQRST");
}
