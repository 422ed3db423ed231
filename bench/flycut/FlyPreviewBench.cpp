// The flying-path preview's nesting of closed outlines into shapes with
// holes, on 5 000 and 20 000 rings (16-gons): concentric pairs on a grid, and
// random overlapping ones. The box-filtered search beside the quadratic one
// (the same result) and beside Clipper's PolyTree nesting of the same rings
// (even-odd union), whose shape and hole counts are checked against ours on
// the concentric pairs before timing.

#include "flycut/Fly2DPreview.h"

#include "entities/KEntityPolyline.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

constexpr int kSides = 16;
constexpr double kClipperScale = 10000; // 0.1 um units

QList<QPointF> polygon(double cx, double cy, double r)
{
    QList<QPointF> points;
    for (int i = 0; i < kSides; ++i) {
        const double a = 2 * M_PI * i / kSides;
        points.append(QPointF(cx + r * std::cos(a), cy + r * std::sin(a)));
    }
    return points;
}

KEntityHandle ring(double cx, double cy, double r)
{
    QList<KPolylineVertex> vertices;
    for (const QPointF &p : polygon(cx, cy, r))
        vertices.append({p.x(), p.y(), 0});
    KEntityHandle e(new KEntityPolyline(vertices));
    e->setFlag(KEntity::Closed, true);
    return e;
}

struct Input
{
    QList<KEntityHandle> ents;
    ClipperLib::Paths paths; // the same rings for Clipper
};

void add(Input &input, double cx, double cy, double r)
{
    input.ents.append(ring(cx, cy, r));
    ClipperLib::Path path;
    for (const QPointF &p : polygon(cx, cy, r))
        path.push_back({ClipperLib::cInt(std::llround(p.x() * kClipperScale)),
                        ClipperLib::cInt(std::llround(p.y() * kClipperScale))});
    input.paths.push_back(path);
}

// count / 2 pairs of concentric rings, 10 mm apart on a square grid.
Input concentricPairs(int count)
{
    Input input;
    const int side = int(std::ceil(std::sqrt(count / 2.0)));
    for (int i = 0; i < count / 2; ++i) {
        const double cx = 10.0 * (i % side), cy = 10.0 * (i / side);
        add(input, cx, cy, 4);
        add(input, cx, cy, 2);
    }
    return input;
}

// count rings of radius 0.5 to 6 mm spread over a square where they overlap
// and nest at random.
Input randomOverlaps(int count)
{
    Input input;
    QRandomGenerator random(174);
    const double span = 10.0 * std::sqrt(double(count));
    for (int i = 0; i < count; ++i)
        add(input, random.bounded(span), random.bounded(span), 0.5 + random.bounded(5.5));
    return input;
}

const Input &input(int kind, int count)
{
    static std::map<std::pair<int, int>, Input> cache;
    auto it = cache.find({kind, count});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(kind, count), kind == 0 ? concentricPairs(count) : randomOverlaps(count))
                 .first;
    return it->second;
}

struct Nesting
{
    int shapes = 0;
    int holes = 0;
};

Nesting clipperNesting(const ClipperLib::Paths &paths)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    Nesting n;
    for (ClipperLib::PolyNode *node = tree.GetFirst(); node; node = node->GetNext())
        ++(node->IsHole() ? n.holes : n.shapes);
    return n;
}

Nesting ourNesting(const QList<QPainterPath> &paths)
{
    Nesting n;
    n.shapes = paths.size();
    for (const QPainterPath &path : paths)
        for (int i = 1; i < path.elementCount(); ++i)
            n.holes += path.elementAt(i).isMoveTo() ? 1 : 0;
    return n;
}

// On the concentric pairs every ring is a shape or a hole of its pair.
void checkAgainstClipper(int count)
{
    const Input &in = input(0, count);
    const Nesting ours = ourNesting(Fly2DPreview::buildPaths(in.ents));
    const Nesting theirs = clipperNesting(in.paths);
    if (ours.shapes != theirs.shapes || ours.holes != theirs.holes || ours.shapes != count / 2) {
        std::fprintf(stderr, "nesting differs: ours %d shapes %d holes, Clipper %d shapes %d holes\n", ours.shapes,
                     ours.holes, theirs.shapes, theirs.holes);
        std::exit(1);
    }
}

void BM_nestBoxFiltered(benchmark::State &state)
{
    const Input &in = input(int(state.range(0)), int(state.range(1)));
    if (state.range(0) == 0)
        checkAgainstClipper(int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Fly2DPreview::buildPaths(in.ents, Fly2DPreview::Search::BoxFiltered));
}

void BM_nestQuadratic(benchmark::State &state)
{
    const Input &in = input(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Fly2DPreview::buildPaths(in.ents, Fly2DPreview::Search::Quadratic));
}

void BM_nestClipperPolyTree(benchmark::State &state)
{
    const Input &in = input(int(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(clipperNesting(in.paths));
}

// kind 0: concentric pairs, 1: random overlaps.
void sizes(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"kind", "rings"});
    for (int kind : {0, 1})
        for (int count : {5000, 20000})
            b->Args({kind, count});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_nestBoxFiltered)->Apply(sizes);
BENCHMARK(BM_nestQuadratic)->Apply(sizes)->Iterations(1);
BENCHMARK(BM_nestClipperPolyTree)->Apply(sizes);

BENCHMARK_MAIN();
