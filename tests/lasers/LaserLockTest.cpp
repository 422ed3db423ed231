#include "TestLaser.h"
#include "VarnokTest.h"

#include "common/NamedLock.h"
#include "lasers/LASERUV_OPTOWAVE_UV12.h"
#include "lasers/LaserReply.h"
#include "lasers/ModbusConnect.h"
#include "lasers/ModbusRegisterLink.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimRunner.h"
#include "tools/lasersim/LaserSimScriptedResponder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int waitMs = 40;

// One laser per simulator thread, so that the lasers could answer at the
// same time if the drivers let them.
struct Lasers
{
    std::vector<std::unique_ptr<LaserSimRunner>> runners;

    explicit Lasers(int count)
    {
        for (int com = 1; com <= count; ++com) {
            runners.push_back(std::make_unique<LaserSimRunner>());
            auto responder = std::make_unique<LaserSimScriptedResponder>();
            responder->setFallback("OK\r\n", 5);
            EXPECT_TRUE(runners.back()->addLaser(com, std::move(responder)));
        }
    }
    LaserSimRunner &at(int com) { return *runners.at(size_t(com - 1)); }
};

struct Window
{
    qint64 from;
    qint64 to;
};

// The lasers' windows, from a request's arrival to its last reply byte, of
// the exchanges whose driver got the reply. A reply that reached its driver
// was written before the driver's wait ended, so these windows lie inside
// the drivers' lock windows; a reply a busy machine delayed past the wait
// would stretch its window beyond the lock and tells nothing about it.
std::vector<Window> windows(Lasers &lasers, int count, const QSet<QByteArray> &answered)
{
    std::vector<Window> out;
    for (int com = 1; com <= count; ++com)
        for (const LaserSimExchange &e : lasers.at(com)->exchanges(com))
            if (e.done && answered.contains(e.request))
                out.push_back({e.requestNs, e.replyNs});
    std::sort(out.begin(), out.end(), [](const Window &a, const Window &b) { return a.from < b.from; });
    return out;
}

int overlaps(const std::vector<Window> &w)
{
    int n = 0;
    for (size_t i = 1; i < w.size(); ++i)
        if (w[i].from <= w[i - 1].to)
            ++n;
    return n;
}

struct Answered
{
    std::mutex mutex;
    QSet<QByteArray> requests;
    void add(const QByteArray &r)
    {
        std::lock_guard<std::mutex> guard(mutex);
        requests.insert(r);
    }
    QSet<QByteArray> snapshot()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return requests;
    }
};

// Exchanges of a model on COM<com>, each waiting `wait` ms, while more(i)
// holds, on a thread of its own (no event loop there: the transport sleeps
// through its waits).
std::thread driverThread(const std::string &model, int com, const std::function<bool(int)> &more, quint8 wait,
                         std::atomic<bool> &go, Answered &answered)
{
    return std::thread([=, &go, &answered] {
        TestLaser laser(model);
        if (!laser.configure(TestLaserPara(), com, QStringLiteral("9600,N,8,1")) || !laser.openPort()
            || !laser.connect())
            return;
        while (!go)
            std::this_thread::yield();
        for (int i = 0; more(i); ++i) {
            const QByteArray request = "Q" + QByteArray::number(com) + "-" + QByteArray::number(i) + "\r\n";
            if (laser.exchange(request, wait) > 0)
                answered.add(request);
        }
        laser.closePort();
    });
}

} // namespace

TEST(LaserExchangeLock, OneModelNeverOverlapsAcrossThreadsAndProcesses)
{
    const int count = 10;
    Lasers lasers(3);

    // The second process runs the same model on COM3.
    QProcess child;
    child.start(QStringLiteral(LASER_LOCK_CHILD_PATH), {QStringLiteral("LASER_LOCKTEST"), QStringLiteral("3"),
                                                         QString::number(count), QString::number(waitMs)});
    ASSERT_TRUE(child.waitForStarted(5000));
    ASSERT_TRUE(child.waitForReadyRead(5000));
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("ready"));

    std::atomic<bool> go{false};
    Answered answered;
    const auto upToCount = [count](int i) { return i < count; };
    std::thread first = driverThread("LASER_LOCKTEST", 1, upToCount, waitMs, go, answered);
    std::thread second = driverThread("LASER_LOCKTEST", 2, upToCount, waitMs, go, answered);
    child.write("go\n");
    go = true;
    first.join();
    second.join();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n'))
        if (line.startsWith("answered "))
            answered.add(line.mid(9) + "\r\n");

    for (int com = 1; com <= 3; ++com)
        ASSERT_TRUE(lasers.at(com)->waitForExchanges(com, count, 2000)) << "COM" << com;
    const std::vector<Window> w = windows(lasers, 3, answered.requests);
    EXPECT_GE(w.size(), size_t(count)) << "most exchanges were answered in time";
    EXPECT_EQ(overlaps(w), 0);
}

