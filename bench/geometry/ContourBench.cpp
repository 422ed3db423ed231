// Contour nesting and group ordering on many glyph outlines (many shallow
// groups) and on deeply nested squares, beside the quadratic group
// selection that the stable sort of cornerOrder replaces, and beside the
// grouping that scans every leaf left for every group (the order of both is
// compared before timing).

#include "entities/EntityContours.h"
#include "entities/EntityGeometry.h"
#include "entities/KEntityPolyline.h"
#include "tests/entities/ContourOrderReference.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

// Outlines of a few glyphs at the origin, each a closed point list.
const std::vector<std::vector<QPointF>> &glyphOutlines()
{
    // Built at the first call and kept. That call needs a living QGuiApplication, so it must not
    // come from a static initialiser.
    static const std::vector<std::vector<QPointF>> outlines = [] {
        std::vector<std::vector<QPointF>> out;
        // Qt substitutes another font when this one is not installed, and the outlines, and with
        // them the timings, then differ.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(10);
        QPainterPath path;
        path.addText(QPointF(0, 0), font, QStringLiteral("B8OAgR"));
        // Letters with holes give the nesting inner rings to find beside the outer ones.
        for (const KEntityHandle &e : pathToPolygons(path, 0.01, false))
            out.push_back(e->toPoints(0.01));
        return out;
    }();
    return outlines;
}

// About n glyph outlines laid out in rows of text.
QList<KEntityHandle> glyphText(int n)
{
    // The result has exactly n outlines, cut off in the middle of a word if need be. The outer
    // loop ends on the count alone, so glyphOutlines() has to supply at least one outline.
    QList<KEntityHandle> out;
    const auto &outlines = glyphOutlines();
    for (int row = 0; out.size() < n; ++row) {
        for (int col = 0; col < 20 && out.size() < n; ++col) {
            // One column is the whole word, shifted by 45 per column and 14 per row.
            for (const std::vector<QPointF> &o : outlines) {
                std::vector<QPointF> moved;
                moved.reserve(o.size());
                for (const QPointF &p : o)
                    moved.emplace_back(p.x() + col * 45.0, p.y() + row * 14.0);
                out.append(polylineFromPoints(moved));
                if (out.size() >= n)
                    break;
            }
        }
    }
    return out;
}

// Squares around the origin with half sides 1, 2, .. n, innermost first. Neighbouring borders are
// 1 apart and never touch, so the nesting is n deep; the first corner is repeated to close the
// ring.
QList<KEntityHandle> nestedSquares(int n)
{
    QList<KEntityHandle> out;
    for (int i = 0; i < n; ++i) {
        const double h = 1.0 + i;
        out.append(polylineFromPoints({{-h, -h}, {h, -h}, {h, h}, {-h, h}, {-h, -h}}));
    }
    return out;
}

// The input is built before the loop, and the result lists are new in each iteration so that
// nothing piles up between runs.
void BM_nestGlyphs(benchmark::State &state)
{
    const QList<KEntityHandle> input = glyphText(int(state.range(0)));
    for (auto _ : state) {
        QList<ContourRing> even, odd;
        nestContours(input, even, odd, 0.01, true);
        benchmark::DoNotOptimize(even);
    }
    // The size given here is what the Complexity() fit of the registration works with.
    state.SetComplexityN(state.range(0));
}

void BM_orderGlyphs(benchmark::State &state)
{
    const QList<KEntityHandle> input = glyphText(int(state.range(0)));
    for (auto _ : state) {
        QList<QList<KEntityHandle>> groups;
        orderContours(input, groups, 0.01);
        benchmark::DoNotOptimize(groups);
    }
    state.SetComplexityN(state.range(0));
}

