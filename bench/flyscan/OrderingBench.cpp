// Drill ordering: the Lin-Kernighan tour alone from the nearest-neighbour
// cycle, and OrderDrills end to end, beside the 2-opt + Or-opt reference
// (10 nearest neighbours, don't-look bits) and the known optimum of even
// k x k grids. Lengths are integer Euclidean pair weights (ratio 1).

#include "flyscan/CDrill.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/LinKernighanTour.h"
#include "flyscan/TFlyScanPara.h"

#include "DrillSets.h"
#include "QuietStdout.h"
#include "TwoOptOrOpt.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

constexpr int32_t kExactLimit = 2000;

using benchref::addPointDrills;
using benchref::gridSet;
using benchref::Points;
using benchref::QuietStdout;
using benchref::nearestNeighbourTour;
using benchref::twoOptOrOpt;

// The seed depends on n alone (the product wraps at 32 bits), so runs of one size share their
// random seed.
Points randomPoints(int n, double side = 255)
{
    return benchref::randomSet(n, side, uint32_t(n) * 2654435761u);
}

double closedLength(const Points &p, const std::vector<int32_t> &t)
{
    double s = 0;
    for (size_t i = 0; i < t.size(); ++i)
        s += p.w(t[i], t[(i + 1) % t.size()]);
    return s;
}

// Linux reports ru_maxrss in kilobytes. It is the high-water mark of the whole process, so a
// benchmark also shows the peak of those run before it.
long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}


struct TFallback
{
    const Points *p;
};

// The context pointer must be a TFallback whose points are still alive.
int32_t fallbackLength(void *c, int32_t a, int32_t b)
{
    return static_cast<TFallback *>(c)->p->w(a, b);
}

void runLk(benchmark::State &state, const Points &p, bool nearestPairs = false)
{
    const int32_t n = p.n();
    // Up to 2000 points every pair is listed, which is 1 999 000 pairs at the limit; beyond that,
    // or on request, only near pairs are.
    const bool exact = n <= kExactLimit && !nearestPairs;
    const std::vector<int32_t> start = nearestNeighbourTour(p);
    std::vector<int32_t> pairs;
    std::vector<int32_t> lengths;
    if (exact) {
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = i + 1; j < n; ++j) {
                pairs.push_back(i);
                pairs.push_back(j);
                lengths.push_back(p.w(i, j));
            }
    } else {
        const auto nb = nearest(p, 16);
        std::vector<uint64_t> keys;
        // The smaller index goes in the high half, so a pair found from both ends gives one key: 7
        // near 3 and 3 near 7 both become 3 << 32 | 7. Sorting then brings the duplicates together
        // for unique().
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j : nb[size_t(i)])
                keys.push_back(uint64_t(std::min(i, j)) << 32 | uint32_t(std::max(i, j)));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (uint64_t k : keys) {
            pairs.push_back(int32_t(k >> 32));
            pairs.push_back(int32_t(k & 0xffffffffu));
            // The two entries just pushed are the pair itself, which keeps lengths[k] in line with
            // pairs[2k] and pairs[2k + 1].
            lengths.push_back(p.w(pairs[pairs.size() - 2], pairs.back()));
        }
    }
    // Lives on this stack frame, which outlasts every solver call in the loop below.
    TFallback context{&p};
    TLkLengthFallback fallback;
    fallback.pfnLength = fallbackLength;
    fallback.pContext = &context;
    std::vector<int32_t> cycle(static_cast<size_t>(n));
    double length = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        // Any use of rand() in the solver starts from the same state in each iteration.
        std::srand(1);
        // With every pair listed no length can be missing, so the fallback is passed only for the
        // near-pair lists.
        LinKernighanTour(n, int64_t(lengths.size()), pairs.data(), lengths.data(), cycle.data(), &length,
                         start.data(), exact ? nullptr : &fallback);
    }
    // Measured again from the cycle with the same weights as the start and reference tours, so the
    // ratios compare like with like.
    const double lk = closedLength(p, cycle);
    state.counters["peak_rss_mb"] = double(peakRssMb());
    state.counters["lk_over_nn"] = lk / closedLength(p, start);
    // The reference runs after the timed loop and only up to 20 000 points; larger runs lack this
    // counter.
    if (n <= 20000)
        state.counters["lk_over_2opt_oropt"] = lk / closedLength(p, twoOptOrOpt(p, start));
    if (p.optimum > 0)
        state.counters["lk_over_optimum"] = lk / p.optimum;
}

void BM_lkRandom(benchmark::State &state)
{
    runLk(state, randomPoints(int(state.range(0))));
}

// The same instances with the nearest pairs of large cells.
void BM_lkRandomNearestPairs(benchmark::State &state)
{
    runLk(state, randomPoints(int(state.range(0))), true);
}

void BM_lkGrid(benchmark::State &state)
{
    runLk(state, gridSet(int(state.range(0))));
}

// OrderDrills on point drills; block 1000 gives one cell.
void runOrder(benchmark::State &state, const Points &p, double block)
{
    CDrillStore store;
    // The store is filled once, outside the timing; each iteration orders the same store again.
    addPointDrills(store, p, block);
    for (auto _ : state) {
        QuietStdout quiet;
        std::srand(1);
        store.OrderDrills(0, 0, 1.0);
    }
    // Sums the steps between consecutive drills without the closing edge.
    double open = 0;
    for (size_t i = 1; i < store.vecOrder.size(); ++i)
        open += p.w(store.vecOrder[i - 1], store.vecOrder[i]);
    state.counters["peak_rss_mb"] = double(peakRssMb());
    state.counters["cells"] = double(store.vecCells.size());
    state.counters["open_mm"] = open / 100000;
    // The same optimum divides closed tours in runLk, so an open path, one edge short, can come
    // out slightly below 1.
    if (p.optimum > 0)
        state.counters["open_over_optimum"] = open / p.optimum;
}

void BM_orderOneCell(benchmark::State &state)
{
    runOrder(state, randomPoints(int(state.range(0))), 1000);
}

void BM_orderOneCellGrid(benchmark::State &state)
{
    runOrder(state, gridSet(int(state.range(0))), 1000);
}

void BM_orderBlocks600(benchmark::State &state)
{
    runOrder(state, randomPoints(int(state.range(0)), 600), 255);
}

// 100 000 drills over 1785 x 1785 mm in blocks of range(0) mm: cells of
// about 28 drills (30 mm), 2 000 (255 mm) and 25 000 (1000 mm).
void BM_orderUniform(benchmark::State &state)
{
    runOrder(state, randomPoints(100000, 1785), double(state.range(0)));
}

// 100 000 drills over 255 x 255 mm in 30 mm blocks: 81 cells of about 1 200.
void BM_orderDenseBlocks30(benchmark::State &state)
{
    runOrder(state, randomPoints(100000, 255), 30);
}

} // namespace

// 2000 and 2001 lie on either side of kExactLimit, so the pair shows the change from all pairs to
// near pairs at almost equal size.
BENCHMARK(BM_lkRandom)->Arg(100)->Arg(1000)->Arg(2000)->Arg(2001)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
// Sizes that BM_lkRandom solves with all pairs, so the two can be set side by side.
BENCHMARK(BM_lkRandomNearestPairs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_lkGrid)->Arg(10)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderOneCell)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderOneCellGrid)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderBlocks600)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderUniform)->Arg(30)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderDenseBlocks30)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
