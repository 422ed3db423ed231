#pragma once

// A model driver on a simulated laser: lasersim on its own thread serving
// COM<com> with the model's responder, the driver configured, opened and
// connected there, and a scanner that records the card PWM. With the table
// runners the driver tests share.

#include "BadReplyCases.h"
#include "LaserLineProbe.h"
#include "RecordingScanner.h"

#include "common/NamedLock.h"
#include "lasers/UvSerialLaser.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"
#include "tools/lasersim/LaserSimRunner.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

// The drivers wait 20 to 250 ms for a reply and take what came. On a loaded
// machine the simulator (or the kernel's pty hand-over) can miss the
// shortest of these waits now and then, which a test cannot tell from the
// driver's side. So a check runs again when it fails, after a growing pause,
// up to eight times, and only the last attempt's failures count; a fault of
// the driver fails every attempt. The check must bear repeating: it sets up
// what it needs itself.
inline void checkUnderLoad(const std::function<void()> &check, int attempts = 8)
{
    for (int i = 1; i < attempts; ++i) {
        ::testing::TestPartResultArray results;
        {
            ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
            check();
        }
        bool failed = false;
        for (int r = 0; r < results.size(); ++r)
            failed = failed || results.GetTestPartResult(r).failed();
        if (!failed)
            return;
        std::printf("attempt %d failed, trying again: %s\n", i, results.GetTestPartResult(0).summary());
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * i));
    }
    check();
}

class LaserRig
{
public:
    LaserRig(std::unique_ptr<UvSerialLaser> driver, const TLaserUVPara &record,
             std::unique_ptr<LaserSimResponder> responder, const char *settings = "9600,N,8,1", int com = 3)
        : laser(std::move(driver)), com(com), line(sim, com, laser->transport())
    {
        ready = sim.addLaser(com, std::move(responder));
        laser->scanner = &scanner;
        ready = ready && laser->configure(record, com, QString::fromLatin1(settings)) && laser->openPort()
                && laser->connect();
    }

    // What the driver wrote during fn, nothing included, also when fn
    // leaves the port closed (it is opened for the probe's marker lines).
    QByteArray sentDuring(const std::function<void()> &fn)
    {
        drained(); // what earlier calls wrote has arrived and is off the record
        sim->clearRecords(com);
        fn();
        return drained();
    }

    // Changes the simulated laser's state on the engine's thread.
    template <class Responder>
    void withLaser(const std::function<void(Responder &)> &fn)
    {
        sim->withResponder(com, [&](LaserSimResponder &r) { fn(static_cast<Responder &>(r)); });
    }

    // Bends the answers to requests that begin with match (all: empty).
    void addFault(LaserSimFault::Kind kind, const QByteArray &match = QByteArray(),
                  const QByteArray &bytes = QByteArray())
    {
        LaserSimFault f;
        f.kind = kind;
        f.match = match;
        f.bytes = bytes;
        f.times = -1;
        sim->addFault(com, f);
    }

private:
    QByteArray drained()
    {
        HIRS232 &port = laser->transport();
        const bool wasOpen = port.isOpen();
        if (!wasOpen && !port.reopen()) {
            ADD_FAILURE() << "cannot reopen the port for the marker";
            return sim->received(com);
        }
        const QByteArray sent = line.drained();
        if (!wasOpen)
            port.close();
        return sent;
    }

public:
    LaserSimRunner sim;
    RecordingScanner scanner;
    std::unique_ptr<UvSerialLaser> laser;
    int com;
    LaserLineProbe line;
    bool ready = false;
};

// A call on the driver, its result (bool results as 0 or 1) and the bytes
// it must put on the line.
struct SettingRow
{
    const char *name;
    std::function<double(UvSerialLaser &)> call;
    double result;
    QByteArray sent;
};

inline void runSettingRows(LaserRig &rig, const QList<SettingRow> &rows)
{
    for (const SettingRow &row : rows) {
        checkUnderLoad([&] {
            double result = 0;
            const QByteArray sent = rig.sentDuring([&] { result = row.call(*rig.laser); });
            EXPECT_DOUBLE_EQ(result, row.result) << rig.laser->modelName() << " " << row.name;
            EXPECT_EQ(sent, row.sent) << rig.laser->modelName() << " " << row.name;
        });
    }
}

// Fields a status read must leave alone hold this.
constexpr int marker = 77;

inline TLaserStatus markedStatus()
{
    TLaserStatus s;
    s.dio = s.qsw = s.sht = s.ext = s.prf = s.pwf = s.efreq = s.eprf = marker;
    s.is = s.ia = marker;
    return s;
}

