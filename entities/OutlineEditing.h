#pragma once

// Helpers that build or rework outlines for the editor and the rectangle kind.

#include "entities/KEntity.h"
#include "entities/KEntityPolyline.h"

// Drops near-duplicate vertices, arcs shorter than pointEqualTol and collinear
// middle vertices; null for a non-polyline or when fewer than two vertices remain.
KEntityHandle simplifyPolyline(const KEntityHandle &entity, double pointEqualTol, double colinearTol);
// Two collinear lines (x1, y1, x2, y2) or two arcs of one circle (cx, cy, r,
// start, end): when they overlap, a is widened to their union.
bool linesOverlap(QList<double> &a, const QList<double> &b, double tol);
// Two crossing lines: a is replaced by the split of a followed by the split of b.
bool linesIntersect(QList<double> &a, const QList<double> &b, double tol);
// The closed outline of a rectangle (empty for a non-positive width or height).
KEntityPolyline rectangleToPolyline(double cx, double cy, double width, double height, double radius,
                                    int startCorner, bool reverse, double rotation);
