// The nine sorted copies on drawings of small lines, open polylines, circles
// and rectangles (one in five holding a circle) over 3000 x 1500 units, and on
// 20 000 concentric squares, beside the plain reference of the tests (linear
// scans, one pass per drawing unit, the nesting step level by level) on the
// same input. Cut paths are built once before timing, as the canvas has done
// in the editor by the time an operator sorts.

#include "editor/EditorSeams.h"
#include "editor/KEntitySorter.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "entities/KEntityRectangle.h"
#include "tests/editor/SortReference.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

QList<KEntityHandle> drawing(int count)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> x(0, 3000), y(0, 1500), len(0.5, 12), unit(-1, 1);
    std::uniform_int_distribution<int> kind(0, 3), vertices(3, 8);
    QList<KEntityHandle> out;
    out.reserve(count);
    while (out.size() < count) {
        const double px = x(rng), py = y(rng);
        switch (kind(rng)) {
        case 0:
            out << KEntityHandle(new KEntityLine(px, py, px + len(rng) * unit(rng), py + len(rng) * unit(rng)));
            break;
        case 1: {
            QList<KPolylineVertex> v{{px, py, 0}};
            for (int n = vertices(rng); n > 1; --n)
                v.append({v.last().x + len(rng) * unit(rng), v.last().y + len(rng) * unit(rng), 0});
            out << KEntityHandle(new KEntityPolyline(v));
            break;
        }
        case 2:
            out << KEntityHandle(new KEntityCircle(px, py, len(rng) / 2, 0, false));
            break;
        default: {
            const double w = len(rng), h = len(rng);
            out << KEntityHandle(new KEntityRectangle(px, py, w, h, 0, 0, false, 0));
            if (out.size() % 5 == 0 && out.size() < count)
                out << KEntityHandle(new KEntityCircle(px, py, std::min(w, h) / 4, 0, false));
        }
        }
    }
    for (const KEntityHandle &e : out) {
        e->startPoint(); // the cut-path caches
        e->endPoint();
    }
    return out;
}

QList<KEntityHandle> concentricSquares(int count)
{
    QList<KEntityHandle> out;
    for (int i = 1; i <= count; ++i)
        out << KEntityHandle(new KEntityRectangle(0, 0, 2 * i, 2 * i, 0, 0, false, 0));
    std::shuffle(out.begin(), out.end(), std::mt19937(5));
    for (const KEntityHandle &e : out)
        e->startPoint();
    return out;
}

const QList<KEntityHandle> &cachedDrawing(int count)
{
    static std::map<int, QList<KEntityHandle>> drawings;
    auto it = drawings.find(count);
    if (it == drawings.end())
        it = drawings.emplace(count, drawing(count)).first;
    return it->second;
}

const QList<KEntityHandle> &cachedSquares()
{
    static const QList<KEntityHandle> squares = concentricSquares(20000);
    return squares;
}

KEntitySorter::Options plain()
{
    return KEntitySorter::Options();
}

void BM_sorted(benchmark::State &state)
{
    const auto order = KEntitySorter::Order(state.range(0));
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(1)));
    for (auto _ : state) {
        QList<KEntityHandle> out = KEntitySorter::sorted(input, order, plain());
        benchmark::DoNotOptimize(out);
    }
}

void BM_sortedReference(benchmark::State &state)
{
    const int order = int(state.range(0));
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(1)));
    for (auto _ : state) {
        QList<KEntityHandle> out = SortReference::sorted(input, order, false, false);
        benchmark::DoNotOptimize(out);
    }
}

void BM_concentricSquares(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedSquares();
    for (auto _ : state) {
        QList<KEntityHandle> out = KEntitySorter::sorted(input, KEntitySorter::Order(state.range(0)), plain());
        benchmark::DoNotOptimize(out);
    }
}

void BM_concentricSquaresReference(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedSquares();
    for (auto _ : state) {
        QList<KEntityHandle> out = SortReference::sorted(input, int(state.range(0)), false, false);
        benchmark::DoNotOptimize(out);
    }
}

void allOrders(benchmark::internal::Benchmark *b)
{
    for (int n : {10000, 100000}) {
        for (int order = 1; order <= 9; ++order)
            b->Args({order, n});
    }
}

void referenceOrders(benchmark::internal::Benchmark *b)
{
    for (int order = 1; order <= 9; ++order)
        b->Args({order, 10000});
    // At 100 000 the plain nesting step alone takes seconds in every order.
    b->Args({1, 100000});
    b->Args({2, 100000});
}

} // namespace

BENCHMARK(BM_sorted)->Apply(allOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sortedReference)->Apply(referenceOrders)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_concentricSquares)->Arg(2)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_concentricSquaresReference)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    EditorSeams::connect(); // the seams below editor, as the program connects them
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
