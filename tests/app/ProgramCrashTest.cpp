// The program on the simulated machine when a thread faults: the report in the
// data folder, the scanner and card switched off, the box, and the end by the
// same signal; a second fault while the first box waits; clean runs leave no
// report.

#include "ProgramRun.h"

#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The thread of the program whose name starts with prefix; 0 when none.
pid_t threadNamed(qint64 pid, const QString &prefix)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed().startsWith(prefix))
            return pid_t(tid.toInt());
    }
    return 0;
}

// True when the thread sleeps in a futex wait: the poll loop between two polls,
// not in the middle of a card exchange.
bool waitsOnFutex(qint64 pid, pid_t tid)
{
    QFile f(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid));
    return f.open(QIODevice::ReadOnly) && f.readAll().startsWith("202 ");
}

// The processes whose parent is pid (the boxes a faulting program waits on).
QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 candidate = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1).toLongLong() == pid)
            children << candidate;
    }
    return children;
}

bool sendTo(qint64 pid, pid_t tid, int signalNumber)
{
    return syscall(SYS_tgkill, pid_t(pid), tid, signalNumber) == 0;
}

QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// When each request reached the card, on the test's clock.
struct Stamps
{
    QMutex mutex;
    QList<QPair<QByteArray, qint64>> seen;
    QElapsedTimer clock;
    void add(const QByteArray &request)
    {
        QMutexLocker lock(&mutex);
        seen << qMakePair(request, clock.elapsed());
    }
    qint64 lastAt(const QByteArray &request)
    {
        QMutexLocker lock(&mutex);
        for (int i = seen.size() - 1; i >= 0; --i)
            if (seen.at(i).first == request)
                return seen.at(i).second;
        return -1;
    }
};

constexpr const char *pollThread = "CMotionControl";

class Crash
{
public:
    Crash()
    {
        SimulatedMachine::installProfile(program.folder());
        program.machine().startLaser();
        stamps.clock.start();
        for (const QByteArray prefix : {QByteArray("close gmbuf"), QByteArray("&1")})
            program.machine().card->setHandler(prefix, [this](CardSimEngine &, const QByteArray &request,
                                                                    CardSimSession &) {
                stamps.add(request);
                return CardSimReply::text(QByteArray());
            });
    }

    // Starts the program and waits for its window; false when it never came.
    bool start(const QString &extraEnv = QString())
    {
        if (!extraEnv.isEmpty())
            qputenv(extraEnv.section(QLatin1Char('='), 0, 0).toLatin1(), extraEnv.section(QLatin1Char('='), 1).toLatin1());
        process = program.start(-1);
        if (!extraEnv.isEmpty())
            qunsetenv(extraEnv.section(QLatin1Char('='), 0, 0).toLatin1());
        clock.start();
        QString out;
        const bool up = ProgramRun::waitForWindow(*process, out);
        // Start-up settles (login, lamps) before the fault.
        QThread::msleep(300);
        return up;
    }

    int requestCount() { return program.machine().card->requests().size(); }
    QList<QByteArray> requestsFrom(int from) { return program.machine().card->requests().mid(from); }

    ProgramRun program{QStringLiteral("crash")};
    Stamps stamps;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
};

void expectReport(const QString &report, const char *signalName, int signalNumber)
{
    EXPECT_TRUE(report.contains(QStringLiteral("signal: %1 (%2)").arg(QLatin1String(signalName)).arg(signalNumber)))
        << report.left(600).toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("version: 2023/11/15")));
    const int trace = report.indexOf(QStringLiteral("backtrace:\n"));
    const int map = report.indexOf(QStringLiteral("memory map:\n"));
    ASSERT_GT(trace, 0);
    ASSERT_GT(map, trace);
    EXPECT_GE(report.mid(trace, map - trace).count(QLatin1Char('\n')), 4) << report.mid(trace, map - trace).toStdString();
    EXPECT_TRUE(report.mid(map).contains(QStringLiteral("[stack]"))) << report.mid(map, 400).toStdString();
}

void expectSafeOff(const QList<QByteArray> &after)
{
    const QByteArray text = after.join(' ');
    const int closeBuffer = after.indexOf("close gmbuf");
    const int coord = after.indexOf("&1", closeBuffer);
    const int laserOff = after.indexOf("SPWM CLOSE", coord);
    const int save = after.indexOf("save", laserOff);
    EXPECT_GE(closeBuffer, 0) << text.constData();
    EXPECT_GT(coord, closeBuffer) << text.constData();
    EXPECT_GT(laserOff, coord) << text.constData();
    EXPECT_GT(save, laserOff) << text.constData();
}

} // namespace

TEST(ProgramCrash, FaultOnTheGuiThreadReportsSwitchesOffShowsTheBoxAndEndsBySignal)
{
    Crash crash;
    ASSERT_TRUE(crash.start());
    const int from = crash.requestCount();
    const qint64 pid = crash.process->processId();
    ASSERT_TRUE(sendTo(pid, pid_t(pid), SIGSEGV));
    const ProgramRun::Result r = ProgramRun::finish(*crash.process, crash.clock);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, QProcess::CrashExit);
    EXPECT_EQ(r.exitCode, SIGSEGV) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("BOX: APP EXCEPTION"))) << r.err.toStdString();

    const QString report = readText(crash.program.path(QStringLiteral("data/firstlog.dmp")));
    expectReport(report, "SIGSEGV", SIGSEGV);
    EXPECT_TRUE(report.contains(QStringLiteral("thread id: %1\n").arg(pid)));
    EXPECT_FALSE(QFile::exists(crash.program.path(QStringLiteral("data/log.dmp"))));

    expectSafeOff(crash.requestsFrom(from));
    EXPECT_GE(crash.stamps.lastAt("&1") - crash.stamps.lastAt("close gmbuf"), 50);
    EXPECT_TRUE(VarnokTest::waitUntil([&] { return crash.program.machine().card->connectionCount() == 0; }));
}

