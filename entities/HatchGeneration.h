#pragma once

// The fill passes of hatch, text and barcode entities: boundary entities and
// one parameter set in, line entities out.

#include "entities/KEntity.h"
#include "entities/KHatchParam.h"
#include "geometry/BulgePolyline.h"

#include <QList>

// Closed loops of a pass: outer loops counter-clockwise, islands clockwise,
// each list smallest first.
struct HatchLoops
{
    QList<BulgePolyline> outer;
    QList<BulgePolyline> islands;

    bool isEmpty() const { return outer.isEmpty() && islands.isEmpty(); }
};

// More offset cycles than this in one pass are refused.
constexpr long long maximumHatchOffsetCycles = 1000000;

// Joins and nests the flattened outlines into loops; a boundary offset above
// 1e-12 first shrinks the outer loops and grows the islands by that amount.
HatchLoops buildHatchContours(const QList<KEntityHandle> &primitives, double boundaryOffset, double tolerance);

// The line entities of one pass over the boundaries; empty when nothing is made.
QList<KEntityHandle> buildHatchLines(const QList<KEntityHandle> &boundaries, const KHatchParam &param,
                                     double tolerance);

// Concentric circles inside one circle boundary (kind 3 on a lone circle).
QList<KEntityHandle> concentricCircleHatch(const KEntityHandle &circle, const KHatchParam &param);

// Kind 3 on general outlines: the region offset inward (islands outward) by
// the spacing again and again, cycle by cycle, outer loops before islands.
QList<KEntityHandle> concentricLoopHatch(const KHatchParam &param, const HatchLoops &loops);

// Kind 4: every loop offset on its own by 1..insetCount times the spacing;
// one group per loop, smallest group first.
QList<KEntityHandle> offsetLoopHatch(const KHatchParam &param, const QList<BulgePolyline> &loops);

// Kind 5: per contour group (outer first), the islands' spirals and then the
// outer one, each in its own group.
QList<KEntityHandle> spiralHatch(const KHatchParam &param, const QList<QList<KEntityHandle>> &groups);

// At most one Archimedean spiral polyline inside (outer) or around a circle;
// other entities give nothing.
QList<KEntityHandle> spiralForCircle(const KEntityHandle &circle, double spacing, int turns, bool outer, int pen,
                                     int hatchDir);
