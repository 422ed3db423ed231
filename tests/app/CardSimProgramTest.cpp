// The card simulator program as the run command starts it: the motors' travel
// ranges and start positions from its options, so homing finds the lower
// limit and leaves the homed motor clear of it, and its log of what moved.

#include "VarnokTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Runs the simulator as a child process and talks to it over TCP, then compares its replies with
// the trace log it writes. The constructor takes the port from the line the program prints, so a
// test has to assert connected() before the first ask(). Requests and replies end in a NUL and go
// strictly one at a time. status() and waitForStatus() are built on ask(), the latter polling
// until a status bit shows. The tests read the trace while the simulator is still running, and the
// destructor kills it at the end.
class CardSimProgram
{
public:
    explicit CardSimProgram(const QStringList &arguments)
    {
        // Keeps standard error apart, so the port line is read from standard output alone and the
        // tests can quote the errors when a start fails.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Port 0 lets the system choose a free port, so parallel runs cannot collide. The number
        // chosen is known only from the program's output.
        process.start(QStringLiteral(CARDSIM_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        if (!process.waitForStarted(kHangBoundMs))
            return;
        const QByteArray prefix = "cardsim listening on 127.0.0.1:";
        QElapsedTimer clock;
        clock.start();
        // Ends on a complete line, on the program's exit or at the time bound. Waiting for a whole
        // line matters, because a partial one could cut the port number short.
        while (!process.canReadLine() && process.state() == QProcess::Running && clock.elapsed() < kHangBoundMs)
            process.waitForReadyRead(100);
        const QByteArray line = process.readLine().trimmed();
        // Without the expected line the socket stays unconnected and connected() returns false;
        // the constructor itself reports no failure.
        if (line.startsWith(prefix)) {
            socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(line.mid(prefix.size()).toUInt()));
            socket.waitForConnected(kHangBoundMs);
        }
    }
    ~CardSimProgram()
    {
        process.kill();
        process.waitForFinished(kHangBoundMs);
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // One request and its reply, without the closing NUL.
    QByteArray ask(const QByteArray &request)
    {
        socket.write(request + '\0');
        QByteArray reply;
        QElapsedTimer clock;
        clock.start();
        // A reply may arrive in several pieces, so reading goes on until the last byte is the NUL.
        // This holds only with one request outstanding, since readAll() would join two replies.
        while (!reply.endsWith('\0') && clock.elapsed() < kHangBoundMs) {
            if (socket.bytesAvailable() == 0)
                socket.waitForReadyRead(100);
            reply += socket.readAll();
        }
        return reply.left(reply.size() - 1);
    }
    int status(int motor) { return ask("#" + QByteArray::number(motor) + "MS").toInt(); }
    // Returns true once any bit of the mask is set. The status is asked for before the clock is
    // checked, so at least one poll is made.
    bool waitForStatus(int motor, int bit)
    {
        QElapsedTimer clock;
        clock.start();
        while (!(status(motor) & bit)) {
            if (clock.elapsed() > kHangBoundMs)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    QProcess process;
    QTcpSocket socket;
};

// Bits of the number that "MS" answers with. Both ends together make the mask 3, and a result of 0
// under it means that neither limit is reported.
constexpr int upperEnd = 1 << 0;
constexpr int lowerEnd = 1 << 1;
constexpr int homed = 1 << 2;
constexpr int homeFlag = 1 << 14;

} // namespace

TEST(CardSimProgram, HomesToTheLowerLimitAndLogsTheMotorCommands)
{
    const QString trace = VarnokTest::workDir() + QStringLiteral("/cardsim.log");
    // The travel option reads motor:lower:upper. Motor 1 starts at 305000, between -5000 and
    // 610000, so neither limit bit may be set at first.
    CardSimProgram sim({QStringLiteral("--travel"), QStringLiteral("1:-5000:610000"), QStringLiteral("--position"),
                        QStringLiteral("1:305000"), QStringLiteral("--time-scale"), QStringLiteral("0.01"),
                        QStringLiteral("--trace"), trace});
    ASSERT_TRUE(sim.connected()) << sim.process.readAllStandardError().toStdString();
    EXPECT_EQ(sim.ask("#1P").toDouble(), 305000.0);
    EXPECT_EQ(sim.status(1) & (upperEnd | lowerEnd), 0);

    // What homing does: to the lower end, then the search there.
    sim.ask("#1j-");
    // The position is read only after this flag shows; during the travel it could be anything
    // between 305000 and -5000.
    ASSERT_TRUE(sim.waitForStatus(1, homeFlag));
    EXPECT_EQ(sim.ask("#1P").toDouble(), -5000.0);
    EXPECT_TRUE(sim.status(1) & lowerEnd);
    sim.ask("#1hm");
    ASSERT_TRUE(sim.waitForStatus(1, homed));
    // Counted from 0 where it searched, inside its range: no limit is hit.
    EXPECT_EQ(sim.ask("#1P").toDouble(), 0.0);
    EXPECT_EQ(sim.status(1) & (upperEnd | lowerEnd), 0);

    sim.ask("M39=2");
    sim.ask("EPWM2 CLOSE");
    // The simulator is still running here, so each logged request must have reached the file by
    // the time its reply is in.
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray log = file.readAll();
    // The leading space and the line end pin the whole request: " req M39=2\n" would not match a
    // logged "M39=20".
    EXPECT_TRUE(log.contains(" req #1j-\n")) << log.constData();
    EXPECT_TRUE(log.contains(" req #1hm\n")) << log.constData();
    EXPECT_TRUE(log.contains(" req M39=2\n")) << log.constData();
    EXPECT_TRUE(log.contains(" req EPWM2 CLOSE\n")) << log.constData();
    // The status polls are not logged.
    EXPECT_FALSE(log.contains("MS\n")) << log.constData();
}

TEST(CardSimProgram, RefusesMalformedMotorOptions)
{
    // In order: a motor number too high, a missing upper end, a position that is no number, motor
    // 0, and a trace file in a folder that does not exist.
    const QStringList bad[] = {{QStringLiteral("--travel"), QStringLiteral("13:0:1")},
                               {QStringLiteral("--travel"), QStringLiteral("1:0")},
                               {QStringLiteral("--position"), QStringLiteral("1:x")},
                               {QStringLiteral("--position"), QStringLiteral("0:5")},
                               {QStringLiteral("--trace"), QStringLiteral("/nonexistent/dir/cardsim.log")}};
    for (const QStringList &arguments : bad) {
        QProcess p;
        p.start(QStringLiteral(CARDSIM_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
        // A simulator that accepted the option would go on listening, and this wait would run into
        // its bound.
        ASSERT_TRUE(p.waitForFinished(kHangBoundMs)) << arguments.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().startsWith("cardsim: ")) << arguments.join(' ').toStdString();
    }
}

// What the red-light test and a flight switch on the card shows in the log:
// the pilot light's switches, and the flying gate where the machine stands.
TEST(CardSimProgram, LogsThePilotLightAndTheGateWhereTheMachineStands)
{
    for (const bool physical : {false, true}) {
        SCOPED_TRACE(physical ? "physical timing" : "plain timing");
        // Each pass has its own log, so lines from the plain run cannot satisfy the checks of the
        // physical one.
        const QString trace = VarnokTest::workDir() + (physical ? QStringLiteral("/physical.log")
                                                                : QStringLiteral("/plain.log"));
        QStringList arguments{QStringLiteral("--position"), QStringLiteral("1:120000"),
                              QStringLiteral("--position"), QStringLiteral("2:36000"),
                              QStringLiteral("--time-scale"), QStringLiteral("0.01"),
                              QStringLiteral("--trace"), trace};
        if (physical)
            arguments << QStringLiteral("--physical");
        CardSimProgram sim(arguments);
        ASSERT_TRUE(sim.connected()) << sim.process.readAllStandardError().toStdString();
        // Formatted without decimals, as the log writes the axes: 120000.0 becomes "120000". The
        // log is compared with these replies, and the last two checks tie the replies to the start
        // options.
        const QByteArray x = QByteArray::number(sim.ask("#1P").toDouble(), 'f', 0);
        const QByteArray y = QByteArray::number(sim.ask("#2P").toDouble(), 'f', 0);
        EXPECT_EQ(sim.ask("FLC RL,1"), "OK");
        sim.ask("gatgat");
        sim.ask("endgat");
        EXPECT_EQ(sim.ask("FLC RL,0"), "OK");
        // Sent only so that its absence from the log can be checked below.
        sim.ask("FLC PW,50");

        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray log = file.readAll();
        EXPECT_TRUE(log.contains(" req FLC RL,1\n")) << log.constData();
        EXPECT_TRUE(log.contains(" req FLC RL,0\n")) << log.constData();
        // The laser controller's settings are no switches.
        EXPECT_FALSE(log.contains("FLC PW")) << log.constData();
        // For the first gate the line sought is " card gatgat galvo=0.000,0.000 axis1=120000
        // axis2=36000 laser=off".
        for (const QByteArray gate : {QByteArray("gatgat"), QByteArray("endgat")})
            EXPECT_TRUE(log.contains(" card " + gate + " galvo=0.000,0.000 axis1=" + x + " axis2=" + y + " laser=off\n"))
                << log.constData();
        EXPECT_EQ(x, "120000");
        EXPECT_EQ(y, "36000");
    }
}
