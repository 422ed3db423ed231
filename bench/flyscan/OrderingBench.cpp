// Drill ordering: the Lin-Kernighan tour alone from the nearest-neighbour
// cycle, and OrderDrills end to end, beside a 2-opt + Or-opt written here
// (10 nearest neighbours, don't-look bits) and the known optimum of even
// k x k grids. Lengths are integer Euclidean pair weights (ratio 1).

#include "flyscan/CDrill.h"
#include "flyscan/CDrillStore.h"
#include "flyscan/LinKernighanTour.h"
#include "flyscan/TFlyScanPara.h"

#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <unistd.h>
#include <fcntl.h>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using TPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using TValue = std::pair<TPoint, int32_t>;
using TIndex = bgi::rtree<TValue, bgi::rstar<16>>;

constexpr int32_t kExactLimit = 2000;

struct Points
{
    std::vector<double> x, y;
    double optimum = 0; // 0 when unknown
    int32_t n() const { return int32_t(x.size()); }
    int32_t w(int32_t a, int32_t b) const { return CDrillStore::CentreDistance(x[a], y[a], x[b], y[b], 1.0); }
};

Points randomPoints(int n, double side = 255)
{
    std::mt19937 rng(uint32_t(n) * 2654435761u);
    std::uniform_real_distribution<double> d(0, side);
    Points p;
    for (int i = 0; i < n; ++i) {
        p.x.push_back(d(rng));
        p.y.push_back(d(rng));
    }
    return p;
}

Points gridPoints(int k)
{
    Points p;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            p.x.push_back(i);
            p.y.push_back(j);
        }
    p.optimum = double(k) * k * 100000; // closed tour of n unit steps
    return p;
}

double closedLength(const Points &p, const std::vector<int32_t> &t)
{
    double s = 0;
    for (size_t i = 0; i < t.size(); ++i)
        s += p.w(t[i], t[(i + 1) % t.size()]);
    return s;
}

std::vector<std::vector<int32_t>> nearest(const Points &p, int k)
{
    std::vector<TValue> values;
    for (int32_t i = 0; i < p.n(); ++i)
        values.emplace_back(TPoint(p.x[i], p.y[i]), i);
    const TIndex index(values.begin(), values.end());
    std::vector<std::vector<int32_t>> out(static_cast<size_t>(p.n()));
    std::vector<TValue> hits;
    for (int32_t i = 0; i < p.n(); ++i) {
        hits.clear();
        index.query(bgi::nearest(values[size_t(i)].first, unsigned(k + 1)), std::back_inserter(hits));
        std::sort(hits.begin(), hits.end(), [&](const TValue &a, const TValue &b) {
            return p.w(i, a.second) < p.w(i, b.second);
        });
        for (const TValue &h : hits)
            if (h.second != i && int(out[size_t(i)].size()) < k)
                out[size_t(i)].push_back(h.second);
    }
    return out;
}

// Nearest-neighbour tour from node 0 through a shrinking index.
std::vector<int32_t> nearestNeighbourTour(const Points &p)
{
    std::vector<TValue> values;
    for (int32_t i = 1; i < p.n(); ++i)
        values.emplace_back(TPoint(p.x[i], p.y[i]), i);
    TIndex index(values.begin(), values.end());
    std::vector<int32_t> tour{0};
    std::vector<TValue> hit;
    while (!index.empty()) {
        hit.clear();
        const int32_t last = tour.back();
        index.query(bgi::nearest(TPoint(p.x[last], p.y[last]), 1u), std::back_inserter(hit));
        tour.push_back(hit[0].second);
        index.remove(hit[0]);
    }
    return tour;
}

