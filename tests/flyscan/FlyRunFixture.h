#pragma once

// A whole flying run: the implementation object over the tests' card object
// and a card simulator with physical timing on a short time scale, a worker
// record for stops, the job's parameters in the record as a caller fills it,
// and helpers that read back what the card received and ran.

#include "FlyEmissionFixture.h"
#include "VarnokTest.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/CFlyThread.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QVector>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The library's scanner that also keeps every line the run loops hand it.
class RecordingScanner : public NS_ORV_OFS2::MCC_ORV_SCANSDG
{
public:
    bool SendLine(const char *line) override
    {
        lines.emplace_back(line);
        return MCC_ORV_SCANSDG::SendLine(line);
    }
    std::vector<std::string> lines;
};

// Distance from p to the polyline (to its point when it has one).
inline double distanceToPolyline(QPointF p, const QVector<QPointF> &line)
{
    double best = std::hypot(p.x() - line.value(0).x(), p.y() - line.value(0).y());
    for (int i = 0; i + 1 < line.size(); ++i) {
        const QPointF a = line[i];
        const QPointF ab = line[i + 1] - a;
        const double len2 = QPointF::dotProduct(ab, ab);
        const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + ab * t;
        best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
    return best;
}

// Index of the point of `points` nearest to p (0 for none).
inline size_t nearestPoint(const std::vector<QPointF> &points, QPointF p)
{
    size_t best = 0;
    for (size_t i = 1; i < points.size(); ++i)
        if (std::hypot(points[i].x() - p.x(), points[i].y() - p.y()) <
            std::hypot(points[best].x() - p.x(), points[best].y() - p.y()))
            best = i;
    return best;
}

// The traced polyline is the mark within tolerance: the same ends, every
// traced point on the mark and every vertex of the mark on the trace.
inline void expectTraceIsMark(const QVector<QPointF> &trace, const QVector<QPointF> &mark, double tolerance,
                              const std::string &what)
{
    ASSERT_FALSE(trace.isEmpty()) << what;
    ASSERT_FALSE(mark.isEmpty()) << what;
    EXPECT_LE(distanceToPolyline(trace.first(), {mark.first()}), tolerance) << what;
    EXPECT_LE(distanceToPolyline(trace.last(), {mark.last()}), tolerance) << what;
    for (const QPointF &p : trace)
        EXPECT_LE(distanceToPolyline(p, mark), tolerance) << what << " trace point " << p.x() << "," << p.y();
    for (const QPointF &v : mark)
        EXPECT_LE(distanceToPolyline(v, trace), tolerance) << what << " vertex " << v.x() << "," << v.y();
}

class FlyRunTest : public FlyEmissionTest
{
protected:
    void SetUp() override
    {
        FlyEmissionTest::SetUp();
        sim->setPhysicalTiming(true);
        // The card runs while the lines still arrive: a checked build, many
        // times slower, gets a card that runs slower as well.
#if defined(__SANITIZE_ADDRESS__)
        sim->setTimeScale(0.2);
#else
        sim->setTimeScale(0.02);
#endif
        para.pThread = &thread;
        NS_ORV_OFS2::TFlyScanPara &scan = para.FlyScanPara;
        scan.fFlyJumpDesVel = 200;
        scan.fFlyProcDesVel = 50;
        scan.fFlyMaxInterpAcc = 5000;
        scan.nGalvoFollowTimeUs = 100;
        para.LayersPara.Layers[0] = layer;
    }

    void TearDown() override
    {
        joinStopper();
        FlyEmissionTest::TearDown();
    }

    // The card answers requests starting with `match` with `reply`, `times`
    // times (-1: for good).
    void answer(const QByteArray &match, const QByteArray &reply, int times = -1)
    {
        sim->addFault(CardSimFault::answer(match, reply, times));
    }

    // Layer 0 of the record the run reads.
    NS_ORV_OFS2::TLayerPara &layer0() { return para.LayersPara.Layers[0]; }

    // A servo period of 100 us and the work zero at (x, y), as the card object
    // reads them when it opens.
    void setServoAndZero(double x, double y)
    {
        sim->setIVariable(10, 100);
        sim->setPVariable(110, x);
        sim->setPVariable(210, y);
        card->Open();
    }

    // A board job of the work mode: the marking layer run once, the work zero
    // at (zeroX, zeroY), processing at 200 mm/s and jumps at 300 mm/s, a
    // flying area of `scanner` over galvo fields of `block` mm (the card's
    // half field), fills 0.1 mm apart.
    void setBoardRun(int mode, double scanner, double block, double zeroX, double zeroY)
    {
        sim->setFpgaFeatures(1.0, 0x60);
        setServoAndZero(zeroX, zeroY);
        markingLayer().nRepeatCnt = 1;
        NS_ORV_OFS2::TFlyScanPara &s = para.FlyScanPara;
        s.nWorkMode = mode;
        s.fFlyProcDesVel = 200;
        s.fFlyJumpDesVel = 300;
        s.fFlyMaxInterpAcc = 5000;
        s.nGalvoFollowTimeUs = 100;
        s.fScannerSizeX = s.fScannerSizeY = scanner;
        s.fBlockSizeX = s.fBlockSizeY = block;
        s.fFillDist = 0.1;
        s.fCompensate = 0;
        s.bKeepOrder = 0;
        s.nPathType = 2;
        s.fXYRatio = 1;
        sim->setGalvoHalfField(block / 2);
    }

    // Layer 0 of a marking job whose laser switches at the start of a
    // sample, so marks begin and end on it.
    NS_ORV_OFS2::TLayerPara &markingLayer()
    {
        NS_ORV_OFS2::TLayerPara &l = layer0();
        l.fJumpSpeed = 2000;
        l.fMarkSpeed = 500;
        l.nJumpDelay = 100;
        l.nMarkDelay = 40;
        l.nLaserOnDelay = 0;
        l.nLaserOffDelay = 0;
        l.nFreq = 20000;
        l.fPower = 30;
        return l;
    }

    // Puts a recording scanner in the library's place.
    RecordingScanner *recordScanner()
    {
        auto *scanner = new RecordingScanner;
        fly.pScanner.reset(scanner);
        fly.ConfigScanner();
        return scanner;
    }

    // Hands the record to the implementation, as the facade's SetInitPara.
    void init() { fly.SetInitPara(para); }

    int prepare()
    {
        init();
        return fly.Prepare(errors);
    }

    int run() { return fly.Fly(errors); }

    // Runs the job through Fly; a run still going after kHangBoundMs is
    // stopped by force and fails the test.
    int flyGuarded()
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::atomic<bool> stopped{false};
        std::thread guard([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!ended.wait_for(lock, std::chrono::milliseconds(kHangBoundMs), [&] { return done; })) {
                stopped = true;
                fly.Stop(NS_ORV_OFS2::STOP_FORCE);
            }
        });
        const int result = fly.Fly(errors);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_one();
        guard.join();
        EXPECT_FALSE(stopped) << "the run did not end";
        return result;
    }

    std::string errorText()
    {
        std::string text;
        errors.GetErrString(text);
        return text;
    }

    // Stops the run the way the caller's other thread does, once `when`
    // holds (checked every millisecond).
    void stopWhen(std::function<bool()> when, NS_ORV_OFS2::EStopWay way = NS_ORV_OFS2::STOP_FORCE)
    {
        joinStopper();
        stopperDone = false;
        stopper = std::thread([this, when, way] {
            const auto start = std::chrono::steady_clock::now();
            while (!stopperDone && !when()) {
                if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kHangBoundMs))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!stopperDone)
                fly.Stop(way);
        });
    }
    void joinStopper()
    {
        stopperDone = true;
        if (stopper.joinable())
            stopper.join();
    }

    // Whether the card was asked `text` (exactly).
    bool asked(const QByteArray &text) const { return sim->requests().contains(text); }

    // The requests from the first `from` on (all without it).
    QList<QByteArray> requestsFrom(const QByteArray &from = QByteArray()) const
    {
        const QList<QByteArray> all = sim->requests();
        const int at = from.isEmpty() ? 0 : all.indexOf(from);
        return at < 0 ? QList<QByteArray>() : all.mid(at);
    }

    // The requests without status polls and packets.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : sim->requests())
            if (r != "PR" && !r.startsWith('$'))
                out << r;
        return out;
    }

    // The lines a side ran (0 the motor program, 1 the galvo, -1 the gate).
    QList<CardSimExecution> ran(int side) const
    {
        QList<CardSimExecution> out;
        for (const CardSimExecution &e : sim->executionLog())
            if (e.buffer == side)
                out << e;
        return out;
    }

    CFlyThread thread;
    NS_ORV_OFS2::CErrInfoStack errors;
    std::thread stopper;
    std::atomic<bool> stopperDone{true};
};
