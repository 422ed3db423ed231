#pragma once

// Shared helpers of the offset library tests: random inputs and sampling of
// segments that does not go through the library's own arc primitives.

#include "geometry/BulgePolyline.h"

#include <cmath>
#include <random>
#include <vector>

namespace OffsetTest {

constexpr double pi = 3.14159265358979323846;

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
    if (std::fabs(a.bulge) < 1e-5 || c == 0.0) {
        for (int i = 0; i <= count; ++i) {
            const double t = double(i) / count;
            out.push_back({a.x + t * dx, a.y + t * dy});
        }
        return out;
    }
    const double sweep = 4.0 * std::atan(a.bulge);
    const double r = c / (2.0 * std::sin(std::fabs(sweep) / 2.0));
    // The centre sits on the chord's perpendicular bisector, left of the chord
    // for a counter-clockwise arc.
    const double h = r * std::cos(sweep / 2.0);
    const double side = sweep > 0 ? 1.0 : -1.0;
    const PointD centre{(a.x + b.x) / 2 - side * h * dy / c, (a.y + b.y) / 2 + side * h * dx / c};
    const double a0 = std::atan2(a.y - centre.y, a.x - centre.x);
    for (int i = 0; i <= count; ++i) {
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
        out.insert(out.end(), s.begin(), i + 1 == segs ? s.end() : s.end() - 1);
    }
    return out;
}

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
    for (std::size_t i = 0; i < n; ++i)
        p.vertices.push_back({coord(rng), coord(rng), unit(rng) < arcShare ? bulge(rng) : 0.0});
    return p;
}

} // namespace OffsetTest
