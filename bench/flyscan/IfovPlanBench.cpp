// IFOV path planning of work modes 3, 4 and 8 at 100 us, 1000 mm/s process,
// 300 mm/s platform, 30 mm flying area and 60 mm galvo field: small circles
// (r 0.25 mm) on a 1 mm grid and at random in 300 x 300 mm, dots with a
// 0.2 ms dwell, and a 100 x 100 mm square with 100 round holes filled at
// d = 0.1.
//
// BM_Plan* run the planner entry with the planner core on polylines (and once
// with the platform as fast as the process, for the jerk limiting); the
// BM_Prepare* runs go through FlyScan2D::PrepareIFOVFly without a card (the
// servo period falls back to 100 us), the circles being drills of two
// half-circle arcs, and add the conversion into planned points.
//
// Counters: the stage times in ms summed over all attempts (prepare_ms, law_ms,
// knots_ms, jerk_ms with jerk_passes, rebuild_ms, sampling_ms, arc_ms and, for
// BM_Prepare*, convert_ms), attempts, samples, us_per_sample (planning wall
// time per sample), job_ratio (job time against the processing length plus the
// prepared order's jumps at the process speed), over_2opt_oropt (the prepared
// order's jumps against an open 2-opt + Or-opt tour over the same paths'
// start points, n <= 20 000), galvo_ratio (max |galvo| of processing samples
// against half the field) and the peak RSS of the process so far. Run one
// instance per process for comparable per-sample times: the first large run
// of a process also pays for growing its heap.

#include "flyscan/CDrill.h"
#include "flyscan/CErrInfoStack.h"
#include "flyscan/FlyScan2D.h"
#include "flyscan/IfovPlanCore.h"
#include "flyscan/TIfovPlanStats.h"

#include "TwoOptOrOpt.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kReferenceLimit = 20000;

TIfovPlanPara record()
{
    TIfovPlanPara p;
    p.fTimeStep = 0.0001;
    p.fProcVel = 1000;
    p.fPlatVel = 300;
    p.fHalfScanner = 15;
    p.fHalfBlock = 30;
    p.fFillSpacing = 0.1;
    return p;
}

ScanPath ring(double cx, double cy, double r, int n, bool clockwise)
{
    ScanPath p;
    for (int k = 0; k <= n; ++k) {
        const double a = (clockwise ? -2 : 2) * kPi * (k % n) / n;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

std::vector<TPathPoint> circleCentres(int n, bool grid)
{
    std::vector<TPathPoint> out;
    std::mt19937 rng(119);
    std::uniform_real_distribution<double> at(0, 300);
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i) {
        const double x = grid ? double(i % side) : at(rng), y = grid ? double(i / side) : at(rng);
        out.push_back({x, y});
    }
    return out;
}

std::vector<ScanPath> circles(int n, bool grid)
{
    std::vector<ScanPath> out;
    for (const TPathPoint &c : circleCentres(n, grid))
        out.push_back(ring(c.x, c.y, 0.25, 24, false));
    return out;
}

double dist(const TPathPoint &a, const TPathPoint &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The jumps of an open path through the paths' start points: the 2-opt +
// Or-opt closed tour without its longest edge.
double referenceJumps(const std::vector<ScanPath> &paths)
{
    benchref::Points p;
    std::vector<TPathPoint> starts;
    for (const ScanPath &path : paths) {
        starts.push_back(path.front());
        p.x.push_back(path.front().x);
        p.y.push_back(path.front().y);
    }
    const std::vector<int32_t> tour = benchref::twoOptOrOpt(p, benchref::nearestNeighbourTour(p));
    double total = 0, longest = 0;
    for (size_t k = 0; k < tour.size(); ++k) {
        const double d = dist(starts[size_t(tour[k])], starts[size_t(tour[(k + 1) % tour.size()])]);
        total += d;
        longest = std::max(longest, d);
    }
    return total - longest;
}

struct Figures
{
    TIfovPlanStats stats;
    double planMs = 0, convertMs = 0, samples = 0, jobRatio = 0, galvoRatio = 0, overReference = 0;
};

// Quality figures of one planned job.
void measure(const TIfovPlanPara &para, const std::vector<ScanPath> &prepared, const PlanGroups &groups,
             bool reference, Figures &f)
{
    double length = 0, jumps = 0, galvo = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        for (size_t k = 1; k < prepared[i].size(); ++k)
            length += dist(prepared[i][k], prepared[i][k - 1]);
        if (i > 0)
            jumps += dist(prepared[i].front(), prepared[i - 1].back());
    }
    f.samples = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        f.samples += double(groups[g].size());
        if (g % 2 == 1)
            for (const TPlanSample &s : groups[g])
                galvo = std::max(galvo, std::max(std::fabs(s.fGalvoX), std::fabs(s.fGalvoY)));
    }
    const double lowerBound = (length + jumps) / para.fProcVel;
    f.jobRatio = lowerBound > 0 ? f.samples * para.fTimeStep / lowerBound : 0;
    f.galvoRatio = galvo / para.fHalfBlock;
    f.overReference = 0;
    if (reference && prepared.size() > 1 && prepared.size() <= kReferenceLimit) {
        const double best = referenceJumps(prepared);
        f.overReference = best > 0 ? jumps / best : 0;
    }
}

