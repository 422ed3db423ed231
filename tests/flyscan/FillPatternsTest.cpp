// Fill patterns: regions from contours, line hatch, stroke grid, spiral,
// radial rays and annuli, wobble circles; and a cross-check of the cut
// lengths against Boost.Geometry on random star polygons with holes.

#include "flyscan/FillPatterns.h"
#include "flyscan/ParallelClip.h"
#include "flyscan/RegionGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <set>
#include <vector>

using namespace NS_ORV_OFS2;
namespace bg = boost::geometry;
namespace rg = NS_ORV_OFS2::RegionGeometry;

namespace NS_ORV_OFS2 {
void PrintTo(const TPathPoint &p, std::ostream *os);
} // namespace NS_ORV_OFS2

namespace {

constexpr double kPi = 3.14159265358979323846;

ScanPath rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

ScanPath counterClockwise(ScanPath ring)
{
    std::reverse(ring.begin(), ring.end());
    return ring;
}

ScanPath disc(double cx, double cy, double r, int n = 720)
{
    ScanPath ring;
    for (int i = 0; i <= n; ++i) {
        const double a = -2 * kPi * (i % n) / n; // clockwise
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return ring;
}

double length(const ScanPath &path)
{
    double s = 0;
    for (size_t i = 1; i < path.size(); ++i)
        s += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    return s;
}

double totalLength(const std::vector<ScanPath> &paths)
{
    double s = 0;
    for (const ScanPath &p : paths)
        s += length(p);
    return s;
}

TIfovPlanPara spacing(double d)
{
    TIfovPlanPara para;
    para.fFillSpacing = d;
    return para;
}

TEST(BuildRegions, NestedSquaresAlternateBetweenRegionsAndHoles)
{
    // Given inner first and in both orientations.
    const std::vector<FillRegion> regions = BuildRegions(
        {counterClockwise(rectangle(4.5, 4.5, 5.5, 5.5)), rectangle(3, 3, 7, 7), counterClockwise(rectangle(0, 0, 10, 10))});
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].outer, rectangle(0, 0, 10, 10));
    ASSERT_EQ(regions[0].holes.size(), 1u);
    EXPECT_LT(rg::SignedRingSum(regions[0].holes[0]), 0);
    EXPECT_NEAR(std::fabs(rg::SignedRingSum(regions[0].holes[0])), 16, 1e-12);
    EXPECT_EQ(regions[1].outer, rectangle(4.5, 4.5, 5.5, 5.5));
    EXPECT_TRUE(regions[1].holes.empty());
    for (const FillRegion &region : regions)
        EXPECT_TRUE(bg::is_valid(rg::ToPolygon(region)));
}

TEST(BuildRegions, RingsAreClosedAndClockwiseAndShortContoursDropped)
{
    const ScanPath triangle{{0, 0}, {4, 0}, {0, 3}}; // counter-clockwise, open
    const std::vector<FillRegion> regions = BuildRegions({triangle, {}, {{1, 1}}});
    ASSERT_EQ(regions.size(), 1u);
    const ScanPath expected{{0, 0}, {0, 3}, {4, 0}, {0, 0}};
    EXPECT_EQ(regions[0].outer, expected);
    EXPECT_GT(rg::SignedRingSum(regions[0].outer), 0);

    // Ends equal up to rounding count as closed: no point is added.
    const ScanPath nearlyClosed{{100, 100}, {100, 110}, {110, 110}, {110, 100}, {100 + 1e-14, 100}};
    EXPECT_EQ(BuildRegions({nearlyClosed})[0].outer.size(), 5u);
    EXPECT_TRUE(BuildRegions({}).empty());
}

TEST(BuildRegions, DisjointRingsAreRegionsAndTwoHolesShareTheirRegion)
{
    const std::vector<FillRegion> regions = BuildRegions(
        {rectangle(0, 0, 10, 10), rectangle(20, 0, 25, 5), rectangle(1, 1, 2, 2), rectangle(5, 5, 6, 6)});
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].holes.size(), 2u);
    EXPECT_TRUE(regions[1].holes.empty());
}

