/*
 * Prepares contours as closed shapes: it approximates circles, closes and orients rings, separates
 * them by nesting depth, converts them to straight-segment polylines and orders the results.
 * closeClockwise() establishes the form the other steps rely on, since the containment test in
 * nestRings() expects closed clockwise rings and filterContours() drops open ones. nestRings()
 * combines a spatial index of bounding boxes with exact polygon tests. The two ordering functions
 * sort keys paired with indices, so ties keep their input order.
 */
#include "geometry/ContourPreparation.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using BPoint = bg::model::d2::point_xy<double>;
using BBox = bg::model::box<BPoint>;
using BRing = bg::model::ring<BPoint>; // clockwise, closed

BRing toBRing(const ContourRing &ring)
{
    BRing out;
    out.reserve(ring.size());
    for (const QPointF &p : ring)
        out.emplace_back(p.x(), p.y());
    return out;
}

BBox ringBox(const ContourRing &ring)
{
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    // NaN coordinates lose these comparisons and drop out. An empty ring keeps its infinite
    // corners, by which nestRings() recognises it.
    for (const QPointF &p : ring) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
        maxX = std::max(maxX, p.x());
        maxY = std::max(maxY, p.y());
    }
    return BBox(BPoint(minX, minY), BPoint(maxX, maxY));
}

bool boxWithin(const BBox &inner, const BBox &outer)
{
    return outer.min_corner().x() <= inner.min_corner().x() && outer.min_corner().y() <= inner.min_corner().y()
        && inner.max_corner().x() <= outer.max_corner().x() && inner.max_corner().y() <= outer.max_corner().y();
}

bool sameCoordinate(double a, double b)
{
    // The allowance grows with the coordinates but never falls below one epsilon, so values near
    // zero still compare sensibly.
    const double scale = std::max({1.0, std::fabs(a), std::fabs(b)});
    return std::fabs(a - b) <= std::numeric_limits<double>::epsilon() * scale;
}

} // namespace

QPolygonF circleToPolygon(double cx, double cy, double radius, double tolerance)
{
    // Rounded to 0.001 in double arithmetic: a 32-bit truncation would
    // overflow for radii beyond two kilometres.
    const double r = std::trunc(radius * 1000 + 0.5) / 1000;
    // acos(1 - tolerance / r) is half the angle of a chord that strays from the circle by the
    // tolerance, so the quotient is the number of edges per quarter circle.
    const int q = boundedSegmentCount((M_PI / 4) / std::acos(1 - tolerance / r), 0, maxCircleSegments / 4);
    // Keeps the edge count a multiple of four and at least 8: q = 1 gives 8, q = 6 gives 24.
    const int n = q < 2 ? 8 : 4 * q;
    const double step = 2 * M_PI / n;

    QPolygonF polygon;
    polygon.reserve(n + 1);
    double angle = 0;
    for (int i = 0; i < n; ++i) {
        polygon.append(QPointF(cx + r * std::cos(angle), cy + r * std::sin(angle)));
        angle += step;
    }
    // Copied rather than computed, so rounding accumulated in angle cannot leave a gap.
    polygon.append(polygon.first());
    return polygon;
}

void closeClockwise(ContourRing &ring)
{
    if (ring.size() >= 3) {
        const QPointF &a = ring.front();
        const QPointF &b = ring.back();
        if (!sameCoordinate(a.x(), b.x()) || !sameCoordinate(a.y(), b.y()))
            ring.push_back(ring.front());
    }
    if (ring.size() < 4)
        return;
    // Shoelace sum that is positive for clockwise rings with y upwards. The counter-clockwise unit
    // square gives s = -2 and is reversed.
    double s = 0;
    for (std::size_t i = 1; i < ring.size(); ++i)
        s += (ring[i - 1].y() - ring[i].y()) * (ring[i].x() + ring[i - 1].x());
    if (s / 2 < 0)
        std::reverse(ring.begin(), ring.end());
}

