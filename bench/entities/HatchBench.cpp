// Hatching of a 200 x 200 mm region with three round islands at 0.05 mm
// spacing: the four scan modes (4000 lines) beside a plain Boost.Geometry
// clip of the same horizontal scan lines against the region, and the
// concentric and contour-offset passes over the region's entities.

#include "entities/KEntityCircle.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "entities/KHatchGenerator.h"

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>

namespace bg = boost::geometry;

namespace {

constexpr double kSpacing = 0.05;
constexpr int kCircleSegments = 720;

HatchContour circle(double cx, double cy, double r, bool clockwise)
{
    HatchContour c;
    c.closed = true;
    for (int i = 0; i < kCircleSegments; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / kCircleSegments;
        c.addPoint(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return c;
}

std::vector<HatchContour> region()
{
    HatchContour outer;
    outer.closed = true;
    outer.addPoint(0, 0);
    outer.addPoint(200, 0);
    outer.addPoint(200, 200);
    outer.addPoint(0, 200);
    return {outer, circle(50, 50, 30, true), circle(140, 70, 40, true), circle(90, 150, 35, true)};
}

void BM_scanHatch(benchmark::State &state)
{
    const std::vector<HatchContour> contours = region();
    KHatchGenerator g;
    g.spacing = kSpacing;
    g.mode = int(state.range(0));
    size_t lines = 0;
    for (auto _ : state) {
        std::vector<HatchContour> out;
        g.makeHatchLines(contours, out);
        lines = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["polylines"] = double(lines);
}

using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;

void BM_boostScanClip(benchmark::State &state)
{
    BPolygon poly;
    const std::vector<HatchContour> contours = region();
    for (size_t i = 0; i < contours.size(); ++i) {
        bg::model::ring<BPoint> r;
        for (const QPointF &p : contours[i].points)
            r.push_back(BPoint(p.x(), p.y()));
        r.push_back(r.front());
        if (i == 0)
            poly.outer() = r;
        else
            poly.inners().push_back(r);
    }
    bg::correct(poly);
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (double y = 0; y < 200; y += kSpacing) {
            BLine line{BPoint(-1, y), BPoint(201, y)};
            BLines out;
            bg::intersection(line, poly, out);
            pieces += out.size();
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["polylines"] = double(pieces);
}

QList<KEntityHandle> regionEntities()
{
    return {
        KEntityHandle(new KEntityPolyline({{0, 0, 0}, {200, 0, 0}, {200, 200, 0}, {0, 200, 0}, {0, 0, 0}})),
        KEntityHandle(new KEntityCircle(50, 50, 30, 0, false)),
        KEntityHandle(new KEntityCircle(140, 70, 40, 0, false)),
        KEntityHandle(new KEntityCircle(90, 150, 35, 0, false)),
    };
}

// Whole passes from the boundary entities, contour preparation included:
// kind 0 shows what nesting and sampling add to the scan. Kind 3 runs until the region is used up; kind 4 makes 2000 offsets per
// loop (the square is used up after 2000, the islands keep growing).
void BM_hatchPass(benchmark::State &state)
{
    const QList<KEntityHandle> boundaries = regionEntities();
    KHatchParam p;
    p.enable = true;
    p.type = int(state.range(0));
    p.distance = kSpacing;
    p.insetCount = p.type == KHatchParam::ContourOffsets ? 2000 : 0;
    int loops = 0;
    for (auto _ : state) {
        const QList<KEntityHandle> lines = buildHatchLines(boundaries, p, KEntityHatch::hatchTolerance);
        loops = 0;
        for (const KEntityHandle &e : lines)
            loops += e->type() == KEntity::Group ? e->flattenChildren().size() : 1;
        benchmark::DoNotOptimize(lines);
    }
    state.counters["loops"] = double(loops);
}

} // namespace

BENCHMARK(BM_hatchPass)->ArgName("kind")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hatchPass)->ArgName("kind")->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_scanHatch)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_boostScanClip)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
