// The program on the simulated machine: what the card and the laser see at
// start-up and at the exit, the exit itself (a normal one, with no thread
// destroyed while it runs, also during a camera test pass), a card that is not
// there, and a watcher held by the card past its deadline.

#include "LogTableSupport.h"
#include "ProgramRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> requestsOf(SimulatedMachine &machine)
{
    return machine.card->requests();
}

// Index of the first request equal to text at or after from; -1 when none.
int find(const QList<QByteArray> &log, const QByteArray &text, int from = 0)
{
    return log.indexOf(text, from);
}

// The output word's writes, in order.
QList<QByteArray> outputWrites(const QList<QByteArray> &log, int from, int to)
{
    QList<QByteArray> writes;
    for (int i = from; i < to && i < log.size(); ++i)
        if (log.at(i).startsWith("M39="))
            writes << log.at(i);
    return writes;
}

// The galvo travel limits: "I913=-n" … "I1214=n" in the card's order.
QList<QByteArray> galvoLimits(int n)
{
    QList<QByteArray> lines;
    for (int motor = 9; motor <= 12; ++motor) {
        lines << "I" + QByteArray::number(motor) + "13=" + QByteArray::number(n == 0 ? 0 : -n);
        lines << "I" + QByteArray::number(motor) + "14=" + QByteArray::number(n);
    }
    return lines;
}

// Whether the lines stand in the log in this order (others between them).
bool inOrder(const QList<QByteArray> &log, const QList<QByteArray> &lines, int from, int *end = nullptr)
{
    int at = from;
    for (const QByteArray &line : lines) {
        at = find(log, line, at);
        if (at < 0)
            return false;
        ++at;
    }
    if (end)
        *end = at;
    return true;
}

QString logTableText(const ProgramRun &program)
{
    QStringList lines;
    for (const QStringList &row : LogTable::rows(QStringLiteral("VarnokLog"), program.path(QStringLiteral("data/data.db"))))
        lines << row.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n'));
}

void expectCleanExit(const ProgramRun::Result &r)
{
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, QProcess::NormalExit) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("QThread: Destroyed"))) << r.err.toStdString();
}

} // namespace

