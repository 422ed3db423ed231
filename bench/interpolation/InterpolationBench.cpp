// KInterpolation::solve on three paths, in microseconds per output point, beside
// a reference run (plain constant-speed resampling of the same path), and the
// output duration of a straight line against the time-optimal jerk-limited
// S-curve of the same length.

#ifdef VARNOK_BENCH_PROGRAM_REVISION
#include "interpolation/program/KInterpolation.h"
// Both headers supply a KInterpolation, so this label in the printed table is what tells the two
// builds apart.
static const char *const kRevision = "main-program revision";
#else
#include "interpolation/library/KInterpolation.h"
static const char *const kRevision = "VarnokInterpolation library";
#endif
#include "tests/interpolation/PathChecks.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

using namespace PathChecks;

namespace {

// At speed 200 and step 0.001 an output step covers 0.2. The jerk limit used for comparison is
// kJerkFactor * 10000 = 100000.
constexpr double kSpeed = 200, kAccel = 5000, kTolerance = 0.01, kStep = 0.001, kJerkFactor = 10;

// The numbers must match those in pathName, whose array has entries for 0 to 2 only.
Polyline benchPath(int which)
{
    switch (which) {
    case 0: return gear(1000);
    case 1: return circle(50, 3600);
    default: return randomWalk(10000);
    }
}

const char *pathName(int which)
{
    static const char *const names[] = {"gear 1000 vertices", "circle 3600 segments", "random walk 10k points"};
    return names[which];
}

// Constant-speed resampling at the same step: what the planner's work is
// measured against.
Polyline resampleConstantSpeed(const Polyline &path, double stepLength)
{
    Polyline out{path.front()};
    // Length covered since the last output point when a segment begins.
    double carried = 0;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const double length = distance(path[i], path[i + 1]);
        double at = stepLength - carried;
        // With step 0.2 and a segment of 0.5, points fall at 0.2 and 0.4 and 0.1 is carried, so
        // the next segment gets its first point at 0.1. A segment of zero length adds nothing and
        // leaves the carry as it was, so at / length is not reached with 0.
        while (at <= length) {
            const double f = at / length;
            out.push_back({path[i][0] + (path[i + 1][0] - path[i][0]) * f,
                           path[i][1] + (path[i + 1][1] - path[i][1]) * f});
            at += stepLength;
        }
        carried = length - (at - stepLength);
    }
    // The end point is added whatever the carry, so the last step is usually shorter than the
    // others.
    out.push_back(path.back());
    return out;
}

void solvePath(benchmark::State &state)
{
    const Polylines input{benchPath(int(state.range(0)))};
    KInterpolation k(kSpeed, kAccel, kTolerance, kStep, kJerkFactor);
    size_t points = 0;
    for (auto _ : state) {
        const Polylines out = k.solve(input);
        points = out.empty() ? 0 : out[0].size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(pathName(int(state.range(0))));
    state.counters["points"] = double(points);
    // The inverted rate is time / (points * iterations), in seconds per point; the console adds
    // the prefix, such as u for microseconds. The iterations are multiplied in because the rate
    // divides by the time of all of them.
    state.counters["us_per_point"] = benchmark::Counter(
        double(points) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void referenceResample(benchmark::State &state)
{
    const Polyline path = benchPath(int(state.range(0)));
    size_t points = 0;
    for (auto _ : state) {
        // The step matches the planner's at full speed, but the planner slows down and so may put
        // out more points; the figure per point evens that out.
        const Polyline out = resampleConstantSpeed(path, kSpeed * kStep);
        points = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(pathName(int(state.range(0))));
    state.counters["points"] = double(points);
    state.counters["us_per_point"] = benchmark::Counter(
        double(points) * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

BENCHMARK(solvePath)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(referenceResample)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Rest-to-rest time of the time-optimal jerk-limited S-curve over `length`.
double sCurveTime(double length, double v, double a, double j)
{
    // Time from rest to a peak speed. The limit a is reached only from a * a / j on, here 250, so
    // with v = 200 the second form applies: 2 * sqrt(200 / 100000) = 0.0894 s.
    auto accelTime = [&](double peak) { return peak * j >= a * a ? peak / a + a / j : 2 * std::sqrt(peak / j); };
    // The ramp is symmetric, so its mean speed is half the peak: 200 * 0.0894 / 2 = 8.94.
    auto accelDistance = [&](double peak) { return peak * accelTime(peak) / 2; };
    // Long enough to reach v: two ramps and a cruise between them. Length 100 gives 0.1789 + (100
    // - 17.89) / 200 = 0.5894 s.
    if (length >= 2 * accelDistance(v))
        return 2 * accelTime(v) + (length - 2 * accelDistance(v)) / v;
    double low = 0, high = v;
    // Shorter moves stay below v. Distance grows with the peak, so halving finds the highest peak
    // that still fits; length 10 gives about 135.7 and 0.147 s. 200 rounds are more than a double
    // can resolve.
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (2 * accelDistance(mid) <= length ? low : high) = mid;
    }
    return 2 * accelTime(low);
}

void printSCurveRatios()
{
    std::printf("%s: output duration of a straight line against the jerk-limited S-curve\n", kRevision);
    std::printf("(v %.0f, a %.0f, jerk %.0f per s^3, tolerance %.2f, dt %.3f s)\n", kSpeed, kAccel,
                kJerkFactor * 10000, kTolerance, kStep);
    std::printf("%10s %10s %10s %8s\n", "length", "output s", "S-curve s", "ratio");
    KInterpolation k(kSpeed, kAccel, kTolerance, kStep, kJerkFactor);
    for (double length : {1.0, 10.0, 100.0, 1000.0}) {
        const Polylines out = k.solve({{{0, 0}, {length, 0}}});
        // The points are one step apart in time, so there is one interval fewer than points.
        const double duration = out.empty() ? 0 : double(out[0].size() - 1) * kStep;
        const double ideal = sCurveTime(length, kSpeed, kAccel, kJerkFactor * 10000);
        std::printf("%10.1f %10.4f %10.4f %8.3f\n", length, duration, ideal, duration / ideal);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    printSCurveRatios();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
