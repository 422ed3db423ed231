/*
 * Groups contours into regions with holes and fills them with strokes: straight hatches, banded
 * grids, spirals or rays, besides circling along given paths. The region fills lay their strokes
 * over the bounding box or around a centre first and cut them to the regions last, so spacing and
 * direction are settled before any clipping. A deep radial fill is split into rings, each of which
 * goes through the same ray maker as an undivided one. Parameters that cannot be laid out give an
 * empty result instead of an error.
 */
#include "flyscan/FillPatterns.h"

#include "flyscan/CubicSpline.h"
#include "flyscan/ParallelClip.h"
#include "flyscan/RegionGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace NS_ORV_OFS2 {

namespace {

namespace bg = boost::geometry;
using namespace RegionGeometry;

constexpr double kTurn = 6.2831853;
constexpr double kWrapShift = 6.2831852;
constexpr double kSweepStart = -1.5707963;
constexpr double kSweepEnd = 4.7123889000000005;
constexpr double kRayLength = 1e10;
// Laid-out counts beyond this come only from malformed parameters.
constexpr double kCountLimit = 1e8;
constexpr double kRayLimit = 1e7;

struct Box
{
    double minx = 0, miny = 0, maxx = 0, maxy = 0;
    double width() const { return maxx - minx; }
    double height() const { return maxy - miny; }
};

// Also fails on a bound that is not finite, so the callers' extents and counts start from real
// numbers.
bool regionBox(const std::vector<FillRegion> &regions, Box &box)
{
    return OuterBox(regions, box.minx, box.miny, box.maxx, box.maxy) && std::isfinite(box.minx)
           && std::isfinite(box.miny) && std::isfinite(box.maxx) && std::isfinite(box.maxy);
}

bool validSpacing(double d)
{
    return std::isfinite(d) && d > 0;
}

// ⌊x⌋ as a count, or -1 when x is not a count the planner can lay out.
long long floorCount(double x)
{
    // Written as a negated range so that NaN fails too; the upper limit keeps the cast to an
    // integer in range.
    if (!(x >= 0 && x < kCountLimit))
        return -1;
    return (long long)std::floor(x);
}

// The tolerance is absolute up to magnitude 1 and relative above it: near 1000 the two may differ
// by about 2.2e-13.
bool sameCoordinate(double a, double b)
{
    return std::fabs(a - b) <= DBL_EPSILON * std::max(1.0, std::max(std::fabs(a), std::fabs(b)));
}

// The order of the two points carries the direction of the stroke.
ScanPath ray(const TPathPoint &c, double theta, bool towardCentre)
{
    const TPathPoint far{c.x + kRayLength * std::cos(theta), c.y + kRayLength * std::sin(theta)};
    return towardCentre ? ScanPath{far, c} : ScanPath{c, far};
}

struct Sample
{
    double theta;
    double value;
};

// Points of a ring densified to at most 0.1 apart, as (angle, value) about c
// for every point at least 0.001 from it.
template <class Value>
void sampleRing(const ScanPath &ring, const TPathPoint &c, const Value &value, std::vector<Sample> &samples)
{
    if (ring.empty())
        return;
    // Without the added points a long edge would give samples at its corners only and leave wide
    // gaps between their angles.
    Line line = ToLine(ring);
    Line dense;
    if (line.size() >= 2)
        bg::densify(line, dense, 0.1);
    else
        dense = line;
    for (const Point &p : dense) {
        const double dx = p.x() - c.x, dy = p.y() - c.y;
        const double rho = std::hypot(dx, dy);
        // Close to the centre the angle means little, and a value such as d / rho would grow
        // without bound.
        if (rho >= 0.001)
            samples.push_back({std::atan2(dy, dx), value(rho)});
    }
}

// Angle groups of sorted samples: a group runs from its first sample up to the
// first sample more than 0.01 beyond it. Every group but the last is handed
// to take(angle of its first sample, least value, greatest value).
template <class Take>
void angleGroups(std::vector<Sample> &samples, const Take &take)
{
    std::sort(samples.begin(), samples.end(), [](const Sample &a, const Sample &b) { return a.theta < b.theta; });
    size_t first = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // The width is measured from the group's first sample, not from the neighbour: angles 0,
        // 0.004, 0.011 and 0.015 split into {0, 0.004} and a group starting at 0.011. Group angles
        // are therefore more than 0.01 apart, which gives the strictly increasing knots the spline
        // needs.
        if (samples[i].theta > samples[first].theta + 0.01) {
            double lo = samples[first].value, hi = lo;
            for (size_t k = first; k < i; ++k) {
                lo = std::min(lo, samples[k].value);
                hi = std::max(hi, samples[k].value);
            }
            take(samples[first].theta, lo, hi);
            first = i;
        }
    }
}

