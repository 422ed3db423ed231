#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp {

class CubicSpline;

// Curvature of the plane curve (X(s), Y(s)) at s.
double curvature(const CubicSpline &x, const CubicSpline &y, double s);

// Angle between the directions B - A and C - B: 0 straight on, pi a reversal.
// NaN when a leg has no length (no corner).
double turningAngle(const Point &a, const Point &b, const Point &c);

// Distance from p to the segment a-b (to a when the segment has no length).
double distanceToSegment(const Point &p, const Point &a, const Point &b);

// Inserts floor(L / maxLength) evenly spaced points into every segment of
// length L, so that no segment is longer than maxLength.
Polyline densify(const Polyline &points, double maxLength);

// Douglas-Peucker simplification; keeps both end points.
Polyline simplify(const Polyline &points, double maxDistance);

} // namespace interp
