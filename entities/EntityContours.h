#pragma once

// Drawing entities to the closed contours of hatching, text outlines and the
// reduce/expand offset, and the results back to entities. Entities are only
// read; every entity made here is new.

#include "entities/HatchContour.h"
#include "entities/KEntity.h"
#include "geometry/BulgePolyline.h"
#include "geometry/ContourPreparation.h"

#include <QList>
#include <QPolygonF>
#include <vector>

struct IndexedLoopSet;

// The circle entity's outline (centre and radius from its params) as in
// circleToPolygon(cx, cy, r, tolerance); empty for a null handle.
QPolygonF circleToPolygon(const KEntityHandle &circle, double tolerance);

// One closed HatchContour per polyline, spline, arc, ellipse or rectangle
// sampling to at least 3 points, and per circle; other kinds give nothing.
void entitiesToContours(const QList<KEntityHandle> &entities, std::vector<HatchContour> &out);

// One closed BulgePolyline per closed polyline (arcs kept), closed spline,
// ellipse or rectangle (sampled), and circle (two half-circle vertices).
void reduceExpandOffsetEntities(const QList<KEntityHandle> &entities, QList<BulgePolyline> &out);

// The flattened outlines merged by the odd-even rule into clockwise closed
// rings; close adds the closing edge of open outlines.
void entitiesToRings(const QList<KEntityHandle> &entities, QList<ContourRing> &out, double tolerance, bool close);

// entitiesToRings, then nestRings: outer contours (and islands in holes) to
// evenDepth, holes to oddDepth.
void nestContours(const QList<KEntityHandle> &entities, QList<ContourRing> &evenDepth, QList<ContourRing> &oddDepth,
                  double tolerance, bool close);

// Groups of an outer contour followed by every contour inside it, oriented
// (outer counter-clockwise, inner clockwise) and ordered by the distance of
// their box centres from (-1000000, -1000000). Nothing for an empty list.
void orderContours(const QList<KEntityHandle> &entities, QList<QList<KEntityHandle>> &groups, double tolerance);

// Outer contour counter-clockwise, the others clockwise; reversed copies
// replace the entities that run the other way.
void orientContourGroup(QList<KEntityHandle> &group);

// A polyline entity on the layer (low 6 bits) for a BulgePolyline of at
// least 2 vertices; a closed one repeats its first vertex.
void bulgePolylineToEntities(const BulgePolyline &polyline, QList<KEntityHandle> &out, int layer);
void offsetPolylinesToEntities(const std::vector<BulgePolyline> &polylines, QList<KEntityHandle> &out, int layer);
void offsetPolylinesToEntities(const QList<BulgePolyline> &polylines, QList<KEntityHandle> &out, int layer);

// The loops of an offset with islands: counter-clockwise loops first, then
// the clockwise ones.
void offsetResultToEntities(const IndexedLoopSet &result, QList<KEntityHandle> &out, int layer);

// A polyline entity (bulges 0, no closing vertex added) per contour of at
// least 2 points.
void contoursToPolylineEntities(const std::vector<HatchContour> &contours, QList<KEntityHandle> &out, int layer);
