/*
 * Turns two end points and an arc record into one owned shape; the distance between the ends sets
 * a line's validity and separates a full circle from an arc.
 */
#include "flyscan/TSegmentShape.h"

#include <cmath>

namespace NS_ORV_OFS2 {

TSegmentShape MakeSegmentShape(const double start[2], const double end[2], const TArcInfo &arc)
{
    TSegmentShape shape;
    const double length = std::hypot(end[0] - start[0], end[1] - start[1]);
    if (arc.nKind == 0) {
        shape.pLine.reset(new TSegmentLine);
        shape.pLine->start[0] = start[0];
        shape.pLine->start[1] = start[1];
        shape.pLine->end[0] = end[0];
        shape.pLine->end[1] = end[1];
        // A line too short is still handed out, so callers must test bValid as well as pLine.
        shape.pLine->bValid = length > 1e-6 ? 1 : 0;
    } else if (length <= 5e-4) {
        shape.pCircle.reset(new CCircle(start, end, arc));
    } else {
        shape.pArc.reset(new CArc(start, end, arc));
    }
    return shape;
}

} // namespace NS_ORV_OFS2
