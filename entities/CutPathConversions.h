#pragma once

// Conversions between cut paths and entities or point lists.

#include "entities/KCutPath.h"
#include "entities/KEntity.h"
#include "entities/KEntityPolyline.h"

#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

// A polygon of one outer ring in the given point order, not closed explicitly.
using KRingPoint = boost::geometry::model::d2::point_xy<double>;
using KRingPolygon = boost::geometry::model::polygon<KRingPoint, true, false>;

// A line or arc entity with default attributes.
KEntityHandle segmentToEntity(const KPathSegment &segment);
QRectF cutPathBoundingRect(const KCutPath &path);
QRectF cutPathBoundingRect(const QVector<KPathSegment> &segments);
// Arc points sampled at the tolerance, lines by their start; then the last end point.
KEntityPolyline cutPathToPolyline(const KCutPath &path, double tolerance);
std::vector<QPointF> cutPathToPoints(const KCutPath &path, double tolerance);
KRingPolygon pointsToRing(const std::vector<QPointF> &points, bool forward);
