#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp {

// End of one input polyline on the merged path.
struct PolylineEnd
{
    double length = 0; // cumulative length of the merged path at its end
    Point point{};     // its last kept point
};

// The input polylines joined into one continuous path.
struct MergedPath
{
    Polyline points;
    std::vector<PolylineEnd> ends; // one per non-empty input polyline; the last one's length is the largest double
    double length = 0;
};

// Joins the polylines in order, dropping points within 1e-6 of the last kept
// one (their distance still counts) and points with non-finite coordinates.
MergedPath mergePolylines(const Polylines &input);

// Cuts the resampled path back into one polyline per input polyline.
Polylines splitAtEnds(const Polyline &points, const std::vector<PolylineEnd> &ends);

} // namespace interp
