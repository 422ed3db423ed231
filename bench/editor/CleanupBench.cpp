// The split and clean-up passes on 10 000 and 50 000 segments: a grid of
// staircase polylines (ten segments each), one segment in five repeated as a
// separate line (exact duplicate or shifted along itself so it overlaps), and
// short random lines crossing the grid; a grid of round parts; and a grid of
// closed part outlines with short corner pieces, half of them drawn twice.
// Beside each pass the plain reference
// of the tests on the same input: every pair tested, a cut or merged result
// tested again against all that is left, ends found by scanning every end.

#include "editor/DrawingCleanup.h"
#include "entities/KEntityArc.h"
#include "entities/KEntityCircle.h"
#include "entities/KEntityLine.h"
#include "entities/KEntityPolyline.h"
#include "tests/editor/CleanupReference.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

constexpr int SegmentsPerPolyline = 10;
constexpr double Step = 5;
constexpr double Pitch = 60;

QList<KEntityHandle> drawing(int segments)
{
    std::mt19937 rng(69);
    std::uniform_real_distribution<double> unit(0, 1);
    const int polylines = segments / 13;
    const int columns = int(std::ceil(std::sqrt(double(polylines))));
    QList<KEntityHandle> out;
    QList<KEntityHandle> repeats;
    for (int k = 0; k < polylines; ++k) {
        const double x0 = (k % columns) * Pitch, y0 = (k / columns) * Pitch;
        QList<KPolylineVertex> v{{x0, y0, 0}};
        for (int s = 0; s < SegmentsPerPolyline; ++s) {
            const KPolylineVertex &last = v.last();
            v.append(s % 2 == 0 ? KPolylineVertex{last.x + Step, last.y, 0} : KPolylineVertex{last.x, last.y + Step, 0});
            if (s % 5 != 2)
                continue;
            // One segment in five comes again as a line of its own.
            const KPolylineVertex &a = v[v.size() - 2], &b = v.last();
            const double shift = unit(rng) < 0.5 ? 0 : 0.4;
            const double dx = (b.x - a.x) * shift, dy = (b.y - a.y) * shift;
            repeats << KEntityHandle(new KEntityLine(a.x + dx, a.y + dy, b.x + dx, b.y + dy));
        }
        out << KEntityHandle(new KEntityPolyline(v));
    }
    out += repeats;
    const double width = columns * Pitch;
    std::uniform_real_distribution<double> x(0, width), angle(0, 2 * M_PI);
    const int crossing = segments - polylines * SegmentsPerPolyline - repeats.size();
    for (int i = 0; i < crossing; ++i) {
        const double px = x(rng), py = x(rng), a = angle(rng);
        out << KEntityHandle(new KEntityLine(px, py, px + 3 * std::cos(a), py + 3 * std::sin(a)));
    }
    return out;
}

// Round parts: per cell a circle, two arcs on it (one with angles past 2 pi,
// one clockwise with its centre 0.003 off), a closed polyline of two half
// turns with one of them again as an arc, and a wave of four half turns
// whose ends lie 0.005 apart (18 segments a cell).
QList<KEntityHandle> arcDrawing(int segments)
{
    std::mt19937 rng(70);
    std::uniform_real_distribution<double> unit(0, 1);
    const int cells = segments / 18;
    const int columns = int(std::ceil(std::sqrt(double(cells))));
    QList<KEntityHandle> out;
    for (int k = 0; k < cells; ++k) {
        const double cx = (k % columns) * Pitch, cy = (k / columns) * Pitch;
        out << KEntityHandle(new KEntityCircle(cx, cy, 5, 2 * M_PI * unit(rng), false));
        const double s = 5 + 2 * unit(rng), w = 1 + 3 * unit(rng);
        out << KEntityHandle(new KEntityArc(cx, cy, 5, s, s + w));
        const double s2 = 2 * M_PI * unit(rng), w2 = 1 + 3 * unit(rng);
        out << KEntityHandle(new KEntityArc(cx + 0.003, cy, 5, s2 + w2, s2));
        out << KEntityHandle(new KEntityPolyline({{cx + 8, cy, 1}, {cx - 8, cy, 1}, {cx + 8, cy, 0}}));
        out << KEntityHandle(new KEntityArc(cx, cy, 8, 0.5 * unit(rng), M_PI));
        for (int i = 0; i < 4; ++i) {
            const double x = cx - 20 + 4 * i + 0.005 * i;
            out << KEntityHandle(new KEntityArc(x + 2, cy + 15, 2, i % 2 ? 0 : M_PI, i % 2 ? M_PI : 0));
        }
        // The rest of the cell's segments as short lines around it.
        for (int i = 0; i < 7; ++i)
            out << KEntityHandle(new KEntityLine(cx + 12 + i, cy - 12, cx + 12.5 + i, cy - 11));
    }
    return out;
}

