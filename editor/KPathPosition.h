#pragma once

#include "entities/KEntity.h"
#include "entities/KPathSegment.h"

#include <QPointF>

// Where a point lies along an outline: the fraction of the outline's length
// before it, in [0, 1), and the rest of the segment it lies on, from the
// point to the segment's end (its start direction is the outline's tangent
// at the point).
struct KPathPosition
{
    bool found = false;
    double fraction = 0;
    KPathSegment rest;

    // Direction of travel at the point, radians.
    double tangent() const { return rest.startTangentAngle(); }
};

// The position of the point on the outline's cut path (tolerance 5e-4). None
// when no segment holds the point, or when the outline has no length to
// measure a fraction of.
KPathPosition pathPositionAt(const KEntity &outline, const QPointF &point);
