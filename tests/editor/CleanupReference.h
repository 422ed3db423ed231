#pragma once

// The split, overlap and join passes written the plain way: every pair
// tested, a cut or merged result tested again against all that is left, ends
// found by scanning every open end. The tests' oracle on small inputs and the
// benchmark's reference. They return geometry only: lines and arcs as
// (kind, params), polylines as vertex lists.

#include "entities/KEntity.h"
#include "entities/KPolylineVertex.h"

#include <QList>

#include <vector>

namespace CleanupReference {

struct Segment
{
    int type; // KEntity::Line, Arc or Circle
    QList<double> params;
};

// Every line cut at every crossing with another line that lies more than
// max(tol, 1e-6) from its own ends; polylines as their segments, other kinds
// left out.
std::vector<Segment> splitAtAllCrossings(const QList<KEntityHandle> &entities, double tol);

// The cut loop of splitIntersect over a plain list instead of an index.
std::vector<Segment> splitScan(const QList<KEntityHandle> &entities, double tol, int *cuts = nullptr);

// The overlap pass over plain lists (lines, then arcs and circles).
std::vector<Segment> overlapScan(const QList<KEntityHandle> &entities, double tol, int *merges = nullptr);

// The join pass with every open end scanned for the nearest.
std::vector<QList<KPolylineVertex>> joinScan(const QList<KEntityHandle> &candidates, double tol);

// Lines and arcs of a result list (polylines as their segments), for comparing.
std::vector<Segment> segmentsOf(const QList<KEntityHandle> &entities);

// Both lists hold the same lines (either direction) within eps, as multisets.
bool sameLines(std::vector<Segment> a, std::vector<Segment> b, double eps);

} // namespace CleanupReference
