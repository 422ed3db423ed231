#pragma once

// Knot operations of the IFOV planner core: smoothing and sharpening of the
// platform knots, the turning angle at a path point and the circle through
// three samples used for the arc marks.

#include "flyscan/TPathPoint.h"

#include <vector>

namespace NS_ORV_OFS2 {

// Per pass, from the values before it: ends 0.8 x own + 0.2 x neighbour,
// inner values the mean of three. Fewer than two values stay.
void SmoothKnots(std::vector<double> &values, int passes);

// Per pass the inner values become the mean of three; the ends stay.
void SmoothKnotsInner(std::vector<double> &values, int passes);

// Moves every value away from its smoothed self by k, then smooths again.
void SharpenKnots(std::vector<double> &values, int passes, double k);

// Turning angle at b of the directions a->b and b->c in radians, 0 straight
// on; 0 when a segment has no length.
double TurnAngle(const TPathPoint &a, const TPathPoint &b, const TPathPoint &c);

struct TCircle
{
    double cx = 0.0;
    double cy = 0.0;
    double r = 0.0;
};

// The circle through three points; false when their x values or their y
// values all agree within 0.001 (no usable circle).
bool CircleThrough3Points(const TPathPoint &p1, const TPathPoint &p2, const TPathPoint &p3, TCircle &circle);

} // namespace NS_ORV_OFS2