TEST(MakeLineHatch, LinesSpreadStrictlyInsideTheBoxAlternating)
{
    const std::vector<FillRegion> box{{rectangle(2, 0, 12, 5), {}}};
    const std::vector<ScanPath> lines = MakeLineHatch(box, spacing(1), true);
    ASSERT_EQ(lines.size(), 10u);
    std::vector<double> xs;
    for (const ScanPath &line : lines) {
        ASSERT_EQ(line.size(), 2u);
        EXPECT_NEAR(line[0].x, line[1].x, 1e-12);
        EXPECT_NEAR(std::fabs(line[1].y - line[0].y), 5, 1e-9);
        xs.push_back(line[0].x);
    }
    std::vector<double> sorted = xs;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 1; i <= 10; ++i)
        EXPECT_NEAR(sorted[size_t(i - 1)], 2 + i * 10.0 / 11, 0.0005);
    // In x order, upward and downward by turns.
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t rank = size_t(std::find(sorted.begin(), sorted.end(), xs[i]) - sorted.begin());
        EXPECT_EQ(lines[i][1].y > lines[i][0].y, rank % 2 == 0) << "line at x " << xs[i];
    }

    const std::vector<ScanPath> rows = MakeLineHatch(box, spacing(1), false);
    ASSERT_EQ(rows.size(), 5u);
    for (const ScanPath &row : rows)
        EXPECT_NEAR(std::fabs(row[1].x - row[0].x), 10, 1e-9);
    EXPECT_TRUE(MakeLineHatch(box, spacing(20), true).empty());
    EXPECT_TRUE(MakeLineHatch({}, spacing(1), true).empty());
}

TEST(MakeStrokeGrid, ColumnsStartHalfAStepInsideAndTheLastFallsBeyond)
{
    // W = 10, d = 3: four columns at step 10/3, the fourth beyond the box.
    const std::vector<FillRegion> box{{rectangle(0, 0, 10, 5), {}}};
    const std::vector<ScanPath> strokes = MakeStrokeGrid(box, spacing(3));
    ASSERT_EQ(strokes.size(), 3u);
    const double xs[] = {5.0 / 3, 5, 25.0 / 3};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(strokes[i][0].x, xs[i], 0.0005);
        EXPECT_NEAR(length(strokes[i]), 5, 0.001);
    }
    // Band 0 starts with a reversed stroke and runs as a serpentine.
    EXPECT_NEAR(strokes[0][0].y, 5, 0.0005);
    EXPECT_NEAR(strokes[1][0].y, 0, 0.0005);
    EXPECT_NEAR(strokes[2][0].y, 5, 0.0005);
}

TEST(MakeStrokeGrid, SplitBandsOverlapByTheCompensation)
{
    // Slow platform: bands of at most the scanner field (S = 4): H = 10 gives
    // three bands of 10/3, each stroke 0.5 longer than its band; ten columns
    // at step 10/9, the last beyond the box.
    TIfovPlanPara para = spacing(1);
    para.fHalfScanner = 2;
    para.fProcVel = 500;
    para.fPlatVel = 100;
    para.fCompValue = 0.5;
    const std::vector<FillRegion> box{{rectangle(0, 0, 10, 10), {}}};
    const std::vector<ScanPath> strokes = MakeStrokeGrid(box, para);
    ASSERT_EQ(strokes.size(), 27u);
    const double v = 10.0 / 3;
    for (size_t i = 0; i < strokes.size(); ++i) {
        const size_t band = i / 9;
        const double lo = std::min(strokes[i][0].y, strokes[i][1].y);
        const double hi = std::max(strokes[i][0].y, strokes[i][1].y);
        EXPECT_NEAR(lo, band * v, 0.0005) << "stroke " << i;
        EXPECT_NEAR(hi, std::min(10.0, band * v + v + 0.5), 0.0005) << "stroke " << i;
    }
    // The second band is cut reversed and taken backward: it starts where
    // the first band ended.
    EXPECT_NEAR(strokes[9][0].x, strokes[8][1].x, 1e-9);

    // Not split: one band the whole height; cross fill adds the rows.
    para.fProcVel = 100;
    EXPECT_EQ(MakeStrokeGrid(box, para).size(), 9u);
    para.bCrossFill = true;
    const std::vector<ScanPath> cross = MakeStrokeGrid(box, para);
    ASSERT_EQ(cross.size(), 18u);
    for (size_t i = 9; i < 18; ++i)
        EXPECT_NEAR(cross[i][0].y, cross[i][1].y, 1e-12);
}

