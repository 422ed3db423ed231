#pragma once

// Helpers that build or rework outlines for the editor and the rectangle kind.

#include "entities/KEntity.h"
#include "entities/KEntityPolyline.h"

#include <QLineF>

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
// How far at most a point of piece lies from the piece within (each a line
// or an arc or circle, of either kind): a bound, infinite where none is
// known (a line against an arc, an arc of more than half a turn against a line).
double pieceSpread(const double *piece, int pieceSize, const double *within, int withinSize);
// A closed outline's straight pieces that run back over their neighbour by
// less than twice tol, dropped: the tip and the point where the outline
// turns away become one vertex halfway between them, so that every point of
// the outline before lies within tol of the one after and the other way
// round. vertices is the cyclic list (the closing vertex left out); false
// when nothing was dropped. With doubled, a straight piece that runs back
// farther along its straight neighbour loses its tip instead: the outline
// goes on straight from where it left, and the stretch drawn twice is
// appended to doubled as one line.
bool dropFoldBacks(QList<KPolylineVertex> &vertices, double tol, QList<QLineF> *doubled = nullptr);
// Two crossing lines: a is replaced by the split of a followed by the split of b.
bool linesIntersect(QList<double> &a, const QList<double> &b, double tol);
// The closed outline of a rectangle (empty for a non-positive width or height).
KEntityPolyline rectangleToPolyline(double cx, double cy, double width, double height, double radius,
                                    int startCorner, bool reverse, double rotation);