TEST(ProgramMachine, StartsAndShutsTheMachineDownInOrder)
{
    ProgramRun program;
    SimulatedMachine &machine = program.machine();
    ASSERT_NE(machine.port, 0);
    ASSERT_EQ(SimulatedMachine::installProfile(program.folder()).size(), 3);
    ASSERT_TRUE(machine.startLaser());
    machine.card->setGpOut(1, 0b1101); // red, green and cut finished on
    machine.card->setPVariable(110, 5); // the relative zero
    machine.card->setPVariable(210, 3);
    // When the scanner's last travel limit reaches the card, as the laser's clock reads it.
    std::atomic<qint64> limitsSetNs{-1};
    machine.card->setPrefixHandler("I1214=", [&limitsSetNs](CardSimEngine &engine, const QByteArray &request,
                                                           CardSimSession &) {
        qint64 unset = -1;
        limitsSetNs.compare_exchange_strong(unset, LaserSimEngine::nowNs());
        engine.setIVariable(1214, request.mid(6).toDouble());
        return CardSimReply::text("OK");
    });

    const ProgramRun::Result r = program.run(1500);
    expectCleanExit(r);
    EXPECT_TRUE(r.out.contains(QLatin1String(ProgramRun::kWindowLine))) << r.out.toStdString();
    const QList<QByteArray> log = requestsOf(machine);

    // Start-up: the card, then the scanner, then the camera lights, then the lamps.
    int at = 0;
    ASSERT_TRUE(inOrder(log, {"close buffer", "a", "I21=1"}, 0, &at)) << log.join(' ').constData();
    const int scannerSetUp = find(log, "SPWM MODE", at);
    EXPECT_GT(scannerSetUp, 0) << log.join(' ').constData();
    int limitsEnd = 0;
    int firstLimit = -1;
    for (int i = at; i < log.size() && firstLimit < 0; ++i)
        if (log.at(i).startsWith("I913=-"))
            firstLimit = i;
    ASSERT_GT(firstLimit, scannerSetUp) << log.join(' ').constData();
    const int n = log.at(firstLimit).mid(6).toInt();
    EXPECT_GT(n, 0);
    ASSERT_TRUE(inOrder(log, galvoLimits(n), firstLimit, &limitsEnd)) << log.join(' ').constData();
    // The camera lights after the scanner and before the lamps, with the stored levels (30 of 255).
    int lightsEnd = 0;
    ASSERT_TRUE(inOrder(log, {"EPWM OPEN", "EPWM2 OPEN", "EPWM 50000,11", "EPWM2 50000,11"}, limitsEnd, &lightsEnd))
        << log.mid(limitsEnd).join(' ').constData();
    int firstLamp = limitsEnd;
    while (firstLamp < log.size() && !log.at(firstLamp).startsWith("M39="))
        ++firstLamp;
    EXPECT_LT(lightsEnd, firstLamp) << log.mid(limitsEnd).join(' ').constData();
    const QList<QByteArray> lamps = outputWrites(log, limitsEnd, log.size());
    ASSERT_GE(lamps.size(), 4) << log.join(' ').constData();
    // Red off, green off, yellow on, cut finished off.
    EXPECT_EQ(lamps.mid(0, 4), QList<QByteArray>({"M39=12", "M39=8", "M39=10", "M39=2"})) << log.join(' ').constData();
    // The laser took its set-up after the card's lines.
    const QByteArray laserBytes = machine.laser->received(SimulatedMachine::laserCom);
    EXPECT_TRUE(laserBytes.contains("EXT=1\r\n")) << laserBytes.constData();
    const QList<LaserSimRecord> records = machine.laser->records(SimulatedMachine::laserCom);
    ASSERT_FALSE(records.isEmpty());
    ASSERT_GT(limitsSetNs, 0);
    EXPECT_GT(records.first().timeNs, limitsSetNs);

    // Shutdown: the camera lights off, galvo limits 0 and the laser output off, then the motors, the save and
    // the disconnect.
    int shutdownAt = 0;
    for (int i = limitsEnd; i < log.size(); ++i)
        if (log.at(i) == "I913=0")
            shutdownAt = i;
    ASSERT_GT(shutdownAt, 0) << log.join(' ').constData();
    // The lights go off first, once, before the scanner closes.
    const int lightsOff = find(log, "EPWM CLOSE", lightsEnd);
    ASSERT_GT(lightsOff, 0) << log.mid(lightsEnd).join(' ').constData();
    EXPECT_EQ(log.value(lightsOff + 1), "EPWM2 CLOSE");
    EXPECT_LT(lightsOff, shutdownAt);
    EXPECT_EQ(log.count("EPWM CLOSE"), 1);
    EXPECT_EQ(log.count("EPWM2 CLOSE"), 1);
    int closed = 0;
    ASSERT_TRUE(inOrder(log, galvoLimits(0), shutdownAt, &closed));
    ASSERT_TRUE(inOrder(log, {"SPWM CLOSE", "#1k", "#2k", "#3k", "#4k", "#5k", "#6k", "#7k", "#8k", "save"}, closed))
        << log.mid(shutdownAt).join(' ').constData();
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return machine.card->connectionCount() == 0; }));

    // The cut range of the device configuration, as the editor set-up keeps it.
    QFile setup(program.path(QStringLiteral("data/Varnok.json")));
    ASSERT_TRUE(setup.open(QIODevice::ReadOnly));
    const QJsonObject device = QJsonDocument::fromJson(setup.readAll()).object().value("deviceConfig").toObject();
    EXPECT_EQ(device.value("cutRangeLeft").toDouble(), -5.0);
    EXPECT_EQ(device.value("cutRangeRight").toDouble(), 595.0);
    EXPECT_EQ(device.value("cutRangeBottom").toDouble(), -3.0);
    EXPECT_EQ(device.value("cutRangeTop").toDouble(), 397.0);
}

