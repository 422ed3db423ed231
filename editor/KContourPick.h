#pragma once

#include "entities/KEntity.h"

#include <QPointF>

// The leaf entity of the current document whose compensated outline passes
// nearest to a point, as the start-point and micro-joint picks find it.
struct KContourPick
{
    KEntityHandle entity;  // the document's own leaf; null when nothing was picked
    KEntityHandle outline; // its compensated outline as a polyline
    QPointF nearest;       // the outline's point nearest to the pick

    bool isValid() const { return !entity.isNull(); }

    // Searches the outlines within 100 units of q; nothing when the nearest
    // outline point lies farther than tolerance from q.
    static KContourPick at(const QPointF &q, double tolerance);
};
