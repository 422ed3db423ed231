// The QCW150 driver of the direct laser layer on a simulated laser: its
// frames as they cross the line, the gate acknowledgement and what bad
// replies do to it, the line settings and the connect logs.

#include "BadReplyCases.h"

#include "lasers/Laser_QCW150.h"
#include "tools/lasersim/LaserSimQcw150.h"
#include "tools/lasersim/LaserSimRunner.h"

#include "tests/support/VarnokTest.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kCom = 3;

// The Modbus CRC-16 as an independent Python function computes it.
quint16 pythonCrc(const QByteArray &bytes)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys\n"
                                                       "crc = 0xFFFF\n"
                                                       "for b in bytes.fromhex(sys.argv[1]):\n"
                                                       "    crc ^= b\n"
                                                       "    for _ in range(8):\n"
                                                       "        crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1\n"
                                                       "print(crc)\n"),
                  QString::fromLatin1(bytes.toHex())});
    if (!python.waitForFinished(kHangBoundMs))
        return 0;
    return quint16(python.readAllStandardOutput().trimmed().toUInt());
}

class Qcw150 : public ::testing::Test
{
protected:
    LaserSimRunner sim;
    Laser_QCW150 laser;

    void SetUp() override
    {
        ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
        ASSERT_TRUE(laser.connect(QStringLiteral("COM3")));
    }

    void onLaser(const std::function<void(LaserSimQcw150 &)> &fn)
    {
        sim->withResponder(kCom, [&](LaserSimResponder &r) { fn(static_cast<LaserSimQcw150 &>(r)); });
    }

    // The bytes the driver wrote during call, once a whole line is in.
    QByteArray sentBy(const std::function<void()> &call)
    {
        sim->clearRecords(kCom);
        call();
        QElapsedTimer clock;
        clock.start();
        while (!sim->received(kCom).endsWith('\r') && clock.elapsed() < kHangBoundMs)
            QThread::msleep(1);
        return sim->received(kCom);
    }
};

} // namespace

TEST_F(Qcw150, FramesOnTheLine)
{
    EXPECT_EQ(sentBy([&] { EXPECT_TRUE(laser.setGate(true)); }), QByteArray("FEFEFE68FFFF61000000FC1F55\r"));
    EXPECT_EQ(sentBy([&] { EXPECT_TRUE(laser.setGate(false)); }), QByteArray("FEFEFE68FFFF62000000B81F55\r"));

    // Frequency, duty, power: set one by one, each sends all three.
    sentBy([&] { EXPECT_TRUE(laser.setFreq(20000)); });
    sentBy([&] { EXPECT_TRUE(laser.setDuty(50)); });
    const QByteArray line = sentBy([&] { EXPECT_TRUE(laser.setPower(30)); });
    EXPECT_EQ(line, QByteArray("FEFEFE68FFFF6000000C469C40004248000041F00000B7A955\r"));
    const QByteArray bytes = QByteArray::fromHex(line.left(line.size() - 1));
    EXPECT_EQ(pythonCrc(bytes.mid(4, bytes.size() - 7)), 0xB7A9);
    EXPECT_EQ(laser.freq(), 20000);
    EXPECT_EQ(laser.duty(), 50);
    EXPECT_EQ(laser.power(), 30);

    // A negative value keeps what is stored: frequency stays, power 40 and duty 60 go out.
    sentBy([&] { EXPECT_TRUE(laser.setFpd(-1, 40, 60)); });
    onLaser([](LaserSimQcw150 &l) {
        EXPECT_EQ(l.frequency, 20000);
        EXPECT_EQ(l.duty, 60);
        EXPECT_EQ(l.power, 40);
        EXPECT_EQ(l.parameterFrames, 4);
        EXPECT_EQ(l.badFrames, 0);
    });
}

TEST_F(Qcw150, PortIsARawLineAt9600Baud8N1)
{
    termios tio{};
    ASSERT_TRUE(sim->slaveTermios(kCom, &tio));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B9600));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB));
    EXPECT_FALSE(tio.c_lflag & ICANON);
}