TEST(LaserExchangeLock, ModelsOfDifferentNamesDoNotWaitForEachOther)
{
    // The check above sees an overlap when there is one: two models, two
    // locks. Laser 1 answers late in LASER_ONE's long wait, so its windows
    // cover most of the time, and LASER_TWO starts inside the first one.
    // Both run until an overlap shows: a busy machine can delay it, only a
    // lock the two models shared can prevent it.
    Lasers lasers(2);
    lasers.at(1)->setReplyDelay(1, 150);
    std::atomic<bool> firstGo{true};
    std::atomic<bool> secondGo{false};
    std::atomic<bool> stop{false};
    Answered answered;
    const auto untilStopped = [&stop](int) { return !stop; };
    std::thread first = driverThread("LASER_ONE", 1, untilStopped, 200, firstGo, answered);
    std::thread second = driverThread("LASER_TWO", 2, untilStopped, waitMs, secondGo, answered);
    const bool firstTaken = VarnokTest::waitUntil([&] { return !lasers.at(1)->exchanges(1).isEmpty(); });
    secondGo = true;
    const bool overlapped =
        VarnokTest::waitUntil([&] { return overlaps(windows(lasers, 2, answered.snapshot())) > 0; });
    stop = true;
    first.join();
    second.join();
    EXPECT_TRUE(firstTaken) << "laser 1 never got LASER_ONE's request";
    EXPECT_TRUE(overlapped) << "no exchange of LASER_TWO fell inside one of LASER_ONE";
}

// A lock held elsewhere fails the call after a bounded wait, and nothing goes
// out: another process of the user keeping the model's lock file, another
// thread keeping the named lock, another exchange keeping the Modbus line.
TEST(LaserExchangeLock, AHeldLockFailsTheCallInsteadOfFreezingIt)
{
    LaserSimRunner sim;
    auto responder = std::make_unique<LaserSimScriptedResponder>();
    responder->setFallback("OK\r\n");
    ASSERT_TRUE(sim.addLaser(3, std::move(responder)));
    LASERUV_OPTOWAVE_UV12 laser;
    TOPTOWAVEUV12Para para;
    para.minFrequency = 1000;
    para.maxFrequency = 200000;
    ASSERT_TRUE(laser.configure(para, 3, QStringLiteral("9600,N,8,1")));
    ASSERT_TRUE(laser.openPort());
    ASSERT_TRUE(laser.connect());
    const auto boundedFailure = [&](const char *who) {
        SCOPED_TRACE(who);
        sim->clearRecords(3);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(laser.setShutter(true));
        EXPECT_GE(clock.elapsed(), LaserReply::LockWaitMs - 50) << "waited for the lock first";
        EXPECT_LT(clock.elapsed(), LaserReply::LockWaitMs + 2000);
        EXPECT_TRUE(sim->received(3).isEmpty()) << "sent without the lock";
    };

    // Another process holds the lock file.
    const QString path = QString::fromStdString(NamedLock::lockFilePath("LASERUV_OPTOWAVE_UV12"));
    QProcess holder;
    holder.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import fcntl, sys, time\n"
                                 "f = open(sys.argv[1], 'a')\n"
                                 "fcntl.flock(f, fcntl.LOCK_EX)\n"
                                 "print('held', flush=True)\n"
                                 "sys.stdin.read()\n"),
                  path});
    ASSERT_TRUE(holder.waitForReadyRead(kHangBoundMs));
    boundedFailure("another process");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(kHangBoundMs));
    EXPECT_TRUE(laser.setShutter(true)) << "free again";

    // Another thread holds the named lock.
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread other([&] {
        NamedLock::Guard guard(NamedLock::get("LASERUV_OPTOWAVE_UV12"));
        held = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held)
        std::this_thread::yield();
    boundedFailure("another thread");
    done = true;
    other.join();
}

TEST(LaserExchangeLock, AHeldModbusLineFailsTheRead)
{
    ModbusRegisterLink link(1, 0);
    std::atomic<bool> held{false};
    std::atomic<bool> done{false};
    std::thread other([&] {
        QMutexLocker locker(ModbusConnect::instance()->exchangeMutex());
        held = true;
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held)
        std::this_thread::yield();
    QElapsedTimer clock;
    clock.start();
    quint16 value = 0;
    EXPECT_FALSE(link.readRegister(0x10, &value));
    EXPECT_LT(clock.elapsed(), LaserReply::LockWaitMs + 2000);
    done = true;
    other.join();
}