// 2-opt and Or-opt (segments of 1 to 3) over 10 nearest neighbours with
// don't-look bits, on an array tour.
std::vector<int32_t> twoOptOrOpt(const Points &p, std::vector<int32_t> tour)
{
    const int32_t n = p.n();
    const auto nbrs = nearest(p, 10);
    std::vector<int32_t> pos(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        pos[size_t(tour[size_t(i)])] = i;
    const auto succ = [&](int32_t v) { return tour[size_t((pos[size_t(v)] + 1) % n)]; };
    const auto pred = [&](int32_t v) { return tour[size_t((pos[size_t(v)] + n - 1) % n)]; };
    // Reverses tour positions i..j (cyclic), the shorter side.
    const auto reverse = [&](int32_t i, int32_t j) {
        int32_t len = (j - i + n) % n + 1;
        if (2 * len > n) {
            const int32_t ni = (j + 1) % n;
            const int32_t nj = (i + n - 1) % n;
            i = ni;
            j = nj;
            len = n - len;
        }
        for (int32_t k = 0; k < len / 2; ++k) {
            std::swap(tour[size_t(i)], tour[size_t(j)]);
            pos[size_t(tour[size_t(i)])] = i;
            pos[size_t(tour[size_t(j)])] = j;
            i = (i + 1) % n;
            j = (j + n - 1) % n;
        }
    };
    std::vector<char> active(size_t(n), 1);
    std::vector<int32_t> queue(tour);
    size_t head = 0;
    while (head < queue.size()) {
        const int32_t a = queue[head++];
        active[size_t(a)] = 0;
        bool improved = false;
        for (int dir = 0; dir < 2 && !improved; ++dir) {
            const int32_t an = dir == 0 ? succ(a) : pred(a);
            const int64_t d1 = p.w(a, an);
            for (int32_t c : nbrs[size_t(a)]) {
                const int64_t g1 = d1 - p.w(a, c);
                if (g1 <= 0)
                    break;
                const int32_t cn = dir == 0 ? succ(c) : pred(c);
                if (c == an || cn == a)
                    continue;
                if (g1 + p.w(c, cn) - p.w(an, cn) > 0) {
                    if (dir == 0)
                        reverse(pos[size_t(an)], pos[size_t(c)]);
                    else
                        reverse(pos[size_t(c)], pos[size_t(an)]);
                    for (int32_t v : {a, an, c, cn})
                        if (!active[size_t(v)]) {
                            active[size_t(v)] = 1;
                            queue.push_back(v);
                        }
                    improved = true;
                    break;
                }
            }
        }
        // Or-opt: the segment of 1 to 3 nodes starting at a moves between a
        // neighbour c of a and one of c's tour neighbours d, a next to c.
        for (int32_t len = 1; len <= 3 && !improved && n > 8; ++len) {
            std::vector<int32_t> seg{a};
            for (int32_t k = 1; k < len; ++k)
                seg.push_back(succ(seg.back()));
            const int32_t last = seg.back();
            const int32_t before = pred(a);
            const int32_t after = succ(last);
            const auto inSeg = [&](int32_t v) { return std::find(seg.begin(), seg.end(), v) != seg.end(); };
            const int64_t removeGain = int64_t(p.w(before, a)) + p.w(last, after) - p.w(before, after);
            for (int32_t c : nbrs[size_t(a)]) {
                if (p.w(a, c) >= removeGain || improved)
                    break;
                if (inSeg(c))
                    continue;
                for (int side = 0; side < 2 && !improved; ++side) {
                    const int32_t d = side == 0 ? succ(c) : pred(c);
                    if (inSeg(d))
                        continue;
                    const int64_t add = int64_t(p.w(c, a)) + p.w(last, d) - p.w(c, d);
                    if (add >= removeGain)
                        continue;
                    std::vector<int32_t> rebuilt;
                    rebuilt.reserve(static_cast<size_t>(n));
                    for (int32_t v = after;; v = succ(v)) {
                        if (side == 1 && v == d) {
                            rebuilt.push_back(v);
                            rebuilt.insert(rebuilt.end(), seg.rbegin(), seg.rend());
                        } else if (side == 0 && v == c) {
                            rebuilt.push_back(v);
                            rebuilt.insert(rebuilt.end(), seg.begin(), seg.end());
                        } else {
                            rebuilt.push_back(v);
                        }
                        if (v == before)
                            break;
                    }
                    tour.swap(rebuilt);
                    for (int32_t i = 0; i < n; ++i)
                        pos[size_t(tour[size_t(i)])] = i;
                    for (int32_t v : {a, last, before, after, c, d})
                        if (!active[size_t(v)]) {
                            active[size_t(v)] = 1;
                            queue.push_back(v);
                        }
                    improved = true;
                }
            }
        }
        if (improved && !active[size_t(a)]) {
            active[size_t(a)] = 1;
            queue.push_back(a);
        }
    }
    return tour;
}

long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

// The tour's console lines go to /dev/null while it runs.
struct QuietStdout
{
    QuietStdout()
    {
        std::fflush(stdout);
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
    int saved;
};

struct TFallback
{
    const Points *p;
};

int32_t fallbackLength(void *c, int32_t a, int32_t b)
{
    return static_cast<TFallback *>(c)->p->w(a, b);
}

void runLk(benchmark::State &state, const Points &p, bool nearestPairs = false)
{
    const int32_t n = p.n();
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
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j : nb[size_t(i)])
                keys.push_back(uint64_t(std::min(i, j)) << 32 | uint32_t(std::max(i, j)));
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (uint64_t k : keys) {
            pairs.push_back(int32_t(k >> 32));
            pairs.push_back(int32_t(k & 0xffffffffu));
            lengths.push_back(p.w(pairs[pairs.size() - 2], pairs.back()));
        }
    }
    TFallback context{&p};
    TLkLengthFallback fallback;
    fallback.pfnLength = fallbackLength;
    fallback.pContext = &context;
    std::vector<int32_t> cycle(static_cast<size_t>(n));
    double length = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        std::srand(1);
        LinKernighanTour(n, int64_t(lengths.size()), pairs.data(), lengths.data(), cycle.data(), &length,
                         start.data(), exact ? nullptr : &fallback);
    }
    const double lk = closedLength(p, cycle);
    state.counters["peak_rss_mb"] = double(peakRssMb());
    state.counters["lk_over_nn"] = lk / closedLength(p, start);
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
    runLk(state, gridPoints(int(state.range(0))));
}

