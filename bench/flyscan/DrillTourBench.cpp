// Drill tour quality: OrderDrills on random, clustered, grid and board sets
// beside a reference computed in the same run on the same problem. The
// ordering's cells, their start and end drills and the links between cells
// follow from the block rules alone, so the reference solves each cell's open
// path from its start drill to its end drill (coincident drills taken once)
// and keeps the links. Its path is the shorter of two long runs of
// IteratedOrOpt (2-opt, Or-opt and double-bridge kicks), one from a
// nearest-neighbour tour and one from the order of a long run of the ordering
// itself (20 times the kicks' work, another seed). Lengths are the ordering's
// integer pair weights at ratio 1, in mm, from the start position (0, 0).
//
// over_ref: our order against the reference; descent_over_ref: the same
// ordering without kicks; long_run_over_ref: the long run alone.
// VARNOK_BENCH_REF_SECONDS (the two searches of a set together, default 60),
// VARNOK_BENCH_REF_KICKS (their kicks per point at most, default 1000),
// VARNOK_BENCH_LONG_RUN (default 20) and VARNOK_BENCH_KICKS (our kicks' work
// per point) change the runs.

#include "flyscan/CDrill.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/TFlyScanPara.h"

#include "DrillSets.h"
#include "IteratedOrOpt.h"
#include "QuietStdout.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

using namespace NS_ORV_OFS2;
using namespace benchref;

