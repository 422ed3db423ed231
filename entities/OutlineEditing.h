#pragma once

// Helpers that build or rework outlines for the editor and the rectangle kind.

#include "entities/KEntity.h"
#include "entities/KEntityPolyline.h"

// Drops near-duplicate vertices, arcs shorter than pointEqualTol and collinear
// middle vertices; null for a non-polyline or when fewer than two vertices remain.
KEntityHandle simplifyPolyline(const KEntityHandle &entity, double pointEqualTol, double colinearTol);
// Two lines (x1, y1, x2, y2) or two arcs of one circle (cx, cy, r, start,
// end) lying on one another within tol (at least 1e-6): a becomes their
// union, which holds both within tol. A full turn takes in any arc of its
// circle; angles past 2 pi and clockwise arcs count as the turns they cover.
// Pieces whose ends meet within tol are an outline turning there, however
// short: they overlap only when one runs back over the other by more than
// tol, or when they are one piece twice.
bool linesOverlap(QList<double> &a, const QList<double> &b, double tol);
// How far at most a point of piece (a line, or an arc or circle) lies from
// merged, of the same kind: exact for lines, a bound for arcs. Infinite for
// mixed kinds or non-finite values.
double overlapSpread(const QList<double> &piece, const QList<double> &merged);
// The same on plain arrays of size (4 or 5) values each.
double overlapSpread(const double *piece, const double *merged, int size);
// Two crossing lines: a is replaced by the split of a followed by the split of b.
bool linesIntersect(QList<double> &a, const QList<double> &b, double tol);
// The closed outline of a rectangle (empty for a non-positive width or height).
KEntityPolyline rectangleToPolyline(double cx, double cy, double width, double height, double radius,
                                    int startCorner, bool reverse, double rotation);
