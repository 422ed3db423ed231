#pragma once

#include <array>
#include <vector>

#ifndef KINTERPOLATION_EXPORT
#define KINTERPOLATION_EXPORT __attribute__((visibility("default")))
#endif

// The VarnokInterpolation library's interpolator: joins a cut path's polylines,
// splits it at sharp corners and rounds gentle ones, fits arc-length splines,
// plans a jerk-limited speed profile and resamples the path once per
// millisecond. A plain value of five numbers; solve() keeps no state.
class KInterpolation
{
public:
    using polylines = std::vector<std::vector<std::array<double, 2>>>;

    // tolerance is clamped to [0.01, 0.3], timeStep to [0.001, 0.1] (stored;
    // this revision always steps 1 ms), jerkFactor to [2, 20] (units of
    // 10000 per s³); speed and acceleration are kept as given.
    KINTERPOLATION_EXPORT KInterpolation(double maxSpeed, double maxAcceleration, double tolerance, double timeStep,
                                         double jerkFactor);
    KInterpolation(const KInterpolation &) = default;
    KINTERPOLATION_EXPORT KInterpolation &operator=(const KInterpolation &other);
    KINTERPOLATION_EXPORT KInterpolation &operator=(KInterpolation &&other);

    // One polyline of equal-time samples per non-empty input polyline (at
    // most). Empty for an empty or too short input, for limits that are not
    // finite and positive, and for a dry run.
    KINTERPOLATION_EXPORT polylines solve(const polylines &input);
    KINTERPOLATION_EXPORT polylines solve(const polylines &input, const bool &dryRun);

    double maxSpeed() const { return m_maxSpeed; }
    double maxAcceleration() const { return m_maxAcceleration; }
    double tolerance() const { return m_tolerance; }
    double timeStep() const { return m_timeStep; }
    double jerkFactor() const { return m_jerkFactor; }

private:
    double m_maxSpeed;
    double m_maxAcceleration;
    double m_tolerance;
    double m_timeStep;
    double m_jerkFactor;
};
