// IFOV path planning of work modes 3, 4 and 8 at 100 us, 1000 mm/s process,
// 300 mm/s platform, 30 mm flying area and 60 mm galvo field: small circles
// (r 0.25 mm) on a 1 mm grid and at random in 300 x 300 mm, dots with a
// 0.2 ms dwell, and a 100 x 100 mm square with 100 round holes filled at
// d = 0.1. Counters: samples planned, job_ratio (job time against the
// processing length plus the prepared order's jumps at the process speed),
// galvo_ratio (max |galvo| of processing samples against half the field)
// and the peak RSS of the process so far.

#include "flyscan/IfovPlanCore.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

using namespace NS_ORV_OFS2;

namespace {

constexpr double kPi = 3.14159265358979323846;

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

std::vector<ScanPath> circles(int n, bool grid)
{
    std::vector<ScanPath> out;
    std::mt19937 rng(119);
    std::uniform_real_distribution<double> at(0, 300);
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (int i = 0; i < n; ++i) {
        const double x = grid ? double(i % side) : at(rng), y = grid ? double(i / side) : at(rng);
        out.push_back(ring(x, y, 0.25, 24, false));
    }
    return out;
}

struct Figures
{
    double samples = 0, jobRatio = 0, galvoRatio = 0;
};

Figures measure(const TIfovPlanPara &para, const std::vector<ScanPath> &prepared, const PlanGroups &groups)
{
    Figures f;
    double length = 0, jumps = 0, galvo = 0;
    for (size_t i = 0; i < prepared.size(); ++i) {
        for (size_t k = 1; k < prepared[i].size(); ++k)
            length += std::hypot(prepared[i][k].x - prepared[i][k - 1].x, prepared[i][k].y - prepared[i][k - 1].y);
        if (i > 0)
            jumps += std::hypot(prepared[i].front().x - prepared[i - 1].back().x,
                                prepared[i].front().y - prepared[i - 1].back().y);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        f.samples += double(groups[g].size());
        if (g % 2 == 1)
            for (const TPlanSample &s : groups[g])
                galvo = std::max(galvo, std::max(std::fabs(s.fGalvoX), std::fabs(s.fGalvoY)));
    }
    const double lowerBound = (length + jumps) / para.fProcVel;
    f.jobRatio = lowerBound > 0 ? f.samples * para.fTimeStep / lowerBound : 0;
    f.galvoRatio = galvo / para.fHalfBlock;
    return f;
}

void run(benchmark::State &state, TIfovPlanPara base, const std::vector<ScanPath> &job)
{
    Figures f;
    for (auto _ : state) {
        TIfovPlanPara para = base;
        std::vector<ScanPath> prepared;
        const PlanGroups groups = PlanIfovPaths(para, job, [&](TIfovPlanContext &context, PlanGroups &g) {
            PlanIfovCore(context, g);
            prepared = context.vecPrepared;
        });
        f = measure(para, prepared, groups);
        benchmark::DoNotOptimize(groups.data());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["samples"] = f.samples;
    state.counters["job_ratio"] = f.jobRatio;
    state.counters["galvo_ratio"] = f.galvoRatio;
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_CirclesGrid(benchmark::State &state)
{
    run(state, record(), circles(int(state.range(0)), true));
}

void BM_CirclesRandom(benchmark::State &state)
{
    run(state, record(), circles(int(state.range(0)), false));
}

void BM_Dots(benchmark::State &state)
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
    run(state, para, job);
}

void BM_FillWithHoles(benchmark::State &state)
{
    TIfovPlanPara para = record();
    para.bFill = true;
    std::vector<ScanPath> job{{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}};
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            job.push_back(ring(5 + 10 * i, 5 + 10 * j, 2, 48, true));
    run(state, para, job);
}

} // namespace

BENCHMARK(BM_CirclesGrid)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CirclesRandom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Dots)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FillWithHoles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