TEST(MakeSpiralFill, ArchimedeanSpiralFromTheCentreCutToTheRegion)
{
    EXPECT_TRUE(MakeSpiralFill({{rectangle(0, 0, 0.3, 0.4), {}}}, spacing(0.5)).empty());
    EXPECT_TRUE(MakeSpiralFill({}, spacing(0.5)).empty());

    const std::vector<FillRegion> plate{{disc(5, 5, 4), {}}};
    const std::vector<ScanPath> spiral = MakeSpiralFill(plate, spacing(0.5));
    ASSERT_EQ(spiral.size(), 1u); // the disc holds the whole spiral up to its edge
    const ScanPath &s = spiral[0];
    ASSERT_GT(s.size(), 100u);
    // Radius grows monotonically by about d per turn.
    double previous = 0;
    for (const TPathPoint &p : s) {
        const double r = std::hypot(p.x - 5, p.y - 5);
        EXPECT_GE(r, previous - 0.0008);
        previous = r;
    }
    EXPECT_NEAR(std::hypot(s.front().x - 5, s.front().y - 5), 0.25, 0.02);
    EXPECT_NEAR(previous, 4, 0.01);
    // Turns of pitch 0.5 from 0.25 to 4: about 2π·r̄ per turn.
    const double turns = (4 - 0.25) / 0.5;
    EXPECT_NEAR(length(s), 2 * kPi * (0.25 + 4) / 2 * turns, 0.5);
}

TEST(MakeRadialRays, DiscRaysAreSpacedByTheFillDistanceAtTheRim)
{
    const TPathPoint c{3, 4};
    const std::vector<FillRegion> plate{{disc(c.x, c.y, 10), {}}};
    const std::vector<ScanPath> rays = MakeRadialRays(plate, spacing(0.5), c, false);
    ASSERT_GT(rays.size(), 120u);
    // The first ray runs from the centre along −y.
    ASSERT_EQ(rays[0].size(), 2u);
    EXPECT_NEAR(rays[0][0].x, c.x, 1e-9);
    EXPECT_NEAR(rays[0][0].y, c.y, 1e-9);
    EXPECT_NEAR(rays[0][1].x, c.x, 0.001);
    EXPECT_NEAR(rays[0][1].y, c.y - 10, 0.001);
    std::vector<double> angles;
    for (size_t i = 0; i < rays.size(); ++i) {
        const ScanPath &r = rays[i];
        const bool outward = std::hypot(r[0].x - c.x, r[0].y - c.y) < 1e-6;
        EXPECT_EQ(outward, i % 2 == 0) << "ray " << i;
        const TPathPoint &rim = outward ? r[1] : r[0];
        angles.push_back(std::atan2(rim.y - c.y, rim.x - c.x));
    }
    for (size_t i = 1; i + 20 < angles.size(); ++i) {
        double step = angles[i] - angles[i - 1];
        if (step < 0)
            step += 2 * kPi;
        EXPECT_NEAR(step, 0.05, 0.002) << "ray " << i;
    }
    // The sweep covers the turn once: the last ray comes back near −y.
    double gap = angles.front() - angles.back();
    if (gap < 0)
        gap += 2 * kPi;
    EXPECT_LT(gap, 0.06);
}

