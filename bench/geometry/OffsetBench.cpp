// Offset of large outlines beside Clipper's ClipperOffset on the same input
// (round joins, coordinates scaled by 2000 to integers).

#include "geometry/IslandOffsetter.h"
#include "geometry/PolylineOffset.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Rounding to 1/2000 of a unit moves a coordinate by at most 0.00025, small beside the offset
// distance of 1.
constexpr double kScale = 2000.0;
constexpr double kDistance = 1.0;

// A wavy circle of n vertices, counter-clockwise (or clockwise).
BulgePolyline wavyLoop(std::size_t n, double cx, double cy, double radius, bool ccw)
{
    BulgePolyline p;
    p.closed = true;
    p.vertices.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * kPi * double(i) / double(n);
        // Twenty waves of 5 percent: radius 100 swings between 95 and 105, which gives the offset
        // both convex and concave stretches.
        const double r = radius * (1.0 + 0.05 * std::sin(20 * a));
        p.vertices.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0.0});
    }
    if (!ccw)
        reversePolyline(p);
    return p;
}

// Drops the bulges, which loses nothing here because wavyLoop sets them all to 0 and the edges are
// straight.
ClipperLib::Path toPath(const BulgePolyline &p)
{
    ClipperLib::Path path;
    path.reserve(p.vertices.size());
    for (const BulgeVertex &v : p.vertices)
        path.push_back({ClipperLib::cInt(std::llround(v.x * kScale)), ClipperLib::cInt(std::llround(v.y * kScale))});
    return path;
}

// Outer loop with half the vertices, 16 islands sharing the other half.
std::vector<BulgePolyline> region(std::size_t n)
{
    // The vertex total is n / 2 + 16 * (n / 32) with integer division, so n = 1000 gives 500 + 496
    // = 996.
    std::vector<BulgePolyline> loops{wavyLoop(n / 2, 0, 0, 100, true)};
    for (int i = 0; i < 16; ++i) {
        // Centres at -45, -15, 15 and 45 in both axes. Islands reach 8.4 at most, so neighbours
        // stay 13.2 apart, and the outermost reach about 72 from the origin, inside the outer
        // loop's 95.
        const double x = -45 + 30 * (i % 4);
        const double y = -45 + 30 * (i / 4);
        loops.push_back(wavyLoop(n / 32, x, y, 8, false));
    }
    return loops;
}

void BM_offsetPolyline(benchmark::State &state)
{
    const BulgePolyline p = wavyLoop(std::size_t(state.range(0)), 0, 0, 100, true);
    for (auto _ : state) {
        std::vector<BulgePolyline> r = offsetPolyline(p, kDistance);
        benchmark::DoNotOptimize(r);
    }
    state.SetComplexityN(state.range(0));
}

void BM_clipperOffsetPolygon(benchmark::State &state)
{
    const ClipperLib::Path path = toPath(wavyLoop(std::size_t(state.range(0)), 0, 0, 100, true));
    for (auto _ : state) {
        // Clipper's object collects paths, so a new one is needed per run; adding the path is thus
        // part of the time.
        ClipperLib::ClipperOffset co;
        co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths out;
        // Clipper shrinks a closed outer polygon for a negative delta, and the delta has to be in
        // the scaled integer units.
        co.Execute(out, -kDistance * kScale);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}

void BM_offsetWithIslands(benchmark::State &state)
{
    const std::vector<BulgePolyline> loops = region(std::size_t(state.range(0)));
    // The direction decides the list: loops[0] is the counter-clockwise outer loop, the rest are
    // the clockwise islands.
    IndexedLoopSet input;
    input.ccwLoops.push_back(makeIndexedLoop(loops[0]));
    for (std::size_t i = 1; i < loops.size(); ++i)
        input.cwLoops.push_back(makeIndexedLoop(loops[i]));
    // One offsetter serves all iterations, so its construction is not timed.
    IslandOffsetter offsetter;
    for (auto _ : state) {
        IndexedLoopSet r = offsetter.offsetWithIslands(input, kDistance);
        benchmark::DoNotOptimize(r);
    }
    state.SetComplexityN(state.range(0));
}

void BM_clipperOffsetRegion(benchmark::State &state)
{
    ClipperLib::Paths paths;
    // The islands keep their clockwise direction in the conversion, which marks them as holes for
    // Clipper.
    for (const BulgePolyline &p : region(std::size_t(state.range(0))))
        paths.push_back(toPath(p));
    for (auto _ : state) {
        ClipperLib::ClipperOffset co;
        co.AddPaths(paths, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths out;
        co.Execute(out, -kDistance * kScale);
        benchmark::DoNotOptimize(out);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// The four registrations share the same sizes, so lines with equal arguments can be compared
// directly.
BENCHMARK(BM_offsetPolyline)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_clipperOffsetPolygon)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_offsetWithIslands)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_clipperOffsetRegion)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