// Part outlines: per cell a closed 20 mm square as CAD programs leave them, a
// chamfer of 0.005 at one corner, a fillet of 0.004 at another and a side
// that runs to the third and 0.015 back along itself, 0.003 off it; every other
// cell the square again 0.005 to the side, started at another corner and
// drawn the other way round. The cells stand in columns, left sides in line.
QList<KEntityHandle> outlineDrawing(int segments)
{
    const int cells = segments / 10;
    const int columns = int(std::ceil(std::sqrt(double(cells))));
    constexpr double Cell = 30;
    const double fillet = std::tan(M_PI / 8);
    QList<KEntityHandle> out;
    for (int k = 0; k < cells; ++k) {
        const double x = (k % columns) * Cell, y = (k / columns) * Cell;
        auto *square = new KEntityPolyline({{x, y, 0},
                                                  {x + 19.995, y, 0},
                                                  {x + 20, y + 0.005, 0},
                                                  {x + 20, y + 19.996, fillet},
                                                  {x + 19.996, y + 20, 0},
                                                  {x, y + 20, 0},
                                                  {x + 0.015, y + 19.997, 0},
                                                  {x, y, 0}});
        out << KEntityHandle(square);
        if (k % 2)
            continue;
        QList<KPolylineVertex> back = square->reversedVertices();
        back.removeLast();
        QList<KPolylineVertex> copy = back.mid(3) + back.mid(0, 3);
        copy << KPolylineVertex{copy.first().x, copy.first().y, 0};
        for (KPolylineVertex &c : copy) {
            c.x += 0.004;
            c.y += 0.003;
        }
        out << KEntityHandle(new KEntityPolyline(copy));
    }
    return out;
}

template <QList<KEntityHandle> (*Make)(int)>
const QList<KEntityHandle> &cached(int segments)
{
    static std::map<int, QList<KEntityHandle>> drawings;
    auto it = drawings.find(segments);
    if (it == drawings.end())
        it = drawings.emplace(segments, Make(segments)).first;
    return it->second;
}

const QList<KEntityHandle> &cachedDrawing(int segments)
{
    return cached<drawing>(segments);
}

template <QList<KEntityHandle> (*Make)(int)>
void BM_dropOverlap(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cached<Make>(int(state.range(0)));
    int merges = 0;
    for (auto _ : state) {
        QList<KEntityHandle> out = overlapPass(input, 0.01, &merges);
        benchmark::DoNotOptimize(out);
    }
    state.counters["merges"] = merges;
}

// Overlap, then join on what it left, as opening a drawing runs them.
void BM_cleanupOutlines(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cached<outlineDrawing>(int(state.range(0)));
    size_t closed = 0;
    for (auto _ : state) {
        QList<KEntityHandle> out = joinPass(overlapPass(input, 0.01), 0.01);
        closed = size_t(std::count_if(out.begin(), out.end(), [](const KEntityHandle &e) { return e->isClosed(); }));
        benchmark::DoNotOptimize(out);
    }
    state.counters["closed"] = double(closed);
}

void BM_dropOverlapReference(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(0)));
    int merges = 0;
    for (auto _ : state) {
        auto out = CleanupReference::overlapScan(input, 0.01, &merges);
        benchmark::DoNotOptimize(out);
    }
    state.counters["merges"] = merges;
}

void BM_mergePolyline(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(0)));
    size_t chains = 0;
    for (auto _ : state) {
        QList<KEntityHandle> out = joinPass(input, 0.01);
        chains = size_t(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.counters["polylines"] = double(chains);
}

void BM_mergePolylineArcs(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cached<arcDrawing>(int(state.range(0)));
    size_t chains = 0;
    for (auto _ : state) {
        QList<KEntityHandle> out = joinPass(input, 0.01);
        chains = size_t(out.size());
        benchmark::DoNotOptimize(out);
    }
    state.counters["polylines"] = double(chains);
}

void BM_mergePolylineReference(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(0)));
    size_t chains = 0;
    for (auto _ : state) {
        auto out = CleanupReference::joinScan(input, 0.01);
        chains = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["polylines"] = double(chains);
}

void BM_splitIntersect(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(0)));
    int cuts = 0;
    for (auto _ : state) {
        QList<KEntityHandle> out = splitIntersections(input, 0.01, &cuts);
        benchmark::DoNotOptimize(out);
    }
    state.counters["cuts"] = cuts;
}

void BM_splitIntersectReference(benchmark::State &state)
{
    const QList<KEntityHandle> &input = cachedDrawing(int(state.range(0)));
    int cuts = 0;
    for (auto _ : state) {
        auto out = CleanupReference::splitScan(input, 0.01, &cuts);
        benchmark::DoNotOptimize(out);
    }
    state.counters["cuts"] = cuts;
}

} // namespace

BENCHMARK(BM_dropOverlap<drawing>)->Name("BM_dropOverlap")->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dropOverlap<arcDrawing>)->Name("BM_dropOverlapArcs")->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dropOverlap<outlineDrawing>)
    ->Name("BM_dropOverlapOutlines")
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_cleanupOutlines)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
// The overlap reference tests every nearly parallel pair: quadratic, it runs at 10 000 only.
BENCHMARK(BM_dropOverlapReference)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_mergePolyline)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mergePolylineArcs)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_mergePolylineReference)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_splitIntersect)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_splitIntersectReference)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