TEST(MakeRadialRays, FewAngleGroups)
{
    const TPathPoint c{0, 0};
    // All samples within 0.01 rad of each other: no (angle, step) pair.
    const std::vector<FillRegion> sliver{{rectangle(100, -0.4, 100.5, 0.4), {}}};
    EXPECT_TRUE(MakeRadialRays(sliver, spacing(0.5), c, false).empty());

    // Exactly two groups: one pair, a constant step of 0.5/ρ.
    const std::vector<FillRegion> patch{{rectangle(100, -0.75, 101, 0.75), {}}};
    const std::vector<ScanPath> rays = MakeRadialRays(patch, spacing(0.5), c, false);
    ASSERT_GE(rays.size(), 3u);
    std::vector<double> angles;
    for (const ScanPath &r : rays) {
        ASSERT_EQ(r.size(), 2u);
        angles.push_back(std::atan2(r[0].y + r[1].y, r[0].x + r[1].x));
    }
    const double step = angles[1] - angles[0];
    EXPECT_GT(step, 0.5 / 101.2);
    EXPECT_LT(step, 0.5 / 99.9);
    for (size_t i = 2; i < angles.size(); ++i)
        EXPECT_NEAR(angles[i] - angles[i - 1], step, 1e-9);
}

TEST(MakeRadialFill, AnnuliNoDeeperThanTheScannerField)
{
    // A ring 20 … 30 about the origin and an island of radius 5 in its hole:
    // the depth 25.2 over a field of 10 gives three annuli with borders at
    // about 21.7 and 13.3; each ray piece stays inside one of them.
    const std::vector<FillRegion> regions{{disc(0, 0, 30), {counterClockwise(disc(0, 0, 20))}}, {disc(0, 0, 5), {}}};
    TIfovPlanPara para = spacing(0.5);
    para.fHalfScanner = 5;
    const std::vector<ScanPath> rays = MakeRadialFill(regions, para);
    const double border1 = (2 * 30.1 + 4.9) / 3;
    int outer = 0, middle = 0, inner = 0;
    for (const ScanPath &r : rays) {
        const double a = std::hypot(r.front().x, r.front().y), b = std::hypot(r.back().x, r.back().y);
        const double lo = std::min(a, b), hi = std::max(a, b);
        if (lo >= border1 - 0.05)
            ++outer;
        else if (lo >= 20 - 0.01 && hi <= border1 + 0.05)
            ++middle;
        else if (hi <= 5 + 0.01)
            ++inner;
        else
            ADD_FAILURE() << "piece from " << lo << " to " << hi;
    }
    EXPECT_GT(outer, 300);
    EXPECT_GT(middle, 200);
    EXPECT_GT(inner, 50);
    EXPECT_EQ(MakeRadialFill({}, para).size(), 0u);

    // A half scanner of 0 (or not a number) gives a single annulus: rays run
    // through the whole ring.
    for (double hs : {0.0, std::nan("")}) {
        para.fHalfScanner = hs;
        const std::vector<ScanPath> one = MakeRadialFill(regions, para);
        ASSERT_FALSE(one.empty());
        for (const ScanPath &r : one) {
            const double a = std::hypot(r.front().x, r.front().y), b = std::hypot(r.back().x, r.back().y);
            const double span = std::fabs(a - b);
            EXPECT_TRUE(std::fabs(span - 10) < 0.01 || std::fabs(span - 5) < 0.01) << span;
        }
    }
}

