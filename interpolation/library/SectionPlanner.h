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

// How far the spline through a piece's knots may stray from the straight
// lines between them: a quarter of the tolerance, the rest being the
// smoothing's.
inline double fitTolerance(double tolerance)
{
    return tolerance / 4.0;
}

// Knots (arc lengths s and points) gain midpoints wherever the natural
// spline through them strays more than limit from the straight line
// between two knots, until it nowhere does: at corners too gentle to be
// rounded, and where dense corner runs meet sparse knots, it otherwise
// overshoots the path.
void refineKnots(std::vector<double> &s, std::vector<double> &xs, std::vector<double> &ys, double limit);

// Samples of one piece at 1 ms steps under its planned speed profile, starting
// and ending at rest. A piece whose points all coincide gives its one point.
Polyline fitPiece(const Polyline &piece, const Limits &limits);

// Plans the junction speeds (may change and extend records) and samples the
// splines once per step.
Polyline planAndSample(const CubicSpline &x, const CubicSpline &y, std::vector<JunctionRecord> &records,
                       const Limits &limits);

} // namespace interp::library
