// Hatching of a 200 x 200 mm region with three round islands at 0.05 mm
// spacing: the four scan modes (4000 lines) beside two references that clip
// the same horizontal scan lines against the region: Boost.Geometry line by
// line, and Clipper with all lines in one execution (open paths, even-odd),
// whose pieces and total length are checked against Boost's before timing;
// then the concentric and contour-offset passes over the region's entities.

#include "entities/KEntityCircle.h"
#include "entities/KEntityHatch.h"
#include "entities/KEntityPolyline.h"
#include "entities/KHatchGenerator.h"

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <cstdio>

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

// The scan lines the generator makes for the region: centred in the 200 mm
// span, y = fmod(200, spacing) / 2 + k * spacing for k = 0 .. 3999.
constexpr int kScanLines = 4000;
const double kFirstLine = std::fmod(200.0, kSpacing) / 2;
constexpr double kClipperScale = 10000; // 0.1 um units

// Pieces and total length of a set of clipped scan lines.
struct ClipResult
{
    size_t pieces = 0;
    double length = 0;
};

void report(benchmark::State &state, const ClipResult &r)
{
    state.counters["polylines"] = double(r.pieces);
    state.counters["length_mm"] = r.length;
}

void BM_scanHatch(benchmark::State &state)
{
    const std::vector<HatchContour> contours = region();
    KHatchGenerator g;
    g.spacing = kSpacing;
    g.mode = int(state.range(0));
    std::vector<HatchContour> first;
    g.makeHatchLines(contours, first);
    ClipResult r{first.size(), 0.0};
    for (const HatchContour &h : first)
        for (size_t i = 1; i < h.points.size(); ++i)
            r.length += QLineF(h.points[i - 1], h.points[i]).length();
    for (auto _ : state) {
        std::vector<HatchContour> out;
        g.makeHatchLines(contours, out);
        benchmark::DoNotOptimize(out);
    }
    report(state, r);
}

using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;

BPolygon boostRegion()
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
    return poly;
}

ClipResult boostScanClip(const BPolygon &poly)
{
    ClipResult r;
    for (int k = 0; k < kScanLines; ++k) {
        const double y = kFirstLine + k * kSpacing;
        BLine line{BPoint(-1, y), BPoint(201, y)};
        BLines out;
        bg::intersection(line, poly, out);
        r.pieces += out.size();
        r.length += bg::length(out);
        benchmark::DoNotOptimize(out);
    }
    return r;
}

void BM_boostScanClip(benchmark::State &state)
{
    const BPolygon poly = boostRegion();
    ClipResult r;
    for (auto _ : state)
        r = boostScanClip(poly);
    report(state, r);
}

ClipperLib::Paths clipperRegion()
{
    ClipperLib::Paths paths;
    for (const HatchContour &c : region()) {
        ClipperLib::Path path;
        for (const QPointF &p : c.points)
            path.push_back({ClipperLib::cInt(std::llround(p.x() * kClipperScale)),
                            ClipperLib::cInt(std::llround(p.y() * kClipperScale))});
        paths.push_back(path);
    }
    return paths;
}

ClipResult clipperScanClip(const ClipperLib::Paths &region)
{
    ClipperLib::Paths lines;
    lines.reserve(kScanLines);
    for (int k = 0; k < kScanLines; ++k) {
        const ClipperLib::cInt y = std::llround((kFirstLine + k * kSpacing) * kClipperScale);
        lines.push_back({{ClipperLib::cInt(-1 * kClipperScale), y}, {ClipperLib::cInt(201 * kClipperScale), y}});
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(region, ClipperLib::ptClip, true);
    clipper.AddPaths(lines, ClipperLib::ptSubject, false);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths pieces;
    ClipperLib::OpenPathsFromPolyTree(tree, pieces);
    ClipResult r{pieces.size(), 0.0};
    for (const ClipperLib::Path &p : pieces)
        for (size_t i = 1; i < p.size(); ++i)
            r.length += std::hypot(double(p[i].X - p[i - 1].X), double(p[i].Y - p[i - 1].Y)) / kClipperScale;
    return r;
}

// All scan lines in one Clipper execution: open subject paths against the
// region by the even-odd rule.
void BM_clipperScanClip(benchmark::State &state)
{
    const ClipperLib::Paths clip = clipperRegion();
    const ClipResult boost = boostScanClip(boostRegion());
    const ClipResult once = clipperScanClip(clip);
    if (once.pieces != boost.pieces || std::fabs(once.length - boost.length) > 1e-6 * boost.length) {
        static char message[160];
        std::snprintf(message, sizeof message, "Clipper gives %zu pieces, %.6f mm; Boost.Geometry %zu, %.6f mm",
                      once.pieces, once.length, boost.pieces, boost.length);
        state.SkipWithError(message);
        return;
    }
    ClipResult r;
    for (auto _ : state)
        r = clipperScanClip(clip);
    report(state, r);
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
BENCHMARK(BM_clipperScanClip)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