TEST_F(Qcw150, GateFollowsTheAcknowledgement)
{
    EXPECT_TRUE(laser.setGate(true));
    onLaser([](LaserSimQcw150 &l) {
        EXPECT_TRUE(l.gateOpen);
        l.refuseGate = true;
    });
    EXPECT_FALSE(laser.setGate(false));
    EXPECT_TRUE(laser.lastReply().startsWith("FEFEFE68FFFFE0")) << laser.lastReply().constData();
    onLaser([](LaserSimQcw150 &l) { EXPECT_TRUE(l.gateOpen); });
}

TEST_F(Qcw150, BadGateRepliesAnswerFalse)
{
    const QByteArray good = LaserSimQcw150::line(0xE1, QByteArray(1, '\x61'));
    struct Case
    {
        const char *name;
        LaserSimFault fault;
        int mostRead;
    };
    QList<Case> cases;
    LaserSimFault shortReply;
    shortReply.kind = LaserSimFault::Replace;
    shortReply.bytes = good.left(13);
    cases.append({"13 characters of a good reply", shortReply, 13});
    // The reply ends at its CR: the good line behind it is not read.
    LaserSimFault trailing;
    trailing.kind = LaserSimFault::Replace;
    trailing.bytes = "FEFEFE68FFFF6100\r" + good;
    cases.append({"a refusal line before a good one", trailing, 17});
    for (const BadReplyCase &c : badReplyCases(Laser_QCW150::TimeoutMs))
        cases.append({c.name, c.fault, Laser_QCW150::MaxReplyBytes}); // the flood last
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.fault.times = 1;
        sim->addFault(kCom, c.fault);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(laser.setGate(true));
        EXPECT_LT(clock.elapsed(), kHangBoundMs);
        EXPECT_LE(laser.lastReply().size(), c.mostRead);
        sim->clearFaults(kCom);
        // Late parts of this reply must not land in the next case's read.
        sim->waitForExchanges(kCom, sim->exchanges(kCom).size(), 2 * Laser_QCW150::TimeoutMs);
    }
    // A fresh line after the flood: the driver answers as before.
    sim.removeLaser(kCom);
    ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
    ASSERT_TRUE(laser.connect(QStringLiteral("COM3")));
    EXPECT_TRUE(laser.setGate(true));
}

TEST(Qcw150Driver, NotConnectedSendsNothing)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
    Laser_QCW150 laser;
    EXPECT_FALSE(laser.isConnected());
    EXPECT_FALSE(laser.setFreq(20000));
    EXPECT_FALSE(laser.setFpd(1, 2, 3));
    EXPECT_FALSE(laser.setGate(true));
    QThread::msleep(50);
    EXPECT_TRUE(sim->received(kCom).isEmpty());
    EXPECT_EQ(laser.freq(), 0);
}

TEST(Qcw150Driver, ConnectLogsItsOutcome)
{
    LaserSimRunner sim;
    ASSERT_TRUE(sim.addLaser(kCom, std::make_unique<LaserSimQcw150>()));
    VarnokTest::MessageCapture log;
    Laser_QCW150 laser;
    // Only serial port names open anything.
    for (const char *text : {"COM9", "", "/dev/null", "COM3x", "..\\COM3"}) {
        SCOPED_TRACE(text);
        log.clear();
        EXPECT_FALSE(laser.connect(QString::fromLatin1(text)));
        EXPECT_FALSE(laser.isConnected());
        EXPECT_TRUE(log.contains(QStringLiteral("QCW150 连接失败 ")));
    }
    log.clear();
    EXPECT_TRUE(laser.connect(QStringLiteral("COM3")));
    EXPECT_TRUE(laser.isConnected());
    EXPECT_TRUE(log.contains(QStringLiteral("QCW150 连接成功 ")));
    // A second connect closes the first line before it opens again.
    EXPECT_TRUE(laser.connect(QStringLiteral("\\\\.\\COM3")));
    // Another owner of the port cannot have it.
    Laser_QCW150 other;
    EXPECT_FALSE(other.connect(QStringLiteral("COM3")));
    // A failed connect leaves the driver closed.
    EXPECT_FALSE(laser.connect(QStringLiteral("COM9")));
    EXPECT_FALSE(laser.isConnected());
    EXPECT_TRUE(other.connect(QStringLiteral("COM3")));
}
