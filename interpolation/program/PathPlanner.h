#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp {
class CubicSpline;
}

namespace interp::program {

// The interpolator's numbers the main program's planner reads.
struct Limits
{
    double maxSpeed;
    double maxAcceleration;
    double tolerance;
    double timeStep;
    double jerkFactor;

    bool valid() const
    {
        return isPositiveFinite(maxSpeed) && isPositiveFinite(maxAcceleration) && isPositiveFinite(tolerance)
            && isPositiveFinite(timeStep) && isPositiveFinite(jerkFactor);
    }
};

// Every corner above 0.1 rad gets two extra points 1e-5 of the way along its
// legs; nothing is rounded or split.
Polyline cornerPoints(const Polyline &merged);

// Knots at arc length over the corner-point list (points within 1e-6 of the
// last kept one are dropped).
struct Knots
{
    std::vector<double> s, x, y;
};
Knots buildKnots(const Polyline &points);

// Speed limit per knot: curvature bound, 0 at both ends and at reversals.
std::vector<double> knotSpeedLimits(const Knots &knots, const CubicSpline &x, const CubicSpline &y,
                                    const Limits &limits);

// Junction records: the ends, local minima and jumps of the knot limits;
// thinned; with segment limits.
std::vector<JunctionRecord> junctionRecords(const Knots &knots, const std::vector<double> &v, const Limits &limits);

// Plans the junction speeds and samples (x, y) once per time step.
Polyline planAndSample(const CubicSpline &x, const CubicSpline &y, std::vector<JunctionRecord> &records,
                       const Limits &limits);

// The whole path: corner points, knots, plan, samples on the knot polyline.
Polyline samplePath(const Polyline &merged, const Limits &limits);

} // namespace interp::program
