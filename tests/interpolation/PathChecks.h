#pragma once

// Test paths and checks shared by the tests of both interpolator revisions.

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/segment.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace PathChecks {

using Point = std::array<double, 2>;
using Polyline = std::vector<Point>;
using Polylines = std::vector<Polyline>;

inline Polyline square(double side)
{
    return {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
}

// A closed circle of `segments` chords.
inline Polyline circle(double radius, int segments)
{
    Polyline c;
    for (int i = 0; i <= segments; ++i) {
        const double a = 2 * M_PI * i / segments;
        c.push_back({radius * std::cos(a), radius * std::sin(a)});
    }
    return c;
}

// Out along x and back at a turning angle of `angle` radians.
inline Polyline corner(double legLength, double angle)
{
    return {{0, 0}, {legLength, 0}, {legLength + legLength * std::cos(angle), legLength * std::sin(angle)}};
}

// A closed gear outline of `vertices` points: teeth as a radial square-ish wave.
inline Polyline gear(int vertices, double radius = 50)
{
    Polyline g;
    const int teeth = vertices / 10;
    for (int i = 0; i <= vertices; ++i) {
        const double a = 2 * M_PI * i / vertices;
        const double phase = std::fmod(a * teeth / (2 * M_PI), 1.0);
        const double r = radius + (phase < 0.5 ? 3.0 : 0.0);
        g.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return g;
}

// A reproducible random walk of `count` points with steps up to `step`.
inline Polyline randomWalk(int count, double step = 1.0)
{
    Polyline w{{0, 0}};
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    for (int i = 1; i < count; ++i) {
        const double a = next() * 2 * M_PI, d = 0.2 + next() * (step - 0.2);
        w.push_back({w.back()[0] + d * std::cos(a), w.back()[1] + d * std::sin(a)});
    }
    return w;
}

// A random walk of `minimum` to `maximum` vertices whose legs run 0.5 to
// 20.5 long in any direction: every kind of corner, hairpins included, and
// corners closer together than their rounding.
inline Polyline randomCornerWalk(std::mt19937_64 &random, int minimum, int maximum)
{
    std::uniform_int_distribution<int> count(minimum, maximum);
    std::uniform_real_distribution<double> leg(0.5, 20.5), direction(0, 2 * M_PI);
    const int n = count(random);
    Polyline w{{0, 0}};
    for (int i = 1; i < n; ++i) {
        const double a = direction(random), d = leg(random);
        w.push_back({w.back()[0] + d * std::cos(a), w.back()[1] + d * std::sin(a)});
    }
    return w;
}

inline double distance(const Point &a, const Point &b)
{
    return std::hypot(b[0] - a[0], b[1] - a[1]);
}

inline double distanceToSegment(const Point &p, const Point &a, const Point &b)
{
    const double dx = b[0] - a[0], dy = b[1] - a[1];
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

inline double distanceToPolyline(const Point &p, const Polyline &line)
{
    if (line.size() == 1)
        return distance(p, line[0]);
    double best = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i], line[i + 1]));
    return best;
}

// Largest distance of any output point from the input path.
inline double largestDeviation(const Polylines &output, const Polyline &path)
{
    double worst = 0;
    for (const Polyline &line : output)
        for (const Point &p : line)
            worst = std::max(worst, distanceToPolyline(p, path));
    return worst;
}

// Distance to a long polyline through an index of its segments.
class PolylineDistance
{
public:
    explicit PolylineDistance(const Polyline &line)
    {
        std::vector<Segment> segments;
        for (size_t i = 0; i + 1 < line.size(); ++i)
            segments.emplace_back(BPoint(line[i][0], line[i][1]), BPoint(line[i + 1][0], line[i + 1][1]));
        if (line.size() == 1)
            segments.emplace_back(BPoint(line[0][0], line[0][1]), BPoint(line[0][0], line[0][1]));
        m_index = Index(segments.begin(), segments.end());
    }
    double operator()(const Point &p) const
    {
        const BPoint q(p[0], p[1]);
        std::vector<Segment> nearest;
        m_index.query(boost::geometry::index::nearest(q, 1), std::back_inserter(nearest));
        return nearest.empty() ? INFINITY : boost::geometry::distance(q, nearest.front());
    }
    double largest(const Polylines &output) const
    {
        double worst = 0;
        for (const Polyline &line : output)
            for (const Point &p : line)
                worst = std::max(worst, (*this)(p));
        return worst;
    }

private:
    using BPoint = boost::geometry::model::d2::point_xy<double>;
    using Segment = boost::geometry::model::segment<BPoint>;
    using Index = boost::geometry::index::rtree<Segment, boost::geometry::index::rstar<16>>;
    Index m_index;
};

// Largest distance between consecutive points.
inline double largestStep(const Polyline &points)
{
    double largest = 0;
    for (size_t i = 1; i < points.size(); ++i)
        largest = std::max(largest, distance(points[i - 1], points[i]));
    return largest;
}

inline Polyline joined(const Polylines &output)
{
    Polyline all;
    for (const Polyline &line : output)
        all.insert(all.end(), line.begin(), line.end());
    return all;
}

// Fastest speed averaged over windows of `window` steps of dt seconds.
inline double fastestWindowSpeed(const Polyline &samples, double dt, size_t window = 20)
{
    double fastest = 0;
    for (size_t i = 0; i + window < samples.size(); ++i) {
        double length = 0;
        for (size_t k = i; k < i + window; ++k)
            length += distance(samples[k], samples[k + 1]);
        fastest = std::max(fastest, length / (window * dt));
    }
    return fastest;
}

} // namespace PathChecks
