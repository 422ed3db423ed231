#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp {

// Weight of the inner part of a jerk correction window: the value that gives
// the correction pattern a zero second moment (sum of i² D over i = 1..14
// equals the sum of i² over i = 15..18).
constexpr double kJerkWindowWeight = 1094.0 / 1015.0;

// passes times: every interior point becomes the mean of itself and its two
// neighbours as they were before the pass. End points stay.
void movingAverage(Polyline &points, int passes);

// Twicing: smooth, combine 2·original - smoothed (all but the last 8 points),
// smooth again.
void twicingSmooth(Polyline &points, int passes);

// First, second and third differences of points (n entries each, the first
// entry repeated); needs at least two points, else all three come back empty.
void differences(const Polyline &points, Polyline &d1, Polyline &d2, Polyline &d3);

// Spreads third differences above the jerk threshold over their neighbours,
// keeping everything outside each 37-point window in place. Returns whether the
// moved points stayed within tolerance (of their own old position with
// ownPosition, else of the nearest old touched point). Changes points in place.
bool smoothJerk(Polyline &points, double tolerance, double jerkFactor, bool ownPosition);

} // namespace interp
