/*
 * Checks the limits, merges the input into one path, has it planned and sampled in a single run,
 * and cuts the samples at the ends remembered from the merge. Corners are left to the planner, so
 * the path is not divided beforehand. The time step is stored unclamped and sets the spacing of
 * the samples.
 */
#include "interpolation/program/KInterpolation.h"

#include "interpolation/core/PathMerge.h"
#include "interpolation/program/PathPlanner.h"

#include <algorithm>

KInterpolation::KInterpolation(double maxSpeed, double maxAcceleration, double tolerance, double timeStep,
                               double jerkFactor)
    : m_maxSpeed(maxSpeed)
    , m_maxAcceleration(maxAcceleration)
    , m_tolerance(interp::clampValue(tolerance, 0.01, 0.1))
    , m_timeStep(timeStep)
    , m_jerkFactor(interp::clampValue(jerkFactor, 2.0, 20.0))
{
}

KInterpolation &KInterpolation::operator=(const KInterpolation &other)
{
    m_maxSpeed = other.m_maxSpeed;
    m_maxAcceleration = other.m_maxAcceleration;
    m_tolerance = other.m_tolerance;
    m_timeStep = other.m_timeStep;
    m_jerkFactor = other.m_jerkFactor;
    return *this;
}

KInterpolation &KInterpolation::operator=(KInterpolation &&other)
{
    // There is nothing to take over from five doubles, so the source stays unchanged.
    return *this = static_cast<const KInterpolation &>(other);
}

KInterpolation::polylines KInterpolation::solve(const polylines &input)
{
    return solve(input, false);
}

KInterpolation::polylines KInterpolation::solve(const polylines &input, const bool &dryRun)
{
    using namespace interp;
    const program::Limits limits{m_maxSpeed, m_maxAcceleration, m_tolerance, m_timeStep, m_jerkFactor};
    // The planner divides by these and bisects on them.
    if (!limits.valid())
        return {};

    const MergedPath merged = mergePolylines(input);
    // Also true for a length that is not a number.
    if (merged.ends.empty() || !(merged.length >= m_tolerance))
        return {};

    polylines output = splitAtEnds(program::samplePath(merged.points, limits), merged.ends);
    if (dryRun)
        return {};
    return output;
}
