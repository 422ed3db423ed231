#pragma once

// Boost.Geometry forms of the planner's paths and fill regions, and the ring
// helpers the fill generators share. Rings are clockwise and closed.

#include "flyscan/FillRegion.h"
#include "flyscan/ScanPath.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <vector>

namespace NS_ORV_OFS2 {
namespace RegionGeometry {

using Point = boost::geometry::model::d2::point_xy<double>;
using Line = boost::geometry::model::linestring<Point>;
using Ring = boost::geometry::model::ring<Point>;
using Polygon = boost::geometry::model::polygon<Point>;
using MultiPolygon = boost::geometry::model::multi_polygon<Polygon>;
using MultiLine = boost::geometry::model::multi_linestring<Line>;

Line ToLine(const ScanPath &path);
ScanPath FromLine(const Line &line);
Ring ToRing(const ScanPath &ring);
ScanPath FromRing(const Ring &ring);
Polygon ToPolygon(const FillRegion &region);
FillRegion FromPolygon(const Polygon &polygon);
MultiPolygon ToMultiPolygon(const std::vector<FillRegion> &regions);
std::vector<FillRegion> FromMultiPolygon(const MultiPolygon &polygons);

// Σ (y_i − y_{i+1})·(x_{i+1} + x_i)/2 over consecutive points: positive for a
// clockwise ring.
double SignedRingSum(const ScanPath &ring);

// A copy with at least three points and open ends gets its first point
// appended; a copy with a negative signed sum is reversed.
ScanPath ClosedClockwise(const ScanPath &path);

// Box of all outer-ring points; false when there is none.
bool OuterBox(const std::vector<FillRegion> &regions, double &minx, double &miny, double &maxx, double &maxy);

} // namespace RegionGeometry
} // namespace NS_ORV_OFS2
