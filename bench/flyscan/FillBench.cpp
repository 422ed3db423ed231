// Fill generators over a 200 x 200 mm plate with 200 round holes: line hatch
// (d = 0.05), stroke grid (d = 0.1, one band) and radial fill (d = 0.1) on 1,
// 2 and all hardware threads. Beside them, on one thread, the same strokes cut
// by one Clipper execution over all of them (the single-pass speed
// reference) and by one Boost.Geometry intersection (the length reference).
// length_diff_ppm is the generator's clipped length against the reference's, in parts
// per million.

#include "flyscan/FillPatterns.h"
#include "flyscan/ParallelClip.h"
#include "flyscan/RegionGeometry.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace NS_ORV_OFS2;
namespace bg = boost::geometry;
namespace rg = NS_ORV_OFS2::RegionGeometry;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The outer ring runs clockwise and the holes counter-clockwise. The fixed seed gives every
// benchmark run the same plate, but cx, cy and r draw from one generator, so reordering those
// draws changes all later holes.
std::vector<FillRegion> plate()
{
    FillRegion region;
    region.outer = {{0, 0}, {0, 200}, {200, 200}, {200, 0}, {0, 0}};
    std::mt19937 rng(115);
    std::uniform_real_distribution<double> jitter(-1.5, 1.5), radius(1.5, 3.2);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) {
            // Holes stay apart and inside the plate: neighbours in x are at least 10 - 3 = 7 mm
            // apart, more than two radii of 3.2, and the leftmost edge is at least 5 - 1.5 - 3.2 =
            // 0.3 mm from x = 0.
            const double cx = 5 + 10 * i + jitter(rng), cy = 10 + 20 * j + jitter(rng), r = radius(rng);
            ScanPath hole;
            for (int k = 0; k <= 64; ++k) {
                // k = 64 wraps to angle 0, so the 65th point equals the first exactly and the ring
                // is closed without rounding error.
                const double a = 2 * kPi * (k % 64) / 64; // counter-clockwise
                hole.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
            }
            region.holes.push_back(hole);
        }
    return {region};
}

// Built on the first call and then shared, so the generators and both references cut the same
// plate.
const std::vector<FillRegion> &regions()
{
    static const std::vector<FillRegion> r = plate();
    return r;
}

TIfovPlanPara para(double d)
{
    TIfovPlanPara p;
    p.fFillSpacing = d;
    p.fHalfScanner = 25;
    p.fProcVel = 100;
    p.fPlatVel = 100;
    return p;
}

// The layouts as the generators lay them out over the plate's box.
std::vector<ScanPath> hatchLines(double d)
{
    std::vector<ScanPath> lines;
    const int n = int(std::floor(200 / d));
    for (int i = 1; i <= n; ++i) {
        const double x = i * 200.0 / (n + 1);
        lines.push_back(i % 2 ? ScanPath{{x, 0}, {x, 200}} : ScanPath{{x, 200}, {x, 0}});
    }
    return lines;
}

std::vector<ScanPath> gridStrokes(double d)
{
    std::vector<ScanPath> strokes;
    int n = int(std::floor(200 / d));
    // An odd count is raised to the next even one, which also keeps n - 1 below from being zero.
    n += n % 2;
    const double c = 200.0 / (n - 1);
    for (int j = 0; j < n; ++j) {
        // For d = 0.1, n = 2000 and c = 200 / 1999 = 0.10005. The strokes start half a pitch
        // inside; the last, at 1999.5 * c = 200.05, is past the plate and adds nothing to the cut
        // length.
        const double x = (j + 0.5) * c;
        strokes.push_back(j % 2 ? ScanPath{{x, 0}, {x, 200}} : ScanPath{{x, 200}, {x, 0}});
    }
    return strokes;
}

// Sums the lengths within each path; the jumps between paths are not counted.
double totalLength(const std::vector<ScanPath> &paths)
{
    double s = 0;
    for (const ScanPath &p : paths)
        for (size_t i = 1; i < p.size(); ++i)
            s += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return s;
}

double boostCut(const std::vector<ScanPath> &strokes)
{
    rg::MultiLine lines;
    for (const ScanPath &s : strokes)
        lines.push_back(rg::ToLine(s));
    rg::MultiLine pieces;
    bg::intersection(lines, rg::ToMultiPolygon(regions()), pieces);
    return bg::length(pieces);
}