// OrderDrills on point drills; block 1000 gives one cell.
void runOrder(benchmark::State &state, const Points &p, double block)
{
    CDrillStore store;
    TFlyScanPara para;
    para.fBlockSizeX = block;
    para.fBlockSizeY = block;
    store.SetInitPara(para);
    for (int32_t i = 0; i < p.n(); ++i) {
        shared_ptr<CDrill> d(new CDrill);
        const double pt[2] = {p.x[size_t(i)], p.y[size_t(i)]};
        d->AddVertex(pt, TArcInfo{});
        store.AddEntry(d);
    }
    for (auto _ : state) {
        QuietStdout quiet;
        std::srand(1);
        store.OrderDrills(0, 0, 1.0);
    }
    double open = 0;
    for (size_t i = 1; i < store.vecOrder.size(); ++i)
        open += p.w(store.vecOrder[i - 1], store.vecOrder[i]);
    state.counters["peak_rss_mb"] = double(peakRssMb());
    state.counters["cells"] = double(store.vecCells.size());
    if (p.optimum > 0)
        state.counters["open_over_optimum"] = open / p.optimum;
}

void BM_orderOneCell(benchmark::State &state)
{
    runOrder(state, randomPoints(int(state.range(0))), 1000);
}

void BM_orderOneCellGrid(benchmark::State &state)
{
    runOrder(state, gridPoints(int(state.range(0))), 1000);
}

void BM_orderBlocks600(benchmark::State &state)
{
    runOrder(state, randomPoints(int(state.range(0)), 600), 255);
}

} // namespace

BENCHMARK(BM_lkRandom)->Arg(100)->Arg(1000)->Arg(2000)->Arg(2001)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_lkRandomNearestPairs)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_lkGrid)->Arg(10)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderOneCell)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderOneCellGrid)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_orderBlocks600)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
