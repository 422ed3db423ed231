/*
 * Runs the complete calculation behind solve(). The input polylines are merged into one path whose
 * ends are remembered, that path is cut and rounded at its corners, each piece is fitted and timed
 * separately, and the joined samples are divided again at the remembered ends. Speed and
 * acceleration are stored as given, so unusable values come to light in solve() and not at
 * construction.
 */
#include "interpolation/library/KInterpolation.h"

#include "interpolation/core/PathMerge.h"
#include "interpolation/library/CornerPass.h"
#include "interpolation/library/SectionPlanner.h"

#include <algorithm>

KInterpolation::KInterpolation(double maxSpeed, double maxAcceleration, double tolerance, double timeStep,
                               double jerkFactor)
    : m_maxSpeed(maxSpeed)
    , m_maxAcceleration(maxAcceleration)
    , m_tolerance(interp::clampValue(tolerance, 0.01, 0.3))
    , m_timeStep(interp::clampValue(timeStep, 0.001, 0.1))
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
    // Five doubles leave nothing to take over, so moving copies them and the source keeps its
    // values.
    return *this = static_cast<const KInterpolation &>(other);
}

KInterpolation::polylines KInterpolation::solve(const polylines &input)
{
    return solve(input, false);
}

KInterpolation::polylines KInterpolation::solve(const polylines &input, const bool &dryRun)
{
    using namespace interp;
    const library::Limits limits{m_maxSpeed, m_maxAcceleration, m_tolerance, m_jerkFactor};
    // The planner divides by these and bisects on them.
    if (!limits.valid())
        return {};

    const MergedPath merged = mergePolylines(input);
    // The negated comparison also refuses a length that is not a number.
    if (merged.ends.empty() || !(merged.length >= m_tolerance))
        return {};

    Polyline joined;
    for (const Polyline &piece : library::splitAndRoundCorners(merged.points, m_tolerance)) {
        const Polyline samples = library::fitPiece(piece, limits);
        joined.insert(joined.end(), samples.begin(), samples.end());
    }
    polylines output = splitAtEnds(joined, merged.ends);
    if (dryRun)
        return {};
    return output;
}
