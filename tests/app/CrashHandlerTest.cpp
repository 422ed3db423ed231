// The crash handler in a small program of its own: an exception nothing
// catches, a card lock held by another thread, a fault inside the allocator,
// a report that cannot be created, and a fault before any service exists.

#include "VarnokTest.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs a separate program for each kind of crash, because the fault ends the process it happens
// in. runChild starts it in a folder of its own, waits for the word "fault" on its output and then
// for its end, and returns how it ended with its error output. The tests check that ending through
// expectEndBy, then look at the report left in the folder and, where a card simulator runs, at the
// requests it received. The simulator must be listening before the child starts, as the child gets
// its port as an argument.
struct ChildRun
{
    // Stays false when the child had to be killed, in which case the other fields say nothing
    // about the handler.
    bool finished = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = 0;
    QString err;
    qint64 afterFaultMs = -1; // from the "fault" line to the end
};

ChildRun runChild(const QStringList &arguments, const QString &folder)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VARNOK_TEST_BOX_ANSWERS"), QStringLiteral("1"));
    env.insert(QStringLiteral("VARNOK_PELCARD_LIBRARY"), QStringLiteral(PELCARD_LIBRARY_PATH));
    // Longer than the 8000 ms reply delay of the held-lock test, so a receive timeout cannot
    // release that lock early.
    env.insert(QStringLiteral("VARNOK_MCC_RECV_TIMEOUT_MS"), QStringLiteral("20000"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(folder);
    child.start(QStringLiteral(CRASH_CHILD_PATH), arguments);
    ChildRun r;
    QString out;
    QElapsedTimer clock;
    // Output may arrive in pieces, so it is gathered before the search. The wait also stops when
    // the child is gone, rather than running to its limit.
    const bool faulted = VarnokTest::waitUntil([&] {
        child.waitForReadyRead(20);
        out += QString::fromLocal8Bit(child.readAllStandardOutput());
        return out.contains(QStringLiteral("fault")) || child.state() == QProcess::NotRunning;
    });
    // Started only now, so that the child's loading time does not count against the limit of the
    // held-lock test.
    clock.start();
    r.finished = faulted && child.waitForFinished(kHangBoundMs);
    r.afterFaultMs = clock.elapsed();
    if (!r.finished)
        child.kill();
    // After a kill this second wait lets QProcess collect the exit state before it is read.
    child.waitForFinished(5000);
    r.status = child.exitStatus();
    r.exitCode = child.exitCode();
    r.err = QString::fromLocal8Bit(child.readAllStandardError());
    return r;
}

QString folderNamed(const char *name)
{
    const QString folder = VarnokTest::rootDir() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    return folder;
}

QString readText(const QString &path)
{
    // A missing report reads as empty text, so the searches in the tests fail instead of the
    // program.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void expectEndBy(const ChildRun &r, int signalNumber)
{
    // ASSERT leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.status, QProcess::CrashExit) << r.err.toStdString();
    // For a child ended by a signal, QProcess on Unix gives the signal's number as the exit code.
    EXPECT_EQ(r.exitCode, signalNumber) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("BOX: APP EXCEPTION")), 1) << r.err.toStdString();
}

} // namespace

TEST(CrashHandler, AnExceptionOutOfAThreadIsReportedOnceByTypeAndText)
{
    const QString folder = folderNamed("throw");
    const ChildRun r = runChild({QStringLiteral("throw")}, folder);
    // An exception nobody catches ends in std::terminate, which aborts, hence SIGABRT.
    expectEndBy(r, SIGABRT);
    const QString report = readText(folder + QStringLiteral("/firstlog.dmp"));
    EXPECT_TRUE(report.contains(QStringLiteral("signal: SIGABRT (6)"))) << report.left(400).toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("unhandled exception: std::runtime_error: boom")))
        << report.left(400).toStdString();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/log.dmp")));
}

TEST(CrashHandler, ALockHeldByAnotherThreadSkipsTheCardClose)
{
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    ASSERT_NE(port, 0);
    // The simulator holds back its answer to "ver" for 8 seconds, which keeps the child's other
    // thread in its card call. The end must come within 8000 - 2000 = 6000 ms of the fault, too
    // soon for that answer to have freed the lock.
    CardSimFault hold;
    hold.kind = CardSimFault::Delay;
    hold.match = "ver";
    hold.delayMs = 8000;
    sim->addFault(hold);
    const QString folder = folderNamed("held");
    const ChildRun r = runChild({QStringLiteral("held"), QString::number(port)}, folder);
    expectEndBy(r, SIGSEGV);
    // Waiting on the lock would last until the delayed reply.
    EXPECT_LT(r.afterFaultMs, hold.delayMs - 2000) << "the close waited on the held lock";
    EXPECT_TRUE(readText(folder + QStringLiteral("/firstlog.dmp")).contains(QStringLiteral("SIGSEGV")));
    EXPECT_FALSE(sim->requests().contains("save")) << sim->requests().join(' ').constData();
}

TEST(CrashHandler, AFaultInsideTheAllocatorStillSwitchesOffAndEnds)
{
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    ASSERT_NE(port, 0);
    const QString folder = folderNamed("allocating");
    const ChildRun r = runChild({QStringLiteral("allocating"), QString::number(port)}, folder);
    expectEndBy(r, SIGSEGV);
    EXPECT_TRUE(readText(folder + QStringLiteral("/firstlog.dmp")).contains(QStringLiteral("signal: SIGSEGV (11)")));
    // The "save" request shows that the handler still reached the card; the held-lock test checks
    // that it is absent.
    EXPECT_TRUE(sim->requests().contains("save")) << sim->requests().join(' ').constData();
}

TEST(CrashHandler, AReportThatCannotBeCreatedCostsOnlyTheReport)
{
    CardSimRunner sim;
    const quint16 port = sim.listen(0);
    const QString folder = folderNamed("blocked");
    // A folder with the report's name makes creating the file fail. It must still be a folder
    // afterwards, and no log.dmp may appear in its stead.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/firstlog.dmp")));
    const ChildRun r = runChild({QStringLiteral("card"), QString::number(port)}, folder);
    expectEndBy(r, SIGSEGV);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/firstlog.dmp")).isDir());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/log.dmp")));
    EXPECT_TRUE(sim->requests().contains("save")) << sim->requests().join(' ').constData();
}

TEST(CrashHandler, AFaultBeforeAnyServiceExistsIsReported)
{
    const QString folder = folderNamed("bare");
    const ChildRun r = runChild({QStringLiteral("bare")}, folder);
    expectEndBy(r, SIGSEGV);
    const QString report = readText(folder + QStringLiteral("/firstlog.dmp"));
    EXPECT_TRUE(report.contains(QStringLiteral("signal: SIGSEGV (11)"))) << report.left(400).toStdString();
    // The newline belongs to the search: without it any address beginning with 0x0 would match
    // too.
    EXPECT_TRUE(report.contains(QStringLiteral("address: 0x0\n"))) << report.left(400).toStdString();
}
