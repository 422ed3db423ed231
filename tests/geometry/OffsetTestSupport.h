/*
 * Builds polylines, samples them into points and measures area, distance and simplicity, so that
 * offset results can be compared with values found another way. sampleSegment() is the base:
 * samplePolyline() and toClipperPath() string its points together, and clipperOffsetArea() feeds
 * the latter to Clipper for a reference area. isSimple() and distanceToPolyline() do call the
 * library's segment functions, so they are not independent of it. The random builders advance the
 * caller's generator, so with a fixed seed the shapes depend on the order of the calls.
 */
#pragma once

// Shared helpers of the offset library tests: random inputs and sampling of
// segments that does not go through the library's own arc primitives.

#include "geometry/BulgePolyline.h"

#include <cmath>
#include <random>
#include <vector>

namespace OffsetTest {

constexpr double pi = 3.14159265358979323846;

// A vertex carries the bulge of the segment that starts at it, so the order of the vertices also
// decides which segment is an arc.
inline BulgePolyline poly(bool closed, std::vector<BulgeVertex> v)
{
    BulgePolyline p;
    p.closed = closed;
    p.vertices = std::move(v);
    return p;
}

// Points along segment a-b: the arc is rebuilt from the chord and the sweep
// 4 atan(bulge), independently of segmentArc.
inline std::vector<PointD> sampleSegment(const BulgeVertex &a, const BulgeVertex &b, int count)
{
    std::vector<PointD> out;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double c = std::hypot(dx, dy);
    // A nearly flat arc would need a huge radius, and a zero chord would divide by zero below.
    // Both are sampled as straight lines; a zero chord gives the same point count + 1 times. The
    // count must be above 0.
    if (std::fabs(a.bulge) < 1e-5 || c == 0.0) {
        for (int i = 0; i <= count; ++i) {
            const double t = double(i) / count;
            out.push_back({a.x + t * dx, a.y + t * dy});
        }
        return out;
    }
    const double sweep = 4.0 * std::atan(a.bulge);
    // Example: from (4, 0) to (0, 4) with bulge tan(pi / 8) the sweep is pi / 2 and the chord
    // about 5.657, so r = 4, h is about 2.828 and the centre comes out at (0, 0).
    const double r = c / (2.0 * std::sin(std::fabs(sweep) / 2.0));
    // The centre sits on the chord's perpendicular bisector, left of the chord
    // for a counter-clockwise arc.
    const double h = r * std::cos(sweep / 2.0);
    // For a bulge beyond 1 in size the half sweep passes 90 degrees and h turns negative, which
    // moves the centre across the chord without a special case.
    const double side = sweep > 0 ? 1.0 : -1.0;
    const PointD centre{(a.x + b.x) / 2 - side * h * dy / c, (a.y + b.y) / 2 + side * h * dx / c};
    const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
    for (int i = 0; i <= count; ++i) {
        // The sweep keeps its sign, so a negative bulge runs clockwise and no angle has to be
        // wrapped.
        const double t = a0 + sweep * double(i) / count;
        out.push_back({centre.x + r * std::cos(t), centre.y + r * std::sin(t)});
    }
    return out;
}

inline std::vector<PointD> samplePolyline(const BulgePolyline &p, int perSegment)
{
    std::vector<PointD> out;
    const std::size_t n = p.vertices.size();
    const std::size_t segs = p.segmentCount();
    for (std::size_t i = 0; i < segs; ++i) {
        std::vector<PointD> s = sampleSegment(p.vertices[i], p.vertices[(i + 1) % n], perSegment);
        // Each segment but the last drops its end point, because the next one starts there. Three
        // segments with perSegment 4 give 4 + 4 + 5 = 13 points; on a closed polyline the last one
        // repeats the first.
        out.insert(out.end(), s.begin(), i + 1 == segs ? s.end() : s.end() - 1);
    }
    return out;
}

// Positive for counter-clockwise points. The last point is joined to the first, and a repeated
// closing point adds nothing, so samples of a closed polyline can be passed as they are.
inline double shoelace(const std::vector<PointD> &pts)
{
    double s = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const PointD &a = pts[i];
        const PointD &b = pts[(i + 1) % pts.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

inline double dist(const PointD &a, const PointD &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from q to the polyline, by dense sampling.
inline double sampledDistance(const std::vector<PointD> &samples, const PointD &q)
{
    // The samples lie on the polyline, so apart from rounding the result is never below the true
    // distance. An empty list returns 1e300.
    double best = 1e300;
    for (const PointD &s : samples)
        best = std::min(best, dist(s, q));
    return best;
}

inline BulgePolyline randomPolyline(std::mt19937 &rng, std::size_t n, bool closed, double extent,
                                    double arcShare = 0.4)
{
    std::uniform_real_distribution<double> coord(0.0, extent);
    std::uniform_real_distribution<double> bulge(-1.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    BulgePolyline p;
    p.closed = closed;
    // The braces fix the order of the draws: x, y, the arc choice, and then a bulge only if an arc
    // was chosen. Nothing stops the result from crossing itself.
    for (std::size_t i = 0; i < n; ++i)
        p.vertices.push_back({coord(rng), coord(rng), unit(rng) < arcShare ? bulge(rng) : 0.0});
    return p;
}

} // namespace OffsetTest

#include "geometry/SegmentIndex.h"
#include "geometry/SegmentIntersections.h"

#include <polyclipping/clipper.hpp>

namespace OffsetTest {

// No two segments meet except neighbours at their shared vertex.
inline bool isSimple(const BulgePolyline &p)
{
    const std::size_t n = p.vertices.size();
    const std::size_t segs = p.segmentCount();
    for (std::size_t i = 0; i < segs; ++i) {
        for (std::size_t h = i + 1; h < segs; ++h) {
            const BulgeVertex &a = p.vertices[i];
            const BulgeVertex &b = p.vertices[(i + 1) % n];
            const BulgeVertex &c = p.vertices[h];
            const BulgeVertex &e = p.vertices[(h + 1) % n];
            const SegmentIntersection r = intersectSegments(a, b, c, e);
            if (r.kind == SegmentIntersection::None)
                continue;
            // On a closed polyline the first and the last segment are neighbours too, though their
            // indices are far apart.
            const bool neighbours = h == i + 1 || (p.closed && i == 0 && h == segs - 1);
            if (!neighbours || r.kind != SegmentIntersection::Single)
                return false;
            // For consecutive segments the shared vertex is the end of the first; for the closing
            // pair it is the start of segment 0. A single meeting point anywhere else is a real
            // crossing.
            const PointD shared = h == i + 1 ? b.pos() : a.pos();
            if (!samePosition(r.point1, shared, 1e-9))
                return false;
        }
    }
    return true;
}

// Exact distance from q to the polyline: every segment, no index.
inline double distanceToPolyline(const BulgePolyline &p, const PointD &q)
{
    double best = 1e300;
    const std::size_t n = p.vertices.size();
    for (std::size_t i = 0; i < p.segmentCount(); ++i)
        best = std::min(best, dist(q, closestPointOnSegment(p.vertices[i], p.vertices[(i + 1) % n], q)));
    return best;
}

// Simple star polygon (counter-clockwise) around (cx, cy); some edges are
// arcs. Outlines whose arcs cross a neighbouring edge are drawn again.
inline BulgePolyline randomStar(std::mt19937 &rng, std::size_t spikes, double cx, double cy, double rMin,
                                double rMax, double arcShare)
{
    std::uniform_real_distribution<double> radius(rMin, rMax);
    std::uniform_real_distribution<double> bulge(-0.6, 0.6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // There is no limit on the attempts, so the arguments must leave a fair chance of a simple
    // outline.
    for (;;) {
        BulgePolyline p;
        p.closed = true;
        for (std::size_t i = 0; i < spikes; ++i) {
            // Each vertex stays in the first 30% of its own angular slot, so the angles always
            // increase. With 10 spikes a slot is 36 degrees and the shift at most 10.8.
            const double a = 2 * pi * (double(i) + 0.3 * unit(rng)) / double(spikes);
            const double r = radius(rng);
            p.vertices.push_back(
                {cx + r * std::cos(a), cy + r * std::sin(a), unit(rng) < arcShare ? bulge(rng) : 0.0});
        }
        if (isSimple(p))
            return p;
    }
}

inline ClipperLib::Path toClipperPath(const BulgePolyline &p, double scale, int perArc = 512)
{
    ClipperLib::Path path;
    const std::size_t n = p.vertices.size();
    for (std::size_t i = 0; i < p.segmentCount(); ++i) {
        const std::vector<PointD> s = sampleSegment(p.vertices[i], p.vertices[(i + 1) % n],
                                                    std::fabs(p.vertices[i].bulge) < 1e-5 ? 1 : perArc);
        // The end sample is left out because the next segment supplies it. On an open polyline the
        // final vertex would be missing, so this suits closed outlines.
        for (std::size_t k = 0; k + 1 < s.size(); ++k)
            path.push_back({ClipperLib::cInt(std::llround(s[k].x * scale)), ClipperLib::cInt(std::llround(s[k].y * scale))});
    }
    return path;
}

// Signed area of Clipper's round-joined offset (positive distance shrinks
// counter-clockwise outlines, like the library).
inline double clipperOffsetArea(const std::vector<BulgePolyline> &loops, double d, double scale = 2000.0)
{
    ClipperLib::ClipperOffset co;
    // The tolerance is in scaled units: 0.1 at scale 2000, which is 0.00005 in polyline units at
    // any scale.
    co.ArcTolerance = 0.05 * scale * 1e-3;
    for (const BulgePolyline &p : loops)
        co.AddPath(toClipperPath(p, scale), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths out;
    // Clipper grows outlines for a positive delta, hence the minus sign: d = 1 at scale 2000
    // becomes -2000.
    co.Execute(out, -d * scale);
    double area = 0;
    // Clipper's areas are signed, so holes, which run the other way, subtract from the sum.
    for (const ClipperLib::Path &path : out)
        area += ClipperLib::Area(path);
    // Both axes were scaled, so the area is divided by the scale twice.
    return area / (scale * scale);
}

} // namespace OffsetTest
