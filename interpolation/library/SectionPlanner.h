#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp {
class CubicSpline;
}

namespace interp::library {

// The interpolator's numbers that the planner reads.
struct Limits
{
    double maxSpeed;
    double maxAcceleration;
    double tolerance;
    double jerkFactor;

    bool valid() const
    {
        return isPositiveFinite(maxSpeed) && isPositiveFinite(maxAcceleration) && isPositiveFinite(tolerance)
            && isPositiveFinite(jerkFactor);
    }
};

constexpr double kStep = 0.001; // seconds per output point

// Points no farther apart than 5.0, or 100 tolerances when that is less: the
// natural spline overshoots where dense corner runs meet sparse knots, by
// more than small tolerances allow.
double knotSpacing(double tolerance);
void densifyPiece(Polyline &piece, double tolerance);

// Samples of one piece at 1 ms steps under its planned speed profile, starting
// and ending at rest. A piece whose points all coincide gives its one point.
Polyline fitPiece(const Polyline &piece, const Limits &limits);

// Plans the junction speeds (may change and extend records) and samples the
// splines once per step.
Polyline planAndSample(const CubicSpline &x, const CubicSpline &y, std::vector<JunctionRecord> &records,
                       const Limits &limits);

} // namespace interp::library