void nestRings(const QList<ContourRing> &rings, QList<ContourRing> &evenDepth, QList<ContourRing> &oddDepth)
{
    using Entry = std::pair<BBox, int>;
    const int count = rings.size();
    std::vector<BBox> boxes;
    std::vector<BRing> shapes;
    std::vector<Entry> entries;
    boxes.reserve(std::size_t(count));
    shapes.reserve(std::size_t(count));
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        boxes.push_back(ringBox(rings.at(i)));
        shapes.push_back(toBRing(rings.at(i)));
        entries.emplace_back(boxes.back(), i);
    }
    // Rings with NaN corners would poison the tree; they have no inside and
    // are outermost.
    std::vector<Entry> indexed;
    std::vector<int> roots;
    for (const Entry &e : entries) {
        const BBox &b = e.first;
        if (std::isfinite(b.min_corner().x()) && std::isfinite(b.min_corner().y()) && std::isfinite(b.max_corner().x())
            && std::isfinite(b.max_corner().y()))
            indexed.push_back(e);
        else
            roots.push_back(e.second);
    }
    for (int i : roots)
        evenDepth.append(rings.at(i));

    // Holds the rings not yet assigned a depth and shrinks after every pass.
    bgi::rtree<Entry, bgi::quadratic<16>> tree(indexed.begin(), indexed.end());
    std::vector<Entry> remaining = indexed;

    // A ring without an interior (fewer than 4 points) neither holds nor
    // lies within another.
    auto within = [&](int inner, int outer) {
        return shapes[std::size_t(inner)].size() >= 4 && shapes[std::size_t(outer)].size() >= 4
            && bg::within(shapes[std::size_t(inner)], shapes[std::size_t(outer)]);
    };

    // Each pass peels off the rings that no remaining ring contains. Of three concentric rings the
    // outer leaves in pass 0, the middle in pass 1 and the inner in pass 2, so the outer and inner
    // land in evenDepth and the middle in oddDepth.
    for (int pass = 0; !remaining.empty(); ++pass) {
        std::vector<Entry> passRoots;
        std::vector<Entry> rest;
        for (const Entry &g : remaining) {
            const BBox &gb = g.first;
            bool contained = false;
            // A box without width or height encloses no area, so such a ring counts as uncontained
            // without a search.
            if (gb.max_corner().x() > gb.min_corner().x() && gb.max_corner().y() > gb.min_corner().y()) {
                for (auto it = tree.qbegin(bgi::covers(gb)); it != tree.qend(); ++it) {
                    // Skips the ring itself and boxes equal to its own. A container therefore has
                    // a strictly larger box, so duplicates cannot contain each other and every
                    // pass finds at least one root, which guarantees that the loop ends.
                    if (it->second == g.second || boxWithin(it->first, gb))
                        continue;
                    if (within(g.second, it->second)) {
                        contained = true;
                        break;
                    }
                }
            }
            (contained ? rest : passRoots).push_back(g);
        }
        QList<ContourRing> &out = pass % 2 == 0 ? evenDepth : oddDepth;
        // Removal waits until the whole pass is classified; removing a ring earlier would let the
        // rings inside it surface in the same pass.
        for (const Entry &e : passRoots) {
            out.append(rings.at(e.second));
            tree.remove(e);
        }
        remaining.swap(rest);
    }
}

void filterContours(const QList<ContourRing> &rings, QList<BulgePolyline> &out)
{
    for (const ContourRing &ring : rings) {
        if (ring.size() < 4 || ring.front() != ring.back())
            continue;
        BulgePolyline poly;
        poly.closed = true;
        poly.vertices.reserve(ring.size() - 1);
        // The repeated last point is left out because the closed flag supplies that segment: a
        // five-point square ring becomes four vertices.
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
            poly.vertices.push_back({ring[i].x(), ring[i].y(), 0.0});
        out.append(poly);
    }
}

void sortByExtentAscending(QList<BulgePolyline> &polylines)
{
    auto key = [](const BulgePolyline &p) {
        if (p.vertices.empty())
            return std::numeric_limits<double>::infinity();
        double minX = p.vertices.front().x, maxX = minX;
        double minY = p.vertices.front().y, maxY = minY;
        for (const BulgeVertex &v : p.vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        // Width plus height. Empty or NaN extents become infinity and sort last, as a NaN key
        // would break the ordering the sort requires.
        const double k = (maxX - minX) + (maxY - minY);
        return std::isnan(k) ? std::numeric_limits<double>::infinity() : k;
    };
    std::vector<std::pair<double, int>> keys;
    keys.reserve(std::size_t(polylines.size()));
    for (int i = 0; i < polylines.size(); ++i)
        keys.emplace_back(key(polylines.at(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<double, int> &a, const std::pair<double, int> &b) { return a.first < b.first; });
    QList<BulgePolyline> sorted;
    sorted.reserve(polylines.size());
    for (const auto &k : keys)
        sorted.append(polylines.at(k.second));
    polylines.swap(sorted);
}

std::vector<int> cornerOrder(const std::vector<QPointF> &centres)
{
    // The selection takes the smallest distance below a starting best of
    // 1e10, the earliest on ties, and else the first group left; a stable
    // sort by the distance, with everything from 1e10 on counting as equal,
    // yields the same order in n log n.
    std::vector<std::pair<double, int>> keys;
    keys.reserve(centres.size());
    for (std::size_t i = 0; i < centres.size(); ++i) {
        // Distance from the far corner (-1000000, -1000000), so centres towards the lower left
        // come first: (0,0) at about 1414213.6 precedes (10,0) at about 1414220.6.
        double d = std::hypot(centres[i].x() + 1000000, centres[i].y() + 1000000);
        // The negated test catches NaN as well.
        if (!(d < 1e10))
            d = 1e10;
        keys.emplace_back(d, int(i));
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::pair<double, int> &a, const std::pair<double, int> &b) { return a.first < b.first; });
    // order[k] is the input index of the centre in place k.
    std::vector<int> order;
    order.reserve(keys.size());
    for (const auto &k : keys)
        order.push_back(k.second);
    return order;
}
