#pragma once

// Angle, circle and intersection helpers of the flying-scan library's arc
// geometry. Angles are radians, lengths drawing units (millimetres).

#include "flyscan/TArcInfo.h"
#include "flyscan/TDrillRect.h"

namespace NS_ORV_OFS2 {

// The library takes pi and 2 pi to thirteen decimals everywhere, so angle
// tests agree with each other to the last bit.
constexpr double kOfsPi = 3.1415926535898;
constexpr double kOfsTwoPi = 6.2831853071796;

// Direction of (dx, dy) in [0, 2 pi), built from asin of |dy| / length. A zero
// vector has no direction and gives 0.
double VectorAngle(double dx, double dy);

// The two centres of the circles of radius r through both points. Points more
// than 2 r apart give their midpoint twice. Always true.
bool GetCenterPointOfCircle(double x1, double y1, double x2, double y2, double r, double cx[2], double cy[2]);

// Crossing of the segment (x1, y1)-(x2, y2) with the segment (x3, y3)-(x4, y4)
// within tol, as the point on the first segment.
bool IntersectSegments(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                       double &x, double &y, double tol);

// Crossings of the unbounded line through two points with a circle: count is
// 0, 1 (tangent within 1e-6) or 2. False only for a line of two equal points.
bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double xs[2],
                         double ys[2], int &count);

// First crossing of the segment from start to end (line or arc) with the
// rectangle's sides, taken top, right, bottom, left. An arc meets the sides'
// whole lines unless boundedSides keeps its crossings within the sides' ends.
bool calcSegmentRectCrossing(const TDrillRect &rect, const double start[2], const double end[2],
                             const TArcInfo &arc, double out[2], bool boundedSides = false);

// p turned about centre by -angle: clockwise for a positive angle.
void RotatePoint(double out[2], const double p[2], const double centre[2], double angle);

} // namespace NS_ORV_OFS2
