#pragma once

// The passes behind the editor's split and clean-up commands, on plain lists
// of handles: no document, selection or undo stack is touched. Entities a pass
// keeps unchanged come back as the same handles; new pieces start unselected.
// An entity whose geometry is not finite takes part in no index and leaves
// the pass as it came.

#include "entities/KEntity.h"

#include <QList>

// Polylines replaced, in their place, by their segments; everything else itself.
QList<KEntityHandle> splitPolylines(const QList<KEntityHandle> &entities);

// Lines cut where they cross more than tol (at least 1e-6) from the ends of
// both; polylines come out as their segments, other kinds pass unchanged.
// cuts (optional) receives the number of crossings that cut.
QList<KEntityHandle> splitIntersections(const QList<KEntityHandle> &entities, double tol, int *cuts = nullptr);

// linesIntersect on two lines (x1, y1, x2, y2), a replaced by the pieces of
// a and then of b, trusted only where its crossing lies on both segments: for
// nearly collinear pieces of one line it can report a point beyond them.
bool splitAtCrossing(QList<double> &a, const QList<double> &b, double tol);

// The user value (never saved) on what a clean-up made by moving geometry:
// how far at most the drawing it was made from lies from it. The join pass
// counts it in, so that the clean-ups together stay within the tolerance.
const QString &cleanupMovedKey();

// Lines, arcs and circles lying on one another within tol merged into one; a
// merge stands only when everything it took in lies within tol of it, so
// nothing is lost and chains of merges do not drift. Pieces that meet where
// an outline turns are no repeat (linesOverlap), so an outline's short
// corner pieces stay. The other kinds first, then the lines, then the arcs
// and circles. An open polyline none of whose segments merges leaves whole;
// the others come out as segments. A closed polyline always leaves whole
// and closed: its fold-backs dropped (dropFoldBacks), a longer stretch it
// draws twice taken out as a line of its own, pieces that lie on it
// taken in, and when it lies within tol of another closed polyline or a
// circle about as large, it is a copy and goes (of two copies of each other,
// the later).
// merges (optional) receives the number of merges, copies and stretches
// drawn twice included.
QList<KEntityHandle> overlapPass(const QList<KEntityHandle> &entities, double tol, int *merges = nullptr);

// Open lines, arcs and polylines joined into polylines where their ends lie
// less than tol apart; closed candidates pass unchanged. Ends that differ
// meet by moving a straight side only; between two arcs a short line bridges
// the gap, so no arc changes its shape. An arc that turns more than once
// goes once round and on to its end. A polyline made of one candidate keeps
// that candidate's attributes, a longer chain only the layer of its first piece.
QList<KEntityHandle> joinPass(const QList<KEntityHandle> &candidates, double tol);

// The entities split by layer: ascending layers, input order within each.
QList<QList<KEntityHandle>> groupedByLayer(const QList<KEntityHandle> &entities);

// The spline sampled at tol (at least 0.001) as a polyline of straight
// segments with the spline's attributes; null when fewer than two points come out.
KEntityHandle splineAsPolyline(const KEntityHandle &spline, double tol);

// Neither a point nor wider or higher than tol.
bool isTinyEntity(const KEntity &entity, double tol);
