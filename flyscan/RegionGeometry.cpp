/*
 * Converts scan paths and fill regions to Boost.Geometry models and back, and offers orientation
 * and bounding helpers for rings. The region conversions are built from the ring ones, which in
 * turn share two point-copying templates. Point order is kept throughout and no conversion closes
 * or turns a ring, so input that may be open or reversed has to go through ClosedClockwise first.
 */
#include "flyscan/RegionGeometry.h"

#include <algorithm>

namespace NS_ORV_OFS2 {
namespace RegionGeometry {

namespace {

template <class Geometry>
Geometry toGeometry(const ScanPath &path)
{
    Geometry out;
    out.reserve(path.size());
    for (const TPathPoint &p : path)
        out.emplace_back(p.x, p.y);
    return out;
}

template <class Geometry>
ScanPath fromGeometry(const Geometry &geometry)
{
    ScanPath path;
    path.reserve(geometry.size());
    for (const Point &p : geometry)
        path.push_back({p.x(), p.y()});
    return path;
}

} // namespace

Line ToLine(const ScanPath &path)
{
    return toGeometry<Line>(path);
}

ScanPath FromLine(const Line &line)
{
    return fromGeometry(line);
}

Ring ToRing(const ScanPath &ring)
{
    return toGeometry<Ring>(ring);
}

ScanPath FromRing(const Ring &ring)
{
    return fromGeometry(ring);
}

Polygon ToPolygon(const FillRegion &region)
{
    // Holes keep their order, so hole i of the region becomes inner ring i.
    Polygon polygon;
    polygon.outer() = ToRing(region.outer);
    polygon.inners().reserve(region.holes.size());
    for (const ScanPath &hole : region.holes)
        polygon.inners().push_back(ToRing(hole));
    return polygon;
}

FillRegion FromPolygon(const Polygon &polygon)
{
    FillRegion region;
    region.outer = FromRing(polygon.outer());
    region.holes.reserve(polygon.inners().size());
    for (const Ring &hole : polygon.inners())
        region.holes.push_back(FromRing(hole));
    return region;
}

MultiPolygon ToMultiPolygon(const std::vector<FillRegion> &regions)
{
    MultiPolygon out;
    out.reserve(regions.size());
    for (const FillRegion &region : regions)
        out.push_back(ToPolygon(region));
    return out;
}

std::vector<FillRegion> FromMultiPolygon(const MultiPolygon &polygons)
{
    std::vector<FillRegion> out;
    out.reserve(polygons.size());
    for (const Polygon &polygon : polygons)
        out.push_back(FromPolygon(polygon));
    return out;
}

double SignedRingSum(const ScanPath &ring)
{
    double sum = 0;
    // The edge from last to first point counts only if the ring repeats its first point. The
    // square (0,0), (0,1), (1,1), (1,0), (0,0) gives 1, its area.
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += (ring[i].y - ring[i + 1].y) * (ring[i + 1].x + ring[i].x) / 2;
    return sum;
}

ScanPath ClosedClockwise(const ScanPath &path)
{
    ScanPath ring = path;
    // Closing has to come before the sum, which would otherwise miss the last edge. Reversing a
    // closed ring leaves it closed with the same start point.
    if (ring.size() >= 3 && !(ring.front() == ring.back()))
        ring.push_back(ring.front());
    if (SignedRingSum(ring) < 0)
        std::reverse(ring.begin(), ring.end());
    return ring;
}

bool OuterBox(const std::vector<FillRegion> &regions, double &minx, double &miny, double &maxx, double &maxy)
{
    // The first point found seeds both corners, so the caller's initial values never matter;
    // without points they stay untouched. Holes are not looked at.
    bool any = false;
    for (const FillRegion &region : regions)
        for (const TPathPoint &p : region.outer) {
            if (!any) {
                minx = maxx = p.x;
                miny = maxy = p.y;
                any = true;
                continue;
            }
            minx = std::min(minx, p.x);
            maxx = std::max(maxx, p.x);
            miny = std::min(miny, p.y);
            maxy = std::max(maxy, p.y);
        }
    return any;
}

} // namespace RegionGeometry
} // namespace NS_ORV_OFS2