TEST(MakeWobblePaths, ClockwiseCirclesAlongThePath)
{
    TIfovPlanPara para = spacing(1);
    para.fFillLength = 0.5;
    const int M = int(std::floor(6.2831853 / std::acos(1 - 0.01 / 0.5)));

    const std::vector<ScanPath> out = MakeWobblePaths({{{0, 0}, {10, 0}}}, para);
    ASSERT_EQ(out.size(), 1u);
    const ScanPath &w = out[0];
    ASSERT_EQ(w.size(), size_t(10 * M));
    for (int i = 0; i < 10; ++i) {
        const TPathPoint &start = w[size_t(i * M)];
        EXPECT_NEAR(start.x, i + 0.5, 1e-9);
        EXPECT_NEAR(start.y, 0, 1e-9);
        EXPECT_LT(w[size_t(i * M + 1)].y, 0); // clockwise
    }
    for (size_t k = 0; k < w.size(); ++k) {
        const double s = double(k) / M;
        EXPECT_NEAR(std::hypot(w[k].x - s, w[k].y), 0.5, 1e-9);
    }
    EXPECT_FALSE(w.front() == w.back());

    // A closed square, given counter-clockwise, runs clockwise and ends on
    // its first point.
    const ScanPath square = counterClockwise(rectangle(0, 0, 4, 4));
    const ScanPath closed = MakeWobblePaths({square}, para)[0];
    ASSERT_EQ(closed.size(), size_t(16 * M + 1));
    EXPECT_EQ(closed.front(), closed.back());
    EXPECT_NEAR(closed[size_t(M)].x, 0.5, 1e-9); // centre (0, 1): up the left side first
    EXPECT_NEAR(closed[size_t(M)].y, 1, 1e-9);

    // Coincident points have no length to wobble along; their slot stays empty.
    const std::vector<ScanPath> none = MakeWobblePaths({{{1, 1}, {1, 1 + 1e-7}, {1, 1}}, {{0, 0}, {3, 0}}}, para);
    ASSERT_EQ(none.size(), 2u);
    EXPECT_TRUE(none[0].empty());
    EXPECT_EQ(none[1].size(), size_t(3 * M));
}

// Star polygon about (0, 0) with radii 30 … 50 and square holes near the
// centre; no edge within 5° of an axis, so no stroke grazes an edge.
bool offAxes(const TPathPoint &a, const TPathPoint &b)
{
    double angle = std::fmod(std::fabs(std::atan2(b.y - a.y, b.x - a.x)) * 180 / kPi, 90.0);
    return angle > 5 && angle < 85;
}

std::vector<FillRegion> randomStar(std::mt19937 &rng)
{
    std::uniform_real_distribution<double> radius(30, 50), turn(15, 75), side(3, 8);
    std::uniform_int_distribution<int> points(5, 12), holes(0, 4);
    const int k = points(rng);
    ScanPath star;
    for (int i = 0; i < 2 * k; ++i) {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            const double a = -2 * kPi * i / (2 * k);
            const double r = i % 2 ? radius(rng) * 0.6 : radius(rng);
            const TPathPoint p{r * std::cos(a), r * std::sin(a)};
            if (star.empty() || offAxes(star.back(), p)) {
                if (i + 1 < 2 * k || offAxes(p, star.front())) {
                    star.push_back(p);
                    break;
                }
            }
        }
    }
    star.push_back(star.front());
    FillRegion region{star, {}};
    const TPathPoint centres[] = {{-8, -8}, {8, -8}, {8, 8}, {-8, 8}};
    const int n = holes(rng);
    for (int h = 0; h < n; ++h) {
        const double a = turn(rng) * kPi / 180, s = side(rng) / 2;
        ScanPath hole;
        for (int j = 0; j <= 4; ++j) {
            const double b = a + (j % 4) * kPi / 2; // counter-clockwise
            hole.push_back({centres[h].x + s * std::cos(b), centres[h].y + s * std::sin(b)});
        }
        region.holes.push_back(hole);
    }
    return {region};
}