// The part of area inside ring, or outside it; the overlay's refusals give
// nothing.
MultiPolygon cutByRing(const MultiPolygon &area, const Polygon &ring, bool inside)
{
    MultiPolygon out;
    try {
        if (inside)
            bg::intersection(area, ring, out);
        else
            bg::difference(area, ring, out);
    } catch (...) {
        // Drops whatever the overlay wrote before it threw.
        out.clear();
    }
    return out;
}

} // namespace

// Closes the contours and turns them one way, then places them from the largest box down: a ring
// within a region made so far becomes its hole, any other starts a region. A 100 wide square
// holding a 60 wide one that holds a 20 wide one gives two regions, since the innermost lies in
// the first region's hole and so not within that region.
std::vector<FillRegion> BuildRegions(const std::vector<ScanPath> &contours)
{
    std::vector<ScanPath> rings;
    rings.reserve(contours.size());
    for (const ScanPath &contour : contours) {
        if (contour.size() < 2)
            continue;
        ScanPath ring = contour;
        const TPathPoint &a = ring.front(), &b = ring.back();
        // A contour of two points stays an open line, as closing it would only retrace it.
        if (ring.size() >= 3 && !(sameCoordinate(a.x, b.x) && sameCoordinate(a.y, b.y)))
            ring.push_back(ring.front());
        // Four points make a closed triangle, the least that has an orientation.
        if (ring.size() >= 4 && SignedRingSum(ring) < 0)
            std::reverse(ring.begin(), ring.end());
        rings.push_back(std::move(ring));
    }

    std::vector<std::pair<double, size_t>> bySize;
    bySize.reserve(rings.size());
    for (size_t i = 0; i < rings.size(); ++i) {
        bg::model::box<Point> box;
        bg::envelope(ToLine(rings[i]), box);
        // The area is negated so that the ascending sort puts the largest first: an enclosing ring
        // has to exist before its holes look for it. The stable sort keeps equal boxes in input
        // order.
        bySize.push_back({-bg::area(box), i});
    }
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<Polygon> made;
    for (const auto &entry : bySize) {
        const ScanPath &ring = rings[entry.second];
        Polygon candidate;
        candidate.outer() = ToRing(ring);
        const Line asLine = ToLine(ring);
        bool placed = false;
        for (Polygon &region : made) {
            bool inside = false;
            try {
                // Rings too short to enclose an area are tested as lines. A test that throws
                // counts as not inside, so the ring starts its own region.
                inside = ring.size() >= 4 ? bg::within(candidate, region) : bg::within(asLine, region);
            } catch (...) {
                inside = false;
            }
            if (inside) {
                Ring hole = candidate.outer();
                // The rings were all turned the same way above, while a hole has to run against
                // its outer ring.
                std::reverse(hole.begin(), hole.end());
                region.inners().push_back(std::move(hole));
                placed = true;
                break;
            }
        }
        if (!placed)
            made.push_back(std::move(candidate));
    }

    std::vector<FillRegion> out;
    out.reserve(made.size());
    for (const Polygon &polygon : made)
        out.push_back(FromPolygon(polygon));
    return out;
}