TEST(ProgramCrash, EachFatalSignalOnTheCardPollThread)
{
    const struct
    {
        int number;
        const char *name;
    } cases[] = {{SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"}, {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Crash crash;
        ASSERT_TRUE(crash.start());
        const qint64 pid = crash.process->processId();
        const pid_t poll = threadNamed(pid, QLatin1String(pollThread));
        ASSERT_NE(poll, 0);
        const int from = crash.requestCount();
        // A fault in the middle of an exchange holds the card's lock, and the
        // safe-off then gives up on the card by design; hit the loop between polls.
        ASSERT_TRUE(VarnokTest::waitUntil([&] { return waitsOnFutex(pid, poll); }));
        ASSERT_TRUE(sendTo(pid, poll, c.number));
        const ProgramRun::Result r = ProgramRun::finish(*crash.process, crash.clock);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.status, QProcess::CrashExit);
        EXPECT_EQ(r.exitCode, c.number) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("BOX: APP EXCEPTION")));
        const QString report = readText(crash.program.path(QStringLiteral("data/firstlog.dmp")));
        expectReport(report, c.name, c.number);
        EXPECT_TRUE(report.contains(QStringLiteral("thread name: %1").arg(QLatin1String(pollThread))))
            << report.left(400).toStdString();
        expectSafeOff(crash.requestsFrom(from));
    }
}

TEST(ProgramCrash, ASecondFaultWhileTheBoxWaitsWritesLogAndKeepsTheFirstReport)
{
    Crash crash;
    // The operator leaves the box open far longer than the test takes; the
    // boxes are closed below once the second fault has been handled.
    ASSERT_TRUE(crash.start(QStringLiteral("VARNOK_TEST_BOX_HOLD_MS=120000")));
    const qint64 pid = crash.process->processId();
    const pid_t poll = threadNamed(pid, QLatin1String(pollThread));
    ASSERT_NE(poll, 0);
    ASSERT_TRUE(sendTo(pid, pid_t(pid), SIGSEGV));
    QString err;
    // Each box is a start of the program: on a loaded machine that takes a while.
    const auto boxesShown = [&](int count) {
        QElapsedTimer clock;
        clock.start();
        while (err.count(QStringLiteral("BOX: APP EXCEPTION")) < count) {
            if (clock.elapsed() > ProgramRun::kStartBoundMs || crash.process->state() == QProcess::NotRunning)
                return false;
            crash.process->waitForReadyRead(50);
            err += QString::fromLocal8Bit(crash.process->readAllStandardError());
        }
        return true;
    };
    ASSERT_TRUE(boxesShown(1)) << err.toStdString();
    const QString firstPath = crash.program.path(QStringLiteral("data/firstlog.dmp"));
    QFile first(firstPath);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray firstBytes = first.readAll();
    first.close();

    ASSERT_TRUE(sendTo(pid, poll, SIGSEGV));
    // The second box comes after the second report and the second switch-off.
    ASSERT_TRUE(boxesShown(2)) << err.toStdString();
    const QList<qint64> boxes = childrenOf(pid);
    EXPECT_EQ(boxes.size(), 2);
    for (qint64 box : boxes)
        ::kill(pid_t(box), SIGKILL);
    const ProgramRun::Result r = ProgramRun::finish(*crash.process, crash.clock);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, SIGSEGV);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), firstBytes);
    const QString second = readText(crash.program.path(QStringLiteral("data/log.dmp")));
    expectReport(second, "SIGSEGV", SIGSEGV);
    EXPECT_TRUE(second.contains(QStringLiteral("thread id: %1\n").arg(poll)));
}

TEST(ProgramCrash, ANewProcessReplacesTheEarlierReportAndCleanRunsLeaveNone)
{
    ProgramRun program(QStringLiteral("clean"));
    const ProgramRun::Result r = program.run(200);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("data/firstlog.dmp"))));
    EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("data/log.dmp"))));

    // An earlier run's report, longer than any new one: the new file must not keep its tail.
    QFile old(program.path(QStringLiteral("data/firstlog.dmp")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(4 << 20, 'x'));
    old.close();
    auto process = program.start(-1);
    QElapsedTimer clock;
    clock.start();
    QString out;
    ASSERT_TRUE(ProgramRun::waitForWindow(*process, out));
    ASSERT_TRUE(sendTo(process->processId(), pid_t(process->processId()), SIGSEGV));
    const ProgramRun::Result crashed = ProgramRun::finish(*process, clock);
    EXPECT_EQ(crashed.exitCode, SIGSEGV);
    const QString report = readText(program.path(QStringLiteral("data/firstlog.dmp")));
    expectReport(report, "SIGSEGV", SIGSEGV);
    EXPECT_FALSE(report.contains(QLatin1Char('x') + QStringLiteral("xxxxxxxx")));
    EXPECT_FALSE(QFile::exists(program.path(QStringLiteral("data/log.dmp"))));
}