TEST(ProgramMachine, ALampWithoutAnOutputSendsNothing)
{
    ProgramRun program;
    SimulatedMachine &machine = program.machine();
    ASSERT_EQ(SimulatedMachine::installProfile(program.folder()).size(), 3);
    // The yellow lamp's output unassigned in the profile copy.
    QFile file(program.path(QStringLiteral("data/HardwareConfig.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject hardware = document.value("hardwareConfig").toObject();
    QJsonArray outputs = hardware.value("gpioOutput").toArray();
    outputs[1] = -1;
    hardware.insert("gpioOutput", outputs);
    document.insert("hardwareConfig", hardware);
    file.resize(0);
    file.write(QJsonDocument(document).toJson());
    file.close();
    machine.card->setGpOut(1, 0b1101);

    const ProgramRun::Result r = program.run(1500);
    expectCleanExit(r);
    const QList<QByteArray> log = requestsOf(machine);
    int lampsFrom = 0;
    for (int i = 0; i < log.size(); ++i)
        if (log.at(i).startsWith("I1214=") && !log.at(i).endsWith("=0"))
            lampsFrom = i;
    ASSERT_GT(lampsFrom, 0);
    EXPECT_EQ(outputWrites(log, lampsFrom, log.size()), QList<QByteArray>({"M39=12", "M39=8", "M39=0"}));
}

TEST(ProgramMachine, WithoutTheCardTheWindowOpensAndEveryDeadlineHolds)
{
    ProgramRun program;
    ASSERT_EQ(SimulatedMachine::installProfile(program.folder()).size(), 3);
    quint16 port = 0;
    { // a port where nothing listens any more
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);

    auto process = program.start(1000);
    QString out;
    ASSERT_TRUE(ProgramRun::waitForWindow(*process, out)) << process->readAllStandardError().toStdString();
    QElapsedTimer exitClock; // from the window (plus the one-second wait and the exit switch)
    exitClock.start();
    const ProgramRun::Result r = ProgramRun::finish(*process, exitClock);
    expectCleanExit(r);
    EXPECT_LT(r.elapsedMs, kHangBoundMs + 2000);
    EXPECT_FALSE(r.err.contains(QStringLiteral("线程退出超时："))) << r.err.toStdString();
    EXPECT_FALSE(logTableText(program).contains(QStringLiteral("线程退出超时：")));
}

TEST(ProgramMachine, AWatcherHeldByTheCardMissesItsDeadlineAndTheProgramStillEndsNormally)
{
    ProgramRun program;
    SimulatedMachine &machine = program.machine();
    ASSERT_EQ(SimulatedMachine::installProfile(program.folder()).size(), 3);
    qputenv("VARNOK_MCC_RECV_TIMEOUT_MS", "20000");

    auto process = program.start(1500);
    QString out;
    ASSERT_TRUE(ProgramRun::waitForWindow(*process, out)) << process->readAllStandardError().toStdString();
    // The idle lamps are the last card traffic of the GUI thread before the
    // exit; a card held before them would hold the whole start-up instead.
    ASSERT_TRUE(VarnokTest::waitUntil([&] {
        const QList<QByteArray> log = requestsOf(machine);
        return std::count_if(log.begin(), log.end(), [](const QByteArray &r) { return r.startsWith("M39="); }) >= 4;
    }));
    // The input watcher asks for motor 1's mode on every cycle: its next
    // question is answered 15 s late, across the exit.
    CardSimFault fault;
    fault.kind = CardSimFault::Delay;
    fault.match = "I102";
    fault.delayMs = 15000;
    machine.card->addFault(fault);

    QElapsedTimer clock;
    clock.start();
    const ProgramRun::Result r = ProgramRun::finish(*process, clock);
    qunsetenv("VARNOK_MCC_RECV_TIMEOUT_MS");
    expectCleanExit(r);
    EXPECT_TRUE(logTableText(program).contains(QStringLiteral("线程退出超时：CInputCheckCallback")))
        << logTableText(program).toStdString();
}

// The camera pass waits for a card that never works its buffer off: the
// shutdown rows stop and join it, and the program returns normally; with the
// pass left running Qt aborts the exit.
TEST(ProgramMachine, AProgramClosingDuringACameraPassExitsNormally)
{
    struct Case
    {
        const char *mode;
        bool clean;
    };
    for (const Case &c : {Case{"", true}, Case{"no-stop", false}}) {
        SCOPED_TRACE(c.mode);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNOK_PELCARD_LIBRARY"), QStringLiteral(PELCARD_LIBRARY_PATH));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        QStringList arguments;
        if (*c.mode)
            arguments << QString::fromLatin1(c.mode);
        child.start(QStringLiteral(CAMERA_PASS_EXIT_CHILD_PATH), arguments);
        ASSERT_TRUE(child.waitForFinished(3 * kHangBoundMs));
        const QByteArray out = child.readAllStandardOutput();
        const QByteArray err = child.readAllStandardError();
        if (c.clean) {
            EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << err.constData();
            EXPECT_EQ(child.exitCode(), 0) << out.constData() << err.constData();
            EXPECT_EQ(out, QByteArray("running 0\nlights off 1\n")) << err.constData();
            EXPECT_FALSE(err.contains("QThread: Destroyed")) << err.constData();
        } else {
            EXPECT_EQ(out, QByteArray("running 1\nlights off 0\n")) << err.constData();
            EXPECT_TRUE(err.contains("QThread: Destroyed while thread is still running")) << err.constData();
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        }
    }
}