std::vector<ScanPath> MakeLineHatch(const std::vector<FillRegion> &regions, const TIfovPlanPara &para, bool vertical)
{
    Box box;
    const double d = para.fFillSpacing;
    if (!regionBox(regions, box) || !validSpacing(d))
        return {};
    const double span = vertical ? box.width() : box.height();
    // The n lines divide the span into n + 1 equal gaps, narrower than the spacing: a span of 10
    // at spacing 3 gives 3 lines at 2.5, 5 and 7.5 from the edge.
    const long long n = floorCount(span / d);
    if (n <= 0)
        return {};

    std::vector<ScanPath> lines;
    lines.reserve(size_t(n));
    for (long long i = 1; i <= n; ++i) {
        ScanPath line;
        if (vertical) {
            const double x = box.minx + double(i) * span / double(n + 1);
            line = {{x, box.miny}, {x, box.maxy}};
        } else {
            const double y = box.miny + double(i) * span / double(n + 1);
            line = {{box.minx, y}, {box.maxx, y}};
        }
        // Every second line is turned round, so the hatch runs back and forth.
        if (i % 2 == 0)
            std::reverse(line.begin(), line.end());
        lines.push_back(std::move(line));
    }
    return ClipPathsToRegion(regions, lines);
}

// Lays parallel strokes in bands across the box, in one direction or, with bCrossFill, the
// vertical pass followed by the horizontal one. Each band is clipped on its own and appended in
// turn.
std::vector<ScanPath> MakeStrokeGrid(const std::vector<FillRegion> &regions, const TIfovPlanPara &para)
{
    Box box;
    const double d = para.fFillSpacing;
    if (!regionBox(regions, box) || !validSpacing(d))
        return {};
    const double W = box.width(), H = box.height();
    const double e = para.fCompValue;
    const double S = 2 * para.fHalfScanner;
    const bool split = para.fProcVel > 2 * para.fPlatVel;
    // Strokes normally run along the shorter side of the box; a box under fHalfScanner both ways
    // takes the other direction.
    bool vertical = W >= H;
    if (W < para.fHalfScanner && H < para.fHalfScanner)
        vertical = !vertical;

    // Bands no wider than the scanner field; a field that is not a positive
    // size leaves one band.
    auto bandCount = [&](double extent) -> long long {
        if (!split || !(S > 0))
            return 1;
        // The count exceeds extent / S, so a band stays narrower than S: an extent of 25 with S =
        // 10 gives 3 bands of 8.33.
        const long long nb = floorCount(extent / S + 1);
        return nb < 1 ? 1 : nb;
    };
    auto evenCount = [&](double extent) -> long long {
        long long n = floorCount(extent / d);
        if (n < 0)
            return 0;
        // An odd count goes up to the next even one, 7 to 8. The result is 0 or at least 2, so the
        // divisions by the count minus one below never meet a zero.
        return n % 2 ? n + 1 : n;
    };

    std::vector<ScanPath> out;
    // Flips after each vertical band and is carried into the horizontal pass, where it decides
    // from which side the bands are taken.
    bool r = false;
    if (para.bCrossFill || vertical) {
        const long long nb = bandCount(H);
        const double v = H / double(nb);
        const long long nc = evenCount(W);
        const double c = W / double(nc - 1);
        for (long long i = 0; i < nb && nc > 0; ++i) {
            std::vector<ScanPath> strokes;
            strokes.reserve(size_t(nc));
            // Each band reaches e into the next: with v = 8 and e = 0.5 the first covers 0 to 8.5
            // and the second 8 to 16.5.
            const double y0 = box.miny + double(i) * v, y1 = y0 + v + e;
            for (long long j = 0; j < nc; ++j) {
                const double x = box.minx + (double(j) + 0.5) * c;
                // Adding the band index shifts the up and down alternation by one stroke from band
                // to band.
                if ((i + j) % 2 == 0)
                    strokes.push_back({{x, y1}, {x, y0}});
                else
                    strokes.push_back({{x, y0}, {x, y1}});
            }
            std::vector<ScanPath> cut = ClipStrokesParallel(regions, strokes, r);
            if (r)
                std::reverse(cut.begin(), cut.end());
            std::move(cut.begin(), cut.end(), std::back_inserter(out));
            r = !r;
        }
    }
    if (para.bCrossFill || !vertical) {
        const long long nb = bandCount(W);
        const double u = W / double(nb);
        const long long nr = evenCount(H);
        const double c = H / double(nr - 1);
        bool q = true;
        for (long long b = 0; b < nb && nr > 0; ++b) {
            // After an odd number of vertical bands the horizontal ones are taken from the right.
            const long long k = r ? nb - 1 - b : b;
            // The start direction changes with every band and i alternates it within the band.
            // With r false, band 0 runs its first stroke from x1 to x0 and its second from x0 to
            // x1.
            const bool firstReversed = (!r) != (b % 2 == 1);
            std::vector<ScanPath> strokes;
            strokes.reserve(size_t(nr));
            const double x0 = box.minx + double(k) * u, x1 = x0 + u + e;
            for (long long i = 0; i < nr; ++i) {
                const double y = box.miny + (double(i) + 0.5) * c;
                if (firstReversed != (i % 2 == 1))
                    strokes.push_back({{x1, y}, {x0, y}});
                else
                    strokes.push_back({{x0, y}, {x1, y}});
            }
            std::vector<ScanPath> cut = ClipStrokesParallel(regions, strokes, q);
            if (q)
                std::reverse(cut.begin(), cut.end());
            std::move(cut.begin(), cut.end(), std::back_inserter(out));
            q = !q;
        }
    }
    return out;
}

