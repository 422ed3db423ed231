// Job points through the located module transforms, as the cutter maps every
// point of a located job: 20 modules found by a linear search of their
// numbers, each a solved four-mark transform evaluated in double precision.
// Beside it, a plain 2 x 3 affine multiply of the same points with the
// module's coefficients taken by index (reference), and the cutter's entity
// correction on top of the mapping.

#include "entities/KEntityPoint.h"
#include "process/EntityPointCorrection.h"
#include "vision/CMarkLocatorAction.h"
#include "vision/VisionSeams.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kModules = 20;
constexpr int64_t kPoints = 10000000;
constexpr double kPi = 3.14159265358979323846;

// u = a0 x + a1 y + a2, v = a3 x + a4 y + a5 of module m: a small rotation,
// expansion and offset, as a located sheet has.
std::array<double, 6> moduleAffine(int m)
{
    const double a = (0.05 * m - 0.4) * kPi / 180.0;
    const double s = 1.0 + 0.0001 * m;
    return {s * std::cos(a), -s * std::sin(a), 0.5 * m, s * std::sin(a), s * std::cos(a), -0.25 * m};
}

// Points of one entity share its module.
int64_t pointsPerEntity = 100;

// Point i of the job and its module: a 1000 x 1000 grid over 700 x 300 mm,
// the entities' modules taken in turn.
inline void jobPoint(int64_t i, double &x, double &y, int &module)
{
    x = double(i % 1000) * 0.7;
    y = double((i / 1000) % 1000) * 0.3;
    module = int((i / pointsPerEntity) % kModules);
}

// Solved by the theory and actual points of four marks, as a locating run leaves them.
void locateModules()
{
    CMarkLocatorAction *locator = CMarkLocatorAction::instance();
    QList<MarkModule> modules;
    const QPointF theory[4] = {{0, 0}, {700, 0}, {700, 300}, {0, 300}};
    for (int m = 0; m < kModules; ++m) {
        const std::array<double, 6> c = moduleAffine(m);
        QPointF actual[4];
        for (int i = 0; i < 4; ++i)
            actual[i] = {c[0] * theory[i].x() + c[1] * theory[i].y() + c[2],
                         c[3] * theory[i].x() + c[4] * theory[i].y() + c[5]};
        MarkModule module;
        module.moduleNo = m;
        module.transforms[0].solve(4, theory, actual, 0.1, 2000);
        modules << module;
    }
    locator->modules = modules;
    locator->locatedPlatform1 = true;
}

std::array<std::array<double, 6>, kModules> affineTable()
{
    std::array<std::array<double, 6>, kModules> t;
    for (int m = 0; m < kModules; ++m)
        t[m] = moduleAffine(m);
    return t;
}

// Every point of the job through map(x, y, module), which answers u + v.
template <class Map>
void mapJob(benchmark::State &state, Map map)
{
    pointsPerEntity = state.range(0);
    for (auto _ : state) {
        double sum = 0.0;
        for (int64_t i = 0; i < kPoints; ++i) {
            double x, y;
            int module;
            jobPoint(i, x, y, module);
            sum += map(x, y, module);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_applyModuleTransform(benchmark::State &state)
{
    const CMarkLocatorAction &locator = *CMarkLocatorAction::instance();
    mapJob(state, [&locator](double x, double y, int module) {
        double u, v;
        locator.applyModuleTransform(x, y, u, v, module);
        return u + v;
    });
}

void BM_affineReference(benchmark::State &state)
{
    const auto table = affineTable();
    mapJob(state, [&table](double x, double y, int module) {
        const std::array<double, 6> &c = table[size_t(module)];
        return (c[0] * x + c[1] * y + c[2]) + (c[3] * x + c[4] * y + c[5]);
    });
}

void BM_correctEntityPoint(benchmark::State &state)
{
    std::vector<KEntityHandle> entities;
    for (int m = 0; m < kModules; ++m) {
        entities.emplace_back(new KEntityPoint(0, 0));
        entities.back()->setModule(m);
    }
    mapJob(state, [&entities](double x, double y, int module) {
        const QPointF q = correctEntityPoint({x, y}, *entities[size_t(module)]);
        return q.x() + q.y();
    });
}

// The mapping must agree with the reference before either is timed.
bool sameAsReference()
{
    const CMarkLocatorAction &locator = *CMarkLocatorAction::instance();
    const auto table = affineTable();
    for (int64_t i = 0; i < kPoints; i += 997) {
        double x, y, u, v;
        int module;
        jobPoint(i, x, y, module);
        const std::array<double, 6> &c = table[module];
        if (!locator.applyModuleTransform(x, y, u, v, module)
            || std::abs(u - (c[0] * x + c[1] * y + c[2])) > 1e-6 || std::abs(v - (c[3] * x + c[4] * y + c[5])) > 1e-6) {
            std::printf("point %lld of module %d maps to (%.9f, %.9f) against the reference\n", (long long)i, module,
                        u, v);
            return false;
        }
    }
    return true;
}

} // namespace

// Entities of 100 points, and the worst case of a new module at every point.
BENCHMARK(BM_applyModuleTransform)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_affineReference)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_correctEntityPoint)->Arg(100)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VisionSeams::connect(); // the cutter's correction maps through the locator, as in the program
    locateModules();
    pointsPerEntity = 1;
    if (!sameAsReference())
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
