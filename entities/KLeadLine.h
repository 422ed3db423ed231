#pragma once

#include "entities/KPathSegment.h"

#include <QList>

// One lead of a processed cut path as the lead check sees it. Numbers: -1 the
// lead-in, -2 the lead-out, 0, 1, 2 ... the restart leads inside the path.
struct KLeadLine
{
    KPathSegment segment;
    qint32 number = 0;
};

// Direction of travel at the start of a segment, radians.
double segmentStartDirection(const KPathSegment &segment);
// A path is matched when its negative byte equals its clockwise byte; leads of
// a matched path lie on the right of the direction of travel, otherwise on the left.
inline bool leadSideMatched(quint8 clockwise, quint8 negative)
{
    return bool(clockwise) == bool(negative);
}
// The lead-in that ends at the start of the given segment: type 1 a line of
// the length at the angle, type 2 an arc of that radius sweeping the angle,
// tangent to the segment. Other types give no segment (ok false).
KPathSegment makeLeadInSegment(const KPathSegment &first, quint8 clockwise, quint8 negative, int type, double angle,
                               double length, bool *ok = nullptr);