namespace {

double envNumber(const char *name, double fallback)
{
    const char *v = std::getenv(name);
    return v ? std::atof(v) : fallback;
}


struct Reference
{
    std::vector<int32_t> order;
    double seconds = 0;
    int64_t kicks = 0;
};

// A cell's drills as points: coincident drills once (they follow each other),
// the end drill always a point of its own, as in the ordering.
struct CellPoints
{
    Points p;
    std::vector<std::vector<int32_t>> members;
    std::map<int32_t, int32_t> pointOf; // drill -> point
    int32_t s = 0, t = 0;
};

CellPoints cellPoints(const Points &all, const TDrillCell &cell)
{
    CellPoints c;
    std::map<std::pair<double, double>, int32_t> at;
    for (int32_t i = 0; i < int32_t(cell.vecEntries.size()); ++i) {
        const int32_t k = cell.vecEntries[size_t(i)].nIndex;
        const auto key = std::make_pair(all.x[size_t(k)], all.y[size_t(k)]);
        const auto it = at.find(key);
        int32_t point = it == at.end() || i == cell.nEndPos ? -1 : it->second;
        if (point < 0) {
            point = c.p.n();
            if (i != cell.nEndPos)
                at.emplace(key, point);
            c.p.x.push_back(key.first);
            c.p.y.push_back(key.second);
            c.members.emplace_back();
        }
        c.pointOf[k] = point;
        c.members[size_t(point)].push_back(k);
    }
    c.s = c.pointOf[cell.vecEntries[size_t(cell.nStartPos)].nIndex];
    c.t = c.pointOf[cell.vecEntries[size_t(cell.nEndPos)].nIndex];
    return c;
}

// The closed tour walked from s, towards t when they are neighbours.
std::vector<int32_t> walkFrom(const std::vector<int32_t> &tour, int32_t s, int32_t t)
{
    const int32_t m = int32_t(tour.size());
    const int32_t k = int32_t(std::find(tour.begin(), tour.end(), s) - tour.begin());
    const bool forward = tour[size_t((k + m - 1) % m)] == t;
    std::vector<int32_t> path;
    for (int32_t i = 0; i < m; ++i)
        path.push_back(forward ? tour[size_t((k + i) % m)] : tour[size_t((k - i + m) % m)]);
    return path;
}

double pathWeight(const Points &p, const std::vector<int32_t> &path)
{
    double w = 0;
    for (size_t i = 1; i < path.size(); ++i)
        w += p.w(path[i - 1], path[i]);
    return w;
}

// One cell's order from the reference: the open path from the cell's start
// drill to its end drill (a closed tour that keeps that pair, walked from the
// start drill), the shorter of the search from a nearest-neighbour tour and
// the search from the long run's order of the cell.
void referenceCell(const Points &all, const TDrillCell &cell, const TDrillCell &longCell, double seconds,
                   Reference &r)
{
    if (cell.vecEntries.size() <= 2) {
        r.order.insert(r.order.end(), cell.vecOrder.begin(), cell.vecOrder.end());
        return;
    }
    const CellPoints c = cellPoints(all, cell);
    std::vector<int32_t> fromLong;
    std::vector<char> seen(size_t(c.p.n()), 0);
    for (const int32_t k : longCell.vecOrder) {
        const int32_t v = c.pointOf.at(k);
        if (!seen[size_t(v)]) {
            seen[size_t(v)] = 1;
            fromLong.push_back(v);
        }
    }
    std::vector<int32_t> best = fromLong;
    if (c.p.n() >= 3) {
        double bestWeight = -1;
        for (const std::vector<int32_t> &start : {nearestNeighbourTour(c.p), fromLong}) {
            IteratedOrOptRun run;
            run.kicks = int64_t(envNumber("VARNOK_BENCH_REF_KICKS", 1000) * c.p.n());
            run.seconds = seconds / 2;
            run.seed = uint32_t(c.p.n());
            if (c.s != c.t) {
                run.keptA = c.s;
                run.keptB = c.t;
            }
            const std::vector<int32_t> path = walkFrom(iteratedOrOpt(c.p, start, run), c.s, c.t);
            r.seconds += run.secondsTaken;
            r.kicks += run.kicksDone;
            const double w = pathWeight(c.p, path);
            if (bestWeight < 0 || w < bestWeight) {
                bestWeight = w;
                best = path;
            }
        }
    }
    for (const int32_t v : best)
        r.order.insert(r.order.end(), c.members[size_t(v)].begin(), c.members[size_t(v)].end());
}

Reference reference(const Points &all, const CDrillStore &store, const CDrillStore &longRun)
{
    const double seconds = envNumber("VARNOK_BENCH_REF_SECONDS", 60);
    Reference r;
    for (size_t k = 0; k < store.vecCells.size(); ++k)
        referenceCell(all, store.vecCells[k], longRun.vecCells[k],
                      seconds * double(store.vecCells[k].vecEntries.size()) / all.n(), r);
    return r;
}

double orderLength(const Points &p, const std::vector<int32_t> &order, double startX, double startY)
{
    if (order.empty())
        return 0;
    double s = CDrillStore::CentreDistance(startX, startY, p.x[size_t(order[0])], p.y[size_t(order[0])], 1.0);
    for (size_t i = 1; i < order.size(); ++i)
        s += p.w(order[i - 1], order[i]);
    return s / 100000;
}

bool everyDrillOnce(std::vector<int32_t> order, int32_t n)
{
    std::sort(order.begin(), order.end());
    if (int32_t(order.size()) != n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (order[size_t(i)] != i)
            return false;
    return true;
}

// OrderDrills from (0, 0) on point drills in blocks of block mm.
void runTour(benchmark::State &state, const Points &p, double block)
{
    if (p.n() == 0) {
        state.SkipWithError("no drills (shared fixtures missing?)");
        return;
    }
    CDrillStore store;
    addPointDrills(store, p, block);
    store.fTourKickWorkPerPoint = envNumber("VARNOK_BENCH_KICKS", CDrillStore::kTourKickWorkPerPoint);
    double descent = 0;
    {
        // The tour's descent alone, untimed.
        QuietStdout quiet;
        std::srand(1);
        const double kicks = store.fTourKickWorkPerPoint;
        store.fTourKickWorkPerPoint = 0;
        store.OrderDrills(0, 0, 1.0);
        store.fTourKickWorkPerPoint = kicks;
        descent = orderLength(p, store.vecOrder, 0, 0);
    }
    for (auto _ : state) {
        QuietStdout quiet;
        std::srand(1);
        store.OrderDrills(0, 0, 1.0);
    }
    const double ours = orderLength(p, store.vecOrder, 0, 0);
    // The long run: the same ordering with many times the kicks' work.
    CDrillStore longRun;
    addPointDrills(longRun, p, block);
    const double perPoint =
        std::max(store.fTourKickWorkPerPoint,
                 std::min(CDrillStore::kMaxTourKickWorkPerPoint, CDrillStore::kMinTourKickWork / p.n()));
    longRun.fTourKickWorkPerPoint = perPoint * envNumber("VARNOK_BENCH_LONG_RUN", 20);
    const auto longStart = std::chrono::steady_clock::now();
    {
        QuietStdout quiet;
        std::srand(2);
        longRun.OrderDrills(0, 0, 1.0);
    }
    const double longSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - longStart).count();
    const Reference ref = reference(p, store, longRun);
    const double refMm = orderLength(p, ref.order, 0, 0);
    if (!everyDrillOnce(ref.order, p.n()) || !everyDrillOnce(store.vecOrder, p.n())) {
        state.SkipWithError("an order misses or repeats drills");
        return;
    }
    state.counters["drills"] = p.n();
    state.counters["cells"] = double(store.vecCells.size());
    state.counters["tour_mm"] = ours;
    state.counters["ref_mm"] = refMm;
    state.counters["over_ref"] = ours / refMm;
    state.counters["descent_over_ref"] = descent / refMm;
    state.counters["ref_s"] = ref.seconds + longSeconds;
    state.counters["long_run_over_ref"] = orderLength(p, longRun.vecOrder, 0, 0) / refMm;
    state.counters["ref_kicks_per_drill"] = double(ref.kicks) / p.n();
    if (p.optimum > 0)
        state.counters["over_closed_optimum"] = ours * 100000 / p.optimum;
}

const Points &protel()
{
    static const Points board = protelBoard(sharedDir());
    return board;
}

void BM_tourRandom(benchmark::State &state)
{
    runTour(state, randomSet(int(state.range(0)), 255, uint32_t(state.range(0)) * 2654435761u), 1000);
}

void BM_tourClustered(benchmark::State &state)
{
    runTour(state, clusteredSet(int(state.range(0)), 200, 255, 2.5, uint32_t(state.range(0))), 1000);
}

void BM_tourGrid(benchmark::State &state)
{
    runTour(state, gridSet(int(state.range(0))), 1000);
}

// The Protel board in one block (range 255) and in the 100 mm blocks of a
// 100 mm galvo field (2 x 2 cells).
void BM_tourProtel(benchmark::State &state)
{
    runTour(state, protel(), double(state.range(0)));
}

void BM_tourProtelPanel2x2(benchmark::State &state)
{
    runTour(state, panelOf(protel(), 2, 2, 110), double(state.range(0)));
}

void BM_tourGeneratedBoard(benchmark::State &state)
{
    // 300 x 300 mm for 10 000 holes, as dense for more.
    runTour(state, generatedBoard(int(state.range(0)), 300 * std::sqrt(state.range(0) / 10000.0), 7), 1000);
}

// 100 000 drills over 1785 x 1785 mm in blocks of range(0) mm.
void BM_tourUniformBlocks(benchmark::State &state)
{
    runTour(state, randomSet(100000, 1785, 100000u * 2654435761u), double(state.range(0)));
}

// 100 000 drills on 25 000 positions in one block.
void BM_tourCoincident(benchmark::State &state)
{
    runTour(state, coincidentSet(100000, 25000, 255, 3), 1000);
}

} // namespace

BENCHMARK(BM_tourRandom)->Arg(400)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourClustered)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourGrid)->Arg(32)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourProtel)->Arg(255)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourProtelPanel2x2)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourGeneratedBoard)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourUniformBlocks)->Arg(30)->Arg(100)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_tourCoincident)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
