// Path ordering over dot paths (a point and the point + (0.1, 0)) in uniform
// random layouts over 300 x 300 mm and on grids of 1 mm pitch, and over hatch
// lines for SortPathsByBoxes. Beside the time, every run records its jump
// length (from path end to next path start) against the open path of the
// 2-opt + Or-opt reference from the dot nearest the lower-left corner
// (n <= 20 000; its dots taken forward) and, on grids, against the row-by-row
// serpentine, which is the optimum up to the dots' own 0.1 mm.

#include "flyscan/PathOrdering.h"

#include "TwoOptOrOpt.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <random>
#include <utility>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

enum Layout { Random = 0, Grid = 1, Hatch = 2 };
enum Operation { Nearest = 0, Bands0 = 10, Bands1 = 11, Bands2 = 12, Bands3 = 13, Boxes = 20 };

constexpr int kReferenceLimit = 20000;

double dist(const TPathPoint &a, const TPathPoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

struct Work
{
    std::vector<ScanPath> paths;
    double reference = 0; // 0 when not computed
    double serpentine = 0;
};

double jumps(const std::vector<ScanPath> &paths)
{
    double s = 0;
    for (size_t i = 1; i < paths.size(); ++i)
        s += dist(paths[i - 1].back(), paths[i].front());
    return s;
}

// Jumps of dots taken forward in the given order of their points (the
// reference orders points, not directions).
double forwardJumps(const std::vector<TPathPoint> &dots, const std::vector<int32_t> &order)
{
    double s = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        const TPathPoint &a = dots[size_t(order[i - 1])], &b = dots[size_t(order[i])];
        s += dist({a.x + 0.1, a.y}, b);
    }
    return s;
}

double referenceJumps(const std::vector<TPathPoint> &dots)
{
    benchref::Points p;
    for (const TPathPoint &d : dots) {
        p.x.push_back(d.x);
        p.y.push_back(d.y);
    }
    // Node 0 is the dot nearest the lower-left corner; the closed tour is
    // opened at its longer edge there.
    size_t first = 0;
    for (size_t i = 1; i < dots.size(); ++i)
        if (std::hypot(dots[i].x, dots[i].y) < std::hypot(dots[first].x, dots[first].y))
            first = i;
    std::swap(p.x[0], p.x[first]);
    std::swap(p.y[0], p.y[first]);
    std::vector<int32_t> tour = benchref::twoOptOrOpt(p, benchref::nearestNeighbourTour(p));
    const size_t n = tour.size();
    size_t at = 0;
    while (tour[at] != 0)
        ++at;
    std::vector<int32_t> path;
    path.reserve(n);
    const bool forward = p.w(0, tour[(at + 1) % n]) <= p.w(0, tour[(at + n - 1) % n]);
    for (size_t k = 0; k < n; ++k)
        path.push_back(tour[forward ? (at + k) % n : (at + n - k) % n]);
    std::vector<TPathPoint> swapped = dots;
    std::swap(swapped[0], swapped[first]);
    return forwardJumps(swapped, path);
}

const Work &work(Layout layout, int n)
{
    static std::map<std::pair<int, int>, Work> cache;
    Work &w = cache[{layout, n}];
    if (!w.paths.empty())
        return w;
    std::vector<TPathPoint> dots;
    if (layout == Random) {
        std::mt19937 rng(uint32_t(n) * 2654435761u);
        std::uniform_real_distribution<double> u(0, 300);
        for (int i = 0; i < n; ++i) {
            const double x = u(rng), y = u(rng);
            dots.push_back({x, y});
        }
    } else if (layout == Grid) {
        // The serpentine runs the dots of every second row backwards.
        const int k = int(std::lround(std::sqrt(double(n))));
        std::vector<ScanPath> snake;
        for (int r = 0; r < k; ++r)
            for (int c = 0; c < k; ++c) {
                dots.push_back({double(c), double(r)});
                const double x = r % 2 ? k - 1 - c : c;
                snake.push_back(r % 2 ? ScanPath{{x + 0.1, double(r)}, {x, double(r)}}
                                      : ScanPath{{x, double(r)}, {x + 0.1, double(r)}});
            }
        w.serpentine = jumps(snake);
    } else {
        // Vertical lines 10 mm long, 0.1 mm apart, alternately up and down,
        // in rows of 3000 lines 12 mm apart.
        for (int i = 0; i < n; ++i) {
            const double x = 0.1 * (i % 3000), y = 12.0 * (i / 3000);
            w.paths.push_back(i % 2 ? ScanPath{{x, y}, {x, y + 10}} : ScanPath{{x, y + 10}, {x, y}});
        }
        return w;
    }
    for (const TPathPoint &d : dots)
        w.paths.push_back({d, {d.x + 0.1, d.y}});
    if (n <= kReferenceLimit)
        w.reference = referenceJumps(dots);
    return w;
}

void BM_PathOrder(benchmark::State &state)
{
    const auto op = Operation(state.range(0));
    const auto layout = Layout(state.range(1));
    const Work &w = work(layout, int(state.range(2)));
    std::vector<ScanPath> paths;
    std::vector<int> order;
    for (auto _ : state) {
        state.PauseTiming();
        paths = w.paths;
        state.ResumeTiming();
        switch (op) {
        case Nearest: {
            TPathPoint current{0, 0};
            OrderPathsNearest(paths, current, order, true);
            break;
        }
        case Boxes:
            SortPathsByBoxes(paths, true, layout == Hatch ? 0.05 : 5.0);
            break;
        default:
            OrderPathsByBands(paths, 5.0, order, int(op) - Bands0, true, false);
            break;
        }
        benchmark::DoNotOptimize(paths.data());
    }
    const double length = jumps(paths);
    state.counters["paths"] = double(w.paths.size());
    state.counters["jump_mm"] = length;
    if (w.reference > 0)
        state.counters["over_2opt_oropt"] = length / w.reference;
    if (w.serpentine > 0)
        state.counters["over_serpentine"] = length / w.serpentine;
}

void arguments(benchmark::internal::Benchmark *b)
{
    for (int op : {Nearest, Bands0, Bands1, Bands2, Bands3, Boxes})
        for (int layout : {Random, Grid, Hatch}) {
            if (layout == Hatch && op != Boxes)
                continue;
            for (int n : {1000, 10000, 100000})
                b->Args({op, layout, n});
        }
}

} // namespace

BENCHMARK(BM_PathOrder)->Apply(arguments)->ArgNames({"op", "layout", "n"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
