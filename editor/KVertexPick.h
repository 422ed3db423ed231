#pragma once

#include "entities/KEntity.h"

#include <QPointF>

// The vertex of a top-level polyline of the current document nearest to a
// point, as the corner commands pick it. Polylines inside groups are not
// candidates: their group is what the index holds.
struct KVertexPick
{
    KEntityHandle polyline; // null when nothing was picked
    int index = -1;

    bool isValid() const { return !polyline.isNull(); }

    // Searches the polylines within 100 units of p; nothing beyond 10 units.
    static KVertexPick at(const QPointF &p);
};