// Reference: the grouping that scans all leaves left for every group.
void BM_orderGlyphsScan(benchmark::State &state)
{
    const QList<KEntityHandle> input = glyphText(int(state.range(0)));
    QList<QList<KEntityHandle>> indexed, scanned;
    // Both groupings run once untimed; on a difference the benchmark reports an error and returns
    // before its loop, as a time for a different result would say nothing.
    orderContours(input, indexed, 0.01);
    ContourOrderReference::orderContoursByScan(input, scanned, 0.01);
    if (!ContourOrderReference::sameGroups(indexed, scanned)) {
        state.SkipWithError("the indexed grouping differs from the scan");
        return;
    }
    for (auto _ : state) {
        QList<QList<KEntityHandle>> groups;
        ContourOrderReference::orderContoursByScan(input, groups, 0.01);
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = double(scanned.size());
    state.SetComplexityN(state.range(0));
}

// The counterpart to the glyphs: a ring lies inside all the larger ones instead of in a shallow
// group.
void BM_nestSquares(benchmark::State &state)
{
    const QList<KEntityHandle> input = nestedSquares(int(state.range(0)));
    for (auto _ : state) {
        QList<ContourRing> even, odd;
        nestContours(input, even, odd, 0.01, true);
        benchmark::DoNotOptimize(even);
    }
    state.SetComplexityN(state.range(0));
}

void BM_orderSquares(benchmark::State &state)
{
    const QList<KEntityHandle> input = nestedSquares(int(state.range(0)));
    for (auto _ : state) {
        QList<QList<KEntityHandle>> groups;
        orderContours(input, groups, 0.01);
        benchmark::DoNotOptimize(groups);
    }
    state.SetComplexityN(state.range(0));
}

// Scattered but repeatable centres, x in 0..499.5 and y in 0..194; i = 1 gives (459.5, 152.75).
// The product i * 104729 fits an int up to i = 20505, well above the 5000 registered below.
std::vector<QPointF> groupCentres(int n)
{
    std::vector<QPointF> c;
    for (int i = 0; i < n; ++i)
        c.emplace_back((i * 7919) % 1000 * 0.5, (i * 104729) % 777 * 0.25);
    return c;
}

// Runs on the same centres as BM_groupOrderSelection, so the two times can be set side by side.
void BM_groupOrderStableSort(benchmark::State &state)
{
    const std::vector<QPointF> centres = groupCentres(int(state.range(0)));
    for (auto _ : state) {
        std::vector<int> order = cornerOrder(centres);
        benchmark::DoNotOptimize(order);
    }
    state.SetComplexityN(state.range(0));
}

// Reference: take the nearest group again and again (ties keep the earlier).
void BM_groupOrderSelection(benchmark::State &state)
{
    const std::vector<QPointF> centres = groupCentres(int(state.range(0)));
    for (auto _ : state) {
        // The selection uses this list up, so it is filled anew in each iteration and that cost is
        // part of the time.
        std::vector<int> left(centres.size());
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = int(i);
        std::vector<int> order;
        // Scans what is left once per pick, n * (n + 1) / 2 distances in all: 781875 for 1250
        // groups.
        while (!left.empty()) {
            // Distances here are about 1.4 million, far below this start value, so the first
            // candidate is accepted and at is a real pick.
            double best = 1e10;
            std::size_t at = 0;
            for (std::size_t i = 0; i < left.size(); ++i) {
                const QPointF &c = centres[std::size_t(left[i])];
                // Distance to the far corner (-1000000, -1000000). The strict comparison below
                // lets the earlier of two equal groups win, as a stable sort does.
                const double d = std::hypot(c.x() + 1000000, c.y() + 1000000);
                if (d < best) {
                    best = d;
                    at = i;
                }
            }
            order.push_back(left[at]);
            left.erase(left.begin() + long(at));
        }
        benchmark::DoNotOptimize(order);
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_nestGlyphs)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();
// The fit is held to n log n here and to n squared for the scan, while a bare Complexity() picks
// the best fitting curve itself.
BENCHMARK(BM_orderGlyphs)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
BENCHMARK(BM_orderGlyphsScan)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNSquared);
BENCHMARK(BM_nestSquares)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_orderSquares)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_groupOrderStableSort)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_groupOrderSelection)->Arg(1250)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond)->Complexity();

int main(int argc, char **argv)
{
    // Glyph outlines need the font database of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is loaded in this constructor, so the variable must be set before it;
    // offscreen lets the program run without a display.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