// The planner entry with the planner core, keeping the stage times and the
// last attempt's prepared paths.
PlanGroups planTimed(TIfovPlanPara &para, const std::vector<ScanPath> &polylines, Figures &f,
                     std::vector<ScanPath> &prepared)
{
    f.stats = TIfovPlanStats();
    const auto start = std::chrono::steady_clock::now();
    PlanGroups groups = PlanIfovPaths(para, polylines, [&](TIfovPlanContext &context, PlanGroups &g) {
        context.pStats = &f.stats;
        PlanIfovCore(context, g);
        context.pStats = nullptr;
        prepared = context.vecPrepared;
    });
    f.planMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return groups;
}

void report(benchmark::State &state, const Figures &f)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const TIfovPlanStats &s = f.stats;
    state.counters["attempts"] = s.nAttempts;
    state.counters["prepare_ms"] = s.fPrepareMs;
    state.counters["law_ms"] = s.fTimeLawMs;
    state.counters["knots_ms"] = s.fKnotsMs;
    state.counters["jerk_ms"] = s.fJerkMs;
    state.counters["jerk_passes"] = s.nJerkPasses;
    state.counters["rebuild_ms"] = s.fRebuildMs;
    state.counters["sampling_ms"] = s.fSamplingMs;
    state.counters["arc_ms"] = s.fArcMs;
    if (f.convertMs > 0)
        state.counters["convert_ms"] = f.convertMs;
    state.counters["samples"] = f.samples;
    state.counters["us_per_sample"] = f.samples > 0 ? 1000.0 * f.planMs / f.samples : 0;
    state.counters["job_ratio"] = f.jobRatio;
    state.counters["galvo_ratio"] = f.galvoRatio;
    if (f.overReference > 0)
        state.counters["over_2opt_oropt"] = f.overReference;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

void run(benchmark::State &state, TIfovPlanPara base, const std::vector<ScanPath> &job, bool reference)
{
    Figures f;
    for (auto _ : state) {
        TIfovPlanPara para = base;
        std::vector<ScanPath> prepared;
        const PlanGroups groups = planTimed(para, job, f, prepared);
        benchmark::DoNotOptimize(groups.data());
        state.PauseTiming();
        measure(para, prepared, groups, reference, f);
        state.ResumeTiming();
    }
    report(state, f);
}

void BM_PlanCirclesGrid(benchmark::State &state)
{
    run(state, record(), circles(int(state.range(0)), true), true);
}

void BM_PlanCirclesRandom(benchmark::State &state)
{
    run(state, record(), circles(int(state.range(0)), false), true);
}

// The platform as fast as the process: planned on the 1 ms grid and jerk limited.
void BM_PlanCirclesGridFastPlatform(benchmark::State &state)
{
    TIfovPlanPara para = record();
    para.fPlatVel = para.fProcVel;
    run(state, para, circles(int(state.range(0)), true), false);
}

void BM_PlanDots(benchmark::State &state)
{
    TIfovPlanPara para = record();
    std::vector<ScanPath> job;
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> at(0, 300);
    for (int i = 0; i < state.range(0); ++i) {
        const double x = at(rng), y = at(rng);
        job.push_back({{x, y}, {x + 0.1, y}});
        para.vecDotTimes.push_back(0.0002);
    }
    run(state, para, job, false);
}

void BM_PlanFillWithHoles(benchmark::State &state)
{
    TIfovPlanPara para = record();
    para.bFill = true;
    std::vector<ScanPath> job{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}};
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            job.push_back(ring(5 + 10 * i, 5 + 10 * j, 2, 48, true));
    run(state, para, job, false);
}

// A flying-scan object as the job settings leave it, without a card.
void setUp(FlyScan2D &fly, int mode)
{
    TFlyScanPara &s = fly.para.FlyScanPara;
    s.nWorkMode = mode;
    s.fFlyProcDesVel = 1000;
    s.fFlyJumpDesVel = 300;
    s.fScannerSizeX = s.fScannerSizeY = 30;
    s.fBlockSizeX = s.fBlockSizeY = 60;
    s.fFillDist = 0.1;
    s.fCompensate = 0;
    s.fFillLength = 0;
    s.bKeepOrder = 0;
    s.bSpiral = 0;
    s.bOutline = 1;
    s.nPathType = 0;
}

void addDrill(FlyScan2D &fly, const std::vector<TDrillVertex> &vertices, double dwell = 0.5)
{
    shared_ptr<CDrill> drill(new CDrill);
    for (const TDrillVertex &v : vertices) {
        const double p[2] = {v.x, v.y};
        drill->AddVertex(p, v.arc);
    }
    drill->fDwellTime = dwell;
    fly.drillStore.AddEntry(drill);
}