// Converts plate and strokes to integer units on each call, so a timed call includes the
// conversion as well as the clipping.
size_t clipperSinglePass(const std::vector<ScanPath> &strokes)
{
    auto toPath = [](const ScanPath &p) {
        ClipperLib::Path out;
        for (const TPathPoint &q : p)
            out.emplace_back(ToClipperUnits(q.x), ToClipperUnits(q.y));
        return out;
    };
    ClipperLib::Clipper clipper;
    for (const FillRegion &r : regions()) {
        clipper.AddPath(toPath(r.outer), ClipperLib::ptClip, true);
        for (const ScanPath &h : r.holes)
            clipper.AddPath(toPath(h), ClipperLib::ptClip, true);
    }
    // Strokes are open paths, which Clipper accepts only as subjects and returns only through a
    // PolyTree.
    for (const ScanPath &s : strokes)
        clipper.AddPath(toPath(s), ClipperLib::ptSubject, false);
    ClipperLib::PolyTree tree;
    // Even-odd filling of the clip rings cuts the holes out whatever their direction: a point in a
    // hole is inside two rings, so it counts as outside.
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftNonZero, ClipperLib::pftEvenOdd);
    return size_t(tree.Total());
}

int threads(const benchmark::State &state)
{
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one thread.
    return state.range(0) ? int(state.range(0)) : int(std::max(1u, std::thread::hardware_concurrency()));
}

void BM_lineHatch(benchmark::State &state)
{
    // The worker count outlives this function, so it is set to 0 after the run to keep this count
    // out of the next benchmark.
    SetClipWorkerCount(threads(state));
    std::vector<ScanPath> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = MakeLineHatch(regions(), para(0.05), true));
    state.counters["pieces"] = double(out.size());
    // The reference is cut after the loop, outside the timing. Its spacing must match the one
    // passed to para, or the counter would show a difference in layout instead of clipping. A
    // ratio of 1.000001 gives 1 ppm.
    state.counters["length_diff_ppm"] = (totalLength(out) / boostCut(hatchLines(0.05)) - 1) * 1e6;
    SetClipWorkerCount(0);
}

void BM_strokeGrid(benchmark::State &state)
{
    SetClipWorkerCount(threads(state));
    std::vector<ScanPath> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = MakeStrokeGrid(regions(), para(0.1)));
    state.counters["pieces"] = double(out.size());
    state.counters["length_diff_ppm"] = (totalLength(out) / boostCut(gridStrokes(0.1)) - 1) * 1e6;
    SetClipWorkerCount(0);
}

// The cut of ClipStrokesParallel alone, and its rows and order apart.
void BM_strokeCut(benchmark::State &state)
{
    SetClipWorkerCount(threads(state));
    const std::vector<ScanPath> strokes = gridStrokes(0.1);
    std::vector<ScanPath> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = ClipStrokesCut(regions(), strokes));
    state.counters["pieces"] = double(out.size());
    SetClipWorkerCount(0);
}

// Times the ordering alone: the cut is made once before the loop, from the same strokes that are
// passed with it. It is registered without an argument, so it must not read state.range(0).
void BM_strokeRows(benchmark::State &state)
{
    const std::vector<ScanPath> strokes = gridStrokes(0.1);
    const std::vector<ScanPath> cut = ClipStrokesCut(regions(), strokes);
    std::vector<ScanPath> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = OrderStrokeRows(cut, strokes, false));
    state.counters["pieces"] = double(out.size());
}

void BM_radialFill(benchmark::State &state)
{
    SetClipWorkerCount(threads(state));
    std::vector<ScanPath> out;
    for (auto _ : state)
        benchmark::DoNotOptimize(out = MakeRadialFill(regions(), para(0.1)));
    // Only the piece count is reported, as no helper here lays out radial strokes for a reference
    // cut.
    state.counters["pieces"] = double(out.size());
    SetClipWorkerCount(0);
}

void BM_clipperSinglePass(benchmark::State &state)
{
    const std::vector<ScanPath> strokes = state.range(0) ? gridStrokes(0.1) : hatchLines(0.05);
    size_t pieces = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pieces = clipperSinglePass(strokes));
    state.counters["pieces"] = double(pieces);
}

void BM_boostReference(benchmark::State &state)
{
    const std::vector<ScanPath> strokes = state.range(0) ? gridStrokes(0.1) : hatchLines(0.05);
    double length = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(length = boostCut(strokes));
    state.counters["length_mm"] = length;
}

// 0 stands for all hardware threads.
BENCHMARK(BM_lineHatch)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed because the default CPU time covers only the main thread and would miss the
// work of the others.
BENCHMARK(BM_strokeGrid)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_strokeCut)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_strokeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_radialFill)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Arg 1: the stroke grid's strokes; 0: the hatch lines.
BENCHMARK(BM_clipperSinglePass)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_boostReference)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