// A status read in one trigger mode: what it sends and the fields it
// writes (set on a marked status); it succeeds.
struct StatusRow
{
    const char *name;
    bool external;
    int mask;
    QByteArray sent;
    std::function<void(TLaserStatus &)> expect;
};

inline void runStatus(LaserRig &rig, const QList<StatusRow> &rows)
{
    for (const StatusRow &row : rows) {
        rig.sentDuring([&] { rig.laser->setTriggerMode(row.external); });
        checkUnderLoad([&] {
            TLaserStatus got = markedStatus();
            bool result = false;
            const QByteArray sent = rig.sentDuring([&] { result = rig.laser->readStatus(got, row.mask); });
            TLaserStatus want = markedStatus();
            row.expect(want);
            EXPECT_TRUE(result) << row.name;
            EXPECT_EQ(sent, row.sent) << row.name;
            EXPECT_FALSE(got.error) << row.name;
            EXPECT_EQ(got.dio, want.dio) << row.name;
            EXPECT_EQ(got.qsw, want.qsw) << row.name;
            EXPECT_EQ(got.sht, want.sht) << row.name;
            EXPECT_EQ(got.ext, want.ext) << row.name;
            EXPECT_EQ(got.prf, want.prf) << row.name;
            EXPECT_EQ(got.pwf, want.pwf) << row.name;
            EXPECT_EQ(got.efreq, want.efreq) << row.name;
            EXPECT_DOUBLE_EQ(got.is, want.is) << row.name;
            EXPECT_DOUBLE_EQ(got.ia, want.ia) << row.name;
        });
    }
}

// Runs fn while another thread holds the named lock for holdMs; answers
// whether fn's first request reached the laser only after the lock was
// released.
inline bool waitedForLock(LaserRig &rig, const char *lockName, int holdMs, const std::function<void()> &fn)
{
    NamedLock *lock = NamedLock::get(lockName);
    std::atomic<bool> held{false};
    std::atomic<qint64> releasedNs{0};
    std::thread holder([&] {
        lock->acquire();
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        releasedNs = LaserSimEngine::nowNs();
        lock->release();
    });
    while (!held)
        std::this_thread::yield();
    rig.sim->clearRecords(rig.com);
    fn();
    holder.join();
    if (!rig.sim->waitForExchanges(rig.com, 1, 2000)) {
        ADD_FAILURE() << "no request reached the laser";
        return false;
    }
    return rig.sim->exchanges(rig.com).first().requestNs >= releasedNs;
}

// The bad-reply table on one frequency query of a model, read through its
// status read: each call returns within its wait, fails with the field
// untouched (a broken reply is no reply), and the next request gets its own
// answer.
struct BadReplyCheck
{
    QByteArray match;    // the query the faults bend
    int waitMs;          // the driver's wait for it
    int goodPrf;         // the frequency its intact answer carries
    QString silenceText; // errorText when nothing arrived
};

inline void runBadReplies(LaserRig &rig, const BadReplyCheck &check)
{
    for (const BadReplyCase &c : badReplyCases(check.waitMs)) {
        SCOPED_TRACE(c.name);
        checkUnderLoad([&] {
            rig.sim->clearFaults(rig.com);
            rig.sim->clearRecords(rig.com);
            LaserSimFault fault = c.fault;
            fault.match = check.match;
            rig.sim->addFault(rig.com, fault);

            TLaserStatus s;
            s.prf = marker;
            QElapsedTimer clock;
            clock.start();
            const bool result = rig.laser->readStatus(s, TLaserStatus::Frequency);
            const qint64 tookMs = clock.elapsed();
            ASSERT_TRUE(rig.line.waitForAnswers(1)) << "the answer never went out in full";

            EXPECT_LT(tookMs, check.waitMs + kBadReplyOverstayMs) << "returns within its wait";
            EXPECT_LT(s.errorText.size(), 256) << "a reply keeps at most 255 bytes";
            EXPECT_FALSE(result) << "a broken reply is no reply";
            EXPECT_TRUE(s.error);
            EXPECT_EQ(s.prf, marker) << "a value from a broken reply";
            if (!c.anyByte)
                EXPECT_EQ(s.errorText, check.silenceText);

            rig.sim->clearFaults(rig.com);
            TLaserStatus next;
            EXPECT_TRUE(rig.laser->readStatus(next, TLaserStatus::Frequency));
            EXPECT_EQ(next.prf, check.goodPrf) << "the next query gets its own answer";
        });
    }
}
