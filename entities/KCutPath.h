#pragma once

#include "entities/KPathSegment.h"

#include <list>

// The cut path of an entity: its segments in cutting order with the
// direction, closure and inner-contour bytes of the outline. A value type.
class KCutPath
{
public:
    KCutPath() = default;
    KCutPath(quint8 clockwise, quint8 closed, quint8 negative)
        : clockwise(clockwise), closed(closed), negative(negative)
    {
    }

    bool isEmpty() const { return segments.empty(); }
    int size() const { return int(segments.size()); }
    double totalLength() const;

    std::list<KPathSegment> segments;
    quint8 clockwise = 0;
    quint8 closed = 0;
    quint8 negative = 0;
};
