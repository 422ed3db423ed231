#pragma once

// Contour preparation for hatching, text outlines and the reduce/expand
// offset: closed point rings, their nesting by depth, the closed
// BulgePolylines of the offset library, and the group order of outlines.

#include "geometry/BulgePolyline.h"
#include "geometry/SegmentCount.h"

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <vector>

// A closed point ring; rings built here are clockwise (y up) and repeat
// their first point at the end.
using ContourRing = std::vector<QPointF>;

// Largest segment count circleToPolygon makes: above the point count that
// the hatch refuses as too fine to nest, so a huge circle is refused there
// rather than nested slowly.
constexpr int maxCircleSegments = 1 << 20;

// The circle as a closed polygon within the chord tolerance: radius rounded
// to 0.001, 4 * trunc(|(pi/4) / acos(1 - tol / r)|) segments (8 when that
// quotient is below 2 or not representable), starting east of the centre,
// counter-clockwise, first point repeated at the end.
QPolygonF circleToPolygon(double cx, double cy, double radius, double tolerance);

// Closes the ring (first point appended when it differs from the last) once
// it has at least 3 points, and reverses rings of 4 or more points whose
// doubled shoelace sum is negative, so they run clockwise.
void closeClockwise(ContourRing &ring);

// Splits the rings by nesting depth: depth 0 (outermost), 2, 4, ... go to
// evenDepth, 1, 3, ... to oddDepth. A ring counts inside another when the
// other's box contains its box without being equal to it and the ring lies
// within the other (boundary contact allowed).
void nestRings(const QList<ContourRing> &rings, QList<ContourRing> &evenDepth, QList<ContourRing> &oddDepth);

// Appends a closed BulgePolyline (all points but the repeated last one,
// bulge 0) for every closed ring of at least 4 points.
void filterContours(const QList<ContourRing> &rings, QList<BulgePolyline> &out);

// Sorts by width + height of the vertex box, smallest first; an empty
// polyline sorts last. Equal sizes keep their order.
void sortByExtentAscending(QList<BulgePolyline> &polylines);

// The order in which groups with these box centres are taken: by distance
// from (-1000000, -1000000), nearest first, equal distances in list order;
// distances of 1e10 and more (and NaN) all come last, in list order.
std::vector<int> cornerOrder(const std::vector<QPointF> &centres);