void prepare(benchmark::State &state, int mode, const std::function<void(FlyScan2D &)> &fill, bool reference)
{
    Figures f;
    for (auto _ : state) {
        state.PauseTiming();
        FlyScan2D fly;
        setUp(fly, mode);
        fill(fly);
        double measureMs = 0;
        fly.planIfovPaths = [&](TIfovPlanPara &record, const std::vector<ScanPath> &polylines) {
            std::vector<ScanPath> prepared;
            PlanGroups groups = planTimed(record, polylines, f, prepared);
            state.PauseTiming();
            const auto start = std::chrono::steady_clock::now();
            measure(record, prepared, groups, reference, f);
            measureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            state.ResumeTiming();
            return groups;
        };
        CErrInfoStack errors;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int ok = fly.PrepareIFOVFly(fly.drillStore, errors);
        const double totalMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        f.convertMs = totalMs - f.planMs - measureMs;
        if (!ok)
            state.SkipWithError("PrepareIFOVFly failed");
        state.counters["plan_points"] = double(fly.vecPlanPoints.size());
        state.counters["preview"] = double(fly.drillStore.splitPlan.positions.size());
        state.ResumeTiming();
    }
    report(state, f);
}

void circleDrills(FlyScan2D &fly, int n, bool grid, double r = 0.25)
{
    for (const TPathPoint &c : circleCentres(n, grid))
        addDrill(fly, {{c.x + r, c.y, {}}, {c.x - r, c.y, {2, c.x, c.y}}, {c.x + r, c.y, {2, c.x, c.y}}});
}

void BM_PrepareCirclesGrid(benchmark::State &state)
{
    prepare(state, 3, [&](FlyScan2D &fly) { circleDrills(fly, int(state.range(0)), true); }, true);
}

void BM_PrepareCirclesRandom(benchmark::State &state)
{
    prepare(state, 3, [&](FlyScan2D &fly) { circleDrills(fly, int(state.range(0)), false); }, true);
}

// Random circles of radius range(1) / 100 mm through PrepareIFOVFly as a
// caller runs it (the library's own planner, no stage figures kept): the
// peak memory of the planning against the circles' size.
void BM_PrepareCirclesRadius(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        FlyScan2D fly;
        setUp(fly, 3);
        circleDrills(fly, int(state.range(0)), false, double(state.range(1)) / 100);
        CErrInfoStack errors;
        state.ResumeTiming();
        if (!fly.PrepareIFOVFly(fly.drillStore, errors))
            state.SkipWithError("PrepareIFOVFly failed");
        state.PauseTiming();
        state.counters["plan_points"] = double(fly.vecPlanPoints.size());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["bytes_per_point"] = double(usage.ru_maxrss) * 1024.0 / double(fly.vecPlanPoints.size());
        state.ResumeTiming();
    }
}

// Work mode 0 through Prepare (ordering, sampling, smoothing, ramps, range
// check): circles of r 0.3 mm at random, 100 per 100 x 100 mm whatever the
// count, so the time per hole should not grow with the count.
void BM_PrepareModeZero(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        FlyScan2D fly;
        setUp(fly, 0);
        fly.para.FlyScanPara.fFlyProcDesVel = 200;
        std::mt19937 rng(0);
        std::uniform_real_distribution<double> at(0, 10 * std::sqrt(double(n)));
        const double r = 0.3;
        for (int i = 0; i < n; ++i) {
            const double x = at(rng), y = at(rng);
            addDrill(fly, {{x + r, y, {}}, {x - r, y, {2, x, y}}, {x + r, y, {2, x, y}}});
        }
        fly.SetInitPara(fly.para);
        CErrInfoStack errors;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!fly.Prepare(errors))
            state.SkipWithError("Prepare failed");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        state.counters["plan_points"] = double(fly.vecPlanPoints.size());
        state.counters["us_per_hole"] = ms * 1000 / n;
        state.ResumeTiming();
    }
}

void BM_PrepareDots(benchmark::State &state)
{
    prepare(
        state, 8,
        [&](FlyScan2D &fly) {
            std::mt19937 rng(8);
            std::uniform_real_distribution<double> at(0, 300);
            for (int i = 0; i < state.range(0); ++i) {
                const double x = at(rng), y = at(rng);
                addDrill(fly, {{x, y, {}}, {x + 0.1, y, {}}}, 0.0002);
            }
        },
        false);
}

void BM_PrepareFillWithHoles(benchmark::State &state)
{
    prepare(
        state, 4,
        [](FlyScan2D &fly) {
            addDrill(fly, {{0, 0, {}}, {100, 0, {}}, {100, 100, {}}, {0, 100, {}}, {0, 0, {}}});
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j) {
                    const double cx = 5 + 10 * i, cy = 5 + 10 * j;
                    addDrill(fly, {{cx + 2, cy, {}}, {cx - 2, cy, {1, cx, cy}}, {cx + 2, cy, {1, cx, cy}}});
                }
        },
        false);
}

} // namespace

BENCHMARK(BM_PlanCirclesGrid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanCirclesRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanCirclesGridFastPlatform)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanDots)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlanFillWithHoles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareCirclesGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareCirclesRandom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareCirclesRadius)->Args({100000, 25})->Args({100000, 50})->Args({100000, 100})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareModeZero)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareDots)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PrepareFillWithHoles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
