#pragma once

// Whether the leads of an outline cross other outlines or cut back through
// their own contour, and the repairs: moving the start, halving leads.
//
// The tree holds the exploded entities of a document under the boxes of their
// compensated outlines (compensateCutPathTree). The entity that owns a lead is
// recognised in it by its order number.

#include "entities/KEntity.h"
#include "entities/KPathSegment.h"

#include <QList>
#include <QPointF>
#include <vector>

class KEntityTree;

// Every point where a segment of one open chain crosses or touches a segment of
// the other; an overlap gives its two ends. Consecutive duplicates and
// non-finite points are ignored; a chain of one point counts where it lies on
// the other.
std::vector<QPointF> chainIntersections(const std::vector<QPointF> &a, const std::vector<QPointF> &b);

// True when the lead crosses no outline in the tree. endsOnContour is false only
// for the lead-out. A re-cut lead-out runs along its own contour by design, so
// with recut set the own outline is not tested.
bool isLeadFree(int order, const KPathSegment &lead, bool endsOnContour, const KEntityTree &tree,
                bool recut = false);

// True when the lead meets its own outline only within a small distance of its
// joint point (0.01, or 1e-4 for outlines of at most 1 square millimetre).
bool isLeadFreeOfOwnOutline(const KEntityHandle &outline, const KPathSegment &lead, bool endsOnContour);

// The lead scaled by one half about its joint point (the end of a lead that
// ends on the contour, else the start); only the arc flag is kept.
KPathSegment halveLeadSegment(bool endsOnContour, const KPathSegment &lead);

// A lead length (line, re-cut) or radius (arc) at which the lead is free: the
// lead is halved until it passes and half of the passing size is returned, for
// a safety margin. DBL_MAX when it is still blocked below 1e-4 mm.
double shortenLead(const KPathSegment &lead, bool endsOnContour, int order, const KEntityTree &tree,
                   bool recut = false);

// Relative positions along the outline where the start may go: the middle of
// every segment longer than 0.001 (a full circle counts as four quarters).
QList<double> candidateStartPositions(const KEntity &entity);
QList<double> candidateStartPositions(const KEntityHandle &entity);

// The first candidate start position at which every lead of the entity is
// free, tried on a copy; DBL_MAX when there is none.
double findLeadFreeStartPosition(const KEntity &entity, const KEntityTree &tree);
double findLeadFreeStartPosition(const KEntityHandle &entity, const KEntityTree &tree);

// Whether the lead-out of the entity is a re-cut of the contour start.
bool hasRecutLeadOut(const KEntity &entity);

// The lead repair of one entity (KEntity::checkLeadInterference): with
// changePos the start moves to the first position that frees every lead and
// nothing stays blocked; else with changeSize the blocked lead-in, lead-out and
// restart leads are shortened in place ("li", "lo", "mmj"; a restart lead that
// cannot be freed marks its joint leadFailed). Returns the leads that stay
// blocked, in path order with their path numbers.
QList<KLeadLine> repairLeads(KEntity &entity, bool changePos, bool changeSize, const QList<KLeadLine> &blocked,
                             const KEntityTree &tree);
