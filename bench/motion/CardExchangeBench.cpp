// One command round trip through the card object against the in-process card
// simulator, beside the card client's own mcc_get_response ping-pong of the
// same bytes on the same connection. Then four threads shaped like the status
// poll, the input watcher, the limit watcher and a job share the card object;
// each reports its p99 round trip beside the single-thread figure.

#include "common/KWait.h"
#include "motion/MCC_TEST_BASIC.h"
#include "motion/MccBinding.h"
#include "motion/MotionSeams.h"
#include "motion/TTestMccPara.h"
#include "tools/cardsim/CardSimEngine.h"
#include "tools/cardsim/CardSimRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Times command round trips over one connection, which a single fixture built by the first call of
// bench() holds open between the simulator and the card object. main builds it before any timing
// and gives up if its ok flag is false. After the registered benchmarks, 5000 exchanges on the
// main thread give a median, and contention sets the percentiles of its four threads against it.
// Those threads share the card object and a stop flag but write to separate result lists.
struct Bench
{
    CardSimRunner sim;
    MCC_TEST_BASIC card;
    bool ok = false;

    Bench()
    {
        KWait::setTimeScale(0.0);
        qputenv("VARNOK_PELCARD_LIBRARY", PELCARD_LIBRARY_PATH);
        const quint16 port = sim.listen(0);
        TMCCPara::setCardLinkSettings(QStringLiteral("127.0.0.1"), port);
        TTestMccPara p;
        for (double &scale : p.fAxisScale)
            scale = 1000.0;
        p.readCardLink();
        // Port 0 counts as a failed listen. The && chain also fixes the order: SetPara, Config and
        // Open run in turn, each after the one before has succeeded.
        ok = port != 0 && card.SetPara(p) && card.Config() && card.Open();
    }
};

Bench &bench()
{
    static Bench *b = new Bench; // the simulator outlives the benchmarks
    return *b;
}

const QString command = QStringLiteral("#1P");

void BM_cardGetResponse(benchmark::State &state)
{
    char reply[256];
    for (auto _ : state) {
        if (!bench().card.GetResponse(reply, sizeof reply, command))
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(reply);
    }
}

void BM_rawGetResponse(benchmark::State &state)
{
    char reply[256];
    for (auto _ : state) {
        // Here 0 is success, while the card object's GetResponse returns true for it. Nothing in
        // this function calls bench(), so it depends on main having opened the card.
        if (MccBinding::mcc_get_response(1, "#1P", reply, sizeof reply) != 0)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(reply);
    }
}

// Takes the value at index p * n of the sorted times, without interpolation, and turns ns into us:
// 5000 times with p = 0.5 give index 2500. The index is capped at n - 1 for p = 1. v is a copy, so
// sorting leaves the caller's list alone.
double percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return double(v[std::min(v.size() - 1, size_t(p * double(v.size())))]) / 1000.0;
}

// Round-trip times (ns) of one thread: a burst of exchanges, then a pause.
std::vector<qint64> worker(const std::atomic<bool> &stop, const QStringList &burst, int pauseMs)
{
    std::vector<qint64> times;
    char reply[256];
    QElapsedTimer t;
    // stop is looked at between bursts, so a burst that has begun is finished and join may wait
    // for it and one pause.
    while (!stop) {
        for (const QString &c : burst) {
            t.start();
            bench().card.GetResponse(reply, sizeof reply, c);
            times.push_back(t.nsecsElapsed());
        }
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    }
    return times;
}

void contention(double singleP50Us)
{
    QStringList poll{QStringLiteral("M39"), QStringLiteral("M69"), QStringLiteral("#1P"), QStringLiteral("#2P"),
                     QStringLiteral("#3P"), QStringLiteral("#4P")};
    for (int m = 1; m <= 8; ++m)
        poll << QStringLiteral("#%1MS").arg(m);
    QStringList limits;
    for (int m = 1; m <= 8; ++m)
        limits << QStringLiteral("#%1MS").arg(m);
    const QStringList inputs{QStringLiteral("M69")};
    const QStringList job{QStringLiteral("PR"), QStringLiteral("I124=100"), QStringLiteral("#1P")};
    struct Shape
    {
        const char *name;
        QStringList burst;
        int pauseMs;
    } shapes[] = {{"status poll (14 per 50 ms)", poll, 50},
                  {"input watcher (20 ms)", inputs, 20},
                  {"limit watcher (8 per 50 ms)", limits, 50},
                  {"job (back to back)", job, 0}};
    std::atomic<bool> stop{false};
    // Sized before the threads start: each thread fills its own element, so no lock is needed, and
    // the lists are read after the joins.
    std::vector<std::vector<qint64>> results(4);
    std::vector<std::thread> threads;
    // i is captured by value because the loop moves on while the thread runs; the references stay
    // valid until the joins below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = worker(stop, shapes[i].burst, shapes[i].pauseMs); });
    QThread::sleep(3);
    stop = true;
    for (std::thread &t : threads)
        t.join();
    std::printf("\nfour threads on one card object, 3 s (single-thread median %.1f us):\n", singleP50Us);
    for (int i = 0; i < 4; ++i)
        std::printf("  %-30s %7zu exchanges  p50 %7.1f us  p99 %7.1f us  (%.1fx)\n", shapes[i].name,
                    results[i].size(), percentile(results[i], 0.5), percentile(results[i], 0.99),
                    percentile(results[i], 0.99) / singleP50Us);
}

double singleThreadMedian()
{
    std::vector<qint64> times;
    char reply[256];
    QElapsedTimer t;
    for (int i = 0; i < 5000; ++i) {
        t.start();
        bench().card.GetResponse(reply, sizeof reply, command);
        times.push_back(t.nsecsElapsed());
    }
    return percentile(times, 0.5);
}

} // namespace

BENCHMARK(BM_cardGetResponse)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(BM_rawGetResponse)->Unit(benchmark::kMicrosecond)->MinTime(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    MotionSeams::connect(); // the seams below motion, as the program connects them
    if (!bench().ok) {
        std::fprintf(stderr, "the card simulator did not open\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmark filter was given. The argument is evaluated first, so the median is
    // taken before the four threads start.
    contention(singleThreadMedian());
    return 0;
}