double boostLength(const std::vector<FillRegion> &regions, const std::vector<ScanPath> &strokes)
{
    const rg::MultiPolygon area = rg::ToMultiPolygon(regions);
    double s = 0;
    for (const ScanPath &stroke : strokes) {
        rg::MultiLine pieces;
        bg::intersection(rg::ToLine(stroke), area, pieces);
        s += bg::length(pieces);
    }
    return s;
}

TEST(FillPatterns, CutLengthsAgreeWithBoostGeometryOnRandomStars)
{
    std::mt19937 rng(115);
    for (int shape = 0; shape < 50; ++shape) {
        SCOPED_TRACE(shape);
        const std::vector<FillRegion> regions = randomStar(rng);
        ASSERT_TRUE(bg::is_valid(rg::ToMultiPolygon(regions)));
        const rg::MultiPolygon area = rg::ToMultiPolygon(regions);
        double minx, miny, maxx, maxy;
        ASSERT_TRUE(rg::OuterBox(regions, minx, miny, maxx, maxy));
        const double W = maxx - minx, H = maxy - miny;
        const double d = 0.7 + 0.1 * (shape % 5);
        const TIfovPlanPara para = spacing(d);

        // The layouts as laid out: hatch lines in both directions, and the
        // stroke grid of one band in the direction of the longer side.
        for (bool vertical : {true, false}) {
            std::vector<ScanPath> lines;
            const double span = vertical ? W : H;
            const int n = int(std::floor(span / d));
            for (int i = 1; i <= n; ++i) {
                const double at = (vertical ? minx : miny) + i * span / (n + 1);
                lines.push_back(vertical ? ScanPath{{at, miny}, {at, maxy}} : ScanPath{{minx, at}, {maxx, at}});
            }
            const std::vector<ScanPath> hatch = MakeLineHatch(regions, para, vertical);
            EXPECT_NEAR(totalLength(hatch), boostLength(regions, lines), 0.02 * hatch.size());
            for (const ScanPath &piece : hatch)
                for (const TPathPoint &p : piece)
                    EXPECT_LE(bg::distance(rg::Point(p.x, p.y), area), 0.002);
        }

        std::vector<ScanPath> strokes;
        const bool vertical = W >= H;
        int count = int(std::floor((vertical ? W : H) / d));
        count += count % 2;
        const double step = (vertical ? W : H) / (count - 1);
        for (int j = 0; j < count; ++j) {
            const double at = (vertical ? minx : miny) + (j + 0.5) * step;
            strokes.push_back(vertical ? ScanPath{{at, miny}, {at, maxy}} : ScanPath{{minx, at}, {maxx, at}});
        }
        const std::vector<ScanPath> grid = MakeStrokeGrid(regions, para);
        EXPECT_NEAR(totalLength(grid), boostLength(regions, strokes), 0.02 * grid.size());
        for (const ScanPath &piece : grid)
            for (const TPathPoint &p : piece)
                EXPECT_LE(bg::distance(rg::Point(p.x, p.y), area), 0.002);
    }
}

TEST(FillPatterns, MalformedParametersGiveNothing)
{
    const std::vector<FillRegion> plate{{rectangle(0, 0, 10, 10), {}}};
    for (double d : {0.0, -1.0, std::nan(""), HUGE_VAL, 1e-300}) {
        SCOPED_TRACE(d);
        const TIfovPlanPara para = spacing(d);
        EXPECT_TRUE(MakeLineHatch(plate, para, true).empty());
        EXPECT_TRUE(MakeStrokeGrid(plate, para).empty());
        EXPECT_TRUE(MakeSpiralFill(plate, para).empty());
        EXPECT_TRUE(MakeRadialFill(plate, para).empty());
        TIfovPlanPara wobble = para;
        wobble.fFillLength = 0.5;
        EXPECT_TRUE(MakeWobblePaths({{{0, 0}, {10, 0}}}, wobble)[0].empty());
    }
}

} // namespace