std::vector<ScanPath> MakeSpiralFill(const std::vector<FillRegion> &regions, const TIfovPlanPara &para)
{
    Box box;
    const double d = para.fFillSpacing;
    if (!regionBox(regions, box) || !validSpacing(d))
        return {};
    const TPathPoint c{(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2};
    // Half the diagonal, so the spiral reaches the corners of the box.
    const double rEnd = std::hypot(box.width(), box.height()) / 2;
    double r = d / 2;
    if (!(rEnd > r))
        return {};
    // The count per turn at the largest radius bounds that of the inner turns, which lets an
    // excessive total be refused before any point is made. The clamp at -1 keeps acos defined for
    // tiny radii.
    const double pointsPerTurn = kTurn / std::acos(std::max(-1.0, 1 - 0.001 / rEnd));
    if (floorCount(rEnd / d * pointsPerTurn) < 0)
        return {};

    ScanPath spiral;
    while (r < rEnd) {
        // Points per turn for a chord sagitta of 0.001 at the current radius.
        const double alpha = std::acos(std::max(-1.0, 1 - 0.001 / r));
        // At r = 1, alpha is acos(0.999) = 0.0447, which gives 140 points for the turn.
        const long long m = std::max(1LL, floorCount(kTurn / alpha));
        for (long long i = 0; i < m; ++i) {
            // The radius grows with each point and by d over the whole turn, which keeps
            // neighbouring turns d apart.
            r += d / double(m);
            const double phi = kTurn * double(i) / double(m);
            spiral.push_back({c.x + r * std::cos(phi), c.y + r * std::sin(phi)});
        }
    }
    return ClipPathsToRegion(regions, {spiral});
}

// Sweeps rays through one turn around centre in two stages: the first adapts the angular step to
// how far away the region's edges lie, the second spreads the remaining angle evenly. Rays
// alternate between outward and inward.
std::vector<ScanPath> MakeRadialRays(const std::vector<FillRegion> &regions, const TIfovPlanPara &para,
                                     const TPathPoint &centre, bool flipLast)
{
    const double d = para.fFillSpacing;
    if (regions.empty() || !validSpacing(d))
        return {};

    std::vector<Sample> samples;
    // This angle puts neighbouring rays d apart at distance rho: a spacing of 0.1 at distance 5
    // gives 0.02 radians.
    auto step = [d](double rho) { return d / rho; };
    for (const FillRegion &region : regions) {
        sampleRing(region.outer, centre, step, samples);
        for (const ScanPath &hole : region.holes)
            sampleRing(ClosedClockwise(hole), centre, step, samples);
    }
    std::vector<double> knots, steps;
    angleGroups(samples, [&](double theta, double lo, double hi) {
        knots.push_back(theta);
        // The middle value balances the near edges of this direction against the far ones.
        steps.push_back((lo + hi) / 2);
    });
    // Without a single (angle, step) pair there is no step to sweep with; a
    // step so small that a turn takes more rays than can be laid out comes
    // only from a malformed spacing.
    if (knots.empty() || kTurn / *std::min_element(steps.begin(), steps.end()) > kRayLimit)
        return {};
    // atan2 ends at pi but the sweep goes on to 4.7124, so the table is repeated one turn further.
    // Groups are over 0.01 apart, hence at most about 628 to a turn, which 650 copies cover; with
    // fewer groups the loop goes on to copy its own copies, a turn later each time.
    for (size_t i = 0; i < 650; ++i) {
        knots.push_back(knots[i] + kWrapShift);
        steps.push_back(steps[i]);
    }
    // Linear pieces keep the step between its neighbouring knots, where a cubic could overshoot.
    const CubicSpline stepAt(knots, steps, CubicSpline::Linear);
    auto validStep = [](double h) { return std::isfinite(h) && h > 0; };

    std::vector<ScanPath> rays;
    double theta = kSweepStart;
    bool t = false;
    double h = 0;
    for (;;) {
        rays.push_back(ray(centre, theta, t));
        t = !t;
        h = stepAt.Evaluate(theta);
        if (!validStep(h)) {
            // Beyond the knots the straight continuation can turn the step
            // negative: end the sweep with the nearest knot's step.
            h = stepAt.Evaluate(std::min(std::max(theta, knots.front()), knots.back()));
            if (!validStep(h))
                return {};
            theta += h;
            break;
        }
        theta += h;
        // Stops about twenty steps early to leave the second stage enough rays over which to
        // spread the rounding.
        if (theta + 20 * h > kSweepEnd || double(rays.size()) > kRayLimit)
            break;
    }

    const double T = kSweepEnd - theta;
    // Rounding up this way makes the closing step no wider than h: T = 0.5 with h = 0.03 gives 17
    // rays at 0.0294. The clamp comes before the cast, which is undefined for values out of range.
    const long long m = (long long)std::floor(std::max(-kCountLimit, std::min(kCountLimit, T / h + 1)));
    const double closing = m > 0 ? T / double(m) : h;
    // A positive fCompValue makes k0 negative and adds rays past the start direction as overlap:
    // 0.5 at spacing 0.2 gives -2, two more rays. A negative one leaves rays out.
    const long long k0 = (long long)std::max(-kCountLimit, std::min(kCountLimit, std::trunc(-para.fCompValue / d)));
    for (long long k = k0; k < m; ++k) {
        rays.push_back(ray(centre, theta, t));
        t = !t;
        theta += closing;
    }
    // A false t means the last ray ran towards the centre; turned round, it leaves outward.
    if (flipLast && !t)
        std::reverse(rays.back().begin(), rays.back().end());
    return IntersectPathsParallel(regions, rays);
}

// Measures how deep the outer contours are as seen from the box centre and, where that exceeds the
// scanner field, cuts the regions into rings between the farthest and the nearest edge, filled
// from the outside in.
std::vector<ScanPath> MakeRadialFill(const std::vector<FillRegion> &regions, const TIfovPlanPara &para)
{
    Box box;
    if (!regionBox(regions, box) || !validSpacing(para.fFillSpacing))
        return {};
    const TPathPoint c{(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2};

    std::vector<Sample> samples;
    auto radius = [](double rho) { return rho; };
    for (const FillRegion &region : regions)
        sampleRing(region.outer, c, radius, samples);
    std::vector<TPathPoint> outer, inner;
    double depth = 0;
    angleGroups(samples, [&](double theta, double lo, double hi) {
        const double cs = std::cos(theta), sn = std::sin(theta);
        // The margin of 0.1 on both sides keeps the sampled edges off the ring boundaries; it
        // accounts for the 0.2 in depth.
        outer.push_back({c.x + (hi + 0.1) * cs, c.y + (hi + 0.1) * sn});
        inner.push_back({c.x + (lo - 0.1) * cs, c.y + (lo - 0.1) * sn});
        depth = std::max(depth, hi - lo + 0.2);
    });

    // A half scanner that is not a positive size gives no annuli to split into.
    long long n = 1;
    const double hs = para.fHalfScanner;
    // A depth of 25 with hs = 5 gives floor(2.5 + 1) = 3 rings, each at most 8.33 deep.
    if (std::isfinite(hs) && hs > 0)
        n = std::max(1LL, floorCount(depth / (2 * hs) + 1));
    if (n == 1 || outer.empty())
        return MakeRadialRays(regions, para, c, false);

    // Boundary k lies k / n of the way from the outer outline to the inner one; with n = 3,
    // boundary 1 is a third of the way in.
    std::vector<Polygon> rings(static_cast<size_t>(n));
    for (long long k = 0; k < n; ++k) {
        ScanPath ring;
        ring.reserve(outer.size() + 1);
        for (size_t j = 0; j < outer.size(); ++j)
            ring.push_back({(double(n - k) * outer[j].x + double(k) * inner[j].x) / double(n),
                            (double(n - k) * outer[j].y + double(k) * inner[j].y) / double(n)});
        rings[size_t(k)].outer() = ToRing(ring);
        // Closes the ring and sets its orientation, which the overlay relies on.
        bg::correct(rings[size_t(k)]);
    }

    const MultiPolygon area = ToMultiPolygon(regions);
    std::vector<ScanPath> out;
    for (long long k = 0; k < n; ++k) {
        MultiPolygon a = cutByRing(area, rings[size_t(k)], true);
        if (a.empty())
            continue;
        // Taking away the inside of the next boundary leaves the ring between the two. The
        // innermost part has no next boundary and keeps everything down to the centre.
        if (k + 1 < n)
            a = cutByRing(a, rings[size_t(k + 1)], false);
        std::vector<ScanPath> rays = MakeRadialRays(FromMultiPolygon(a), para, c, true);
        std::move(rays.begin(), rays.end(), std::back_inserter(out));
    }
    return out;
}

// Replaces each path by circles of radius R whose centre travels along it. The result keeps one
// entry per input path in the same order, so a path that cannot be wobbled leaves an empty entry.
std::vector<ScanPath> MakeWobblePaths(const std::vector<ScanPath> &paths, const TIfovPlanPara &para)
{
    const double d = para.fFillSpacing;
    const double R = para.fFillLength;
    std::vector<ScanPath> out(paths.size());
    if (!validSpacing(d) || !(std::isfinite(R) && R > 0))
        return out;
    // Points per circle for a chord sagitta of 0.01 at radius R.
    const double alpha = std::acos(std::max(-1.0, 1 - 0.01 / R));
    const long long M = std::max(1LL, floorCount(kTurn / alpha));
    if (floorCount(kTurn / alpha) < 0)
        return out;

    for (size_t p = 0; p < paths.size(); ++p) {
        const ScanPath &path = paths[p];
        if (path.empty())
            continue;
        const bool closed = std::hypot(path.front().x - path.back().x, path.front().y - path.back().y) < 0.001;
        const ScanPath work = closed ? ClosedClockwise(path) : path;

        std::vector<double> t{0.0}, xs{work.front().x}, ys{work.front().y};
        for (size_t i = 1; i < work.size(); ++i) {
            // Measured from the last point kept, not the previous input point, so a run of tiny
            // moves adds up instead of vanishing. Skipping the short ones keeps the knots in t
            // strictly increasing.
            const double step = std::hypot(work[i].x - xs.back(), work[i].y - ys.back());
            if (step >= 1e-6) {
                t.push_back(t.back() + step);
                xs.push_back(work[i].x);
                ys.push_back(work[i].y);
            }
        }
        // A path that never moves has no length to wobble along.
        if (t.size() < 2)
            continue;
        const CubicSpline X(t, xs, CubicSpline::Linear), Y(t, ys, CubicSpline::Linear);
        const double L = t.back();
        // Whole circles are fitted to the length: L = 10 with d = 3 gives 3 circles that advance
        // 3.33 each. A path shorter than d still gets one.
        const long long N = std::max(1LL, floorCount(L / d));
        if (floorCount(L / d) < 0 || double(N) * double(M) > kCountLimit)
            continue;

        ScanPath &wobble = out[p];
        wobble.reserve(size_t(N * M) + 1);
        for (long long i = 0; i < N; ++i)
            for (long long j = 0; j < M; ++j) {
                // The centre moves on within a circle too: in the example above, half way through
                // the second circle s is 3.33 * 1.5 = 5.
                const double s = (L / double(N)) * (double(i) + double(j) / double(M));
                // The minus sign makes the circles run clockwise with y pointing up.
                const double phi = -kTurn * double(j) / double(M);
                wobble.push_back({X.Evaluate(s) + R * std::cos(phi), Y.Evaluate(s) + R * std::sin(phi)});
            }
        // The last sample falls one step short of the full length, so the first point is repeated
        // to close the loop.
        if (closed)
            wobble.push_back(wobble.front());
    }
    return out;
}

} // namespace NS_ORV_OFS2
