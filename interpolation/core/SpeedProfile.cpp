/*
 * Turns the limits of one segment into a list of step lengths. buildSteps first lowers the cruise
 * step until both ramps fit, then builds the ramps for that cruise step, fills the middle, and
 * evens out the remaining error. walkRamp generates the ramp values for both the trial sums and
 * the final ramps, so the fit is judged on the same steps that are later stored. fitCruiseStep
 * overwrites cruiseStep, so it must be set again before the object is used for another segment.
 */
#include "interpolation/core/SpeedProfile.h"

#include "interpolation/core/PathTypes.h"
#include "interpolation/core/StepAssembly.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace interp {

namespace {

// Walks the ramp of speed change cruise - e, calling emit(step) per step;
// false when the ramp is refused (degenerate or too many steps).
template <class Emit>
bool walkRamp(double cruise, double accel, double e, double a, double jerk, Emit emit)
{
    // No speed change gives an empty ramp, which is not a refusal.
    double d = cruise - e;
    if (!(d > 0))
        return true;
    const double g = 2.0 * std::min(accel * accel / (2.0 * jerk), (d - a * a / (2.0 * jerk)) / 2.0);
    if (!(g > 0))
        return false;
    const double mD = std::floor(std::sqrt(g / jerk) + 1.0);
    if (!(mD <= kMaxSegmentSteps))
        return false;
    const long m = long(mD);
    const double r = g / (mD * mD);
    const double kD = std::floor((d - g) / (mD * r));
    // t counts the falling steps left out because the ramp may end with acceleration a instead of
    // zero.
    const double tD = std::floor(a / r);
    if (!(kD >= 0 && kD + 2 * mD <= kMaxSegmentSteps) || !(tD >= 0 && tD <= mD))
        return false;
    const long k = long(kD);
    const long t = long(tD);
    // Stretches the drops to absorb what rounding k down left over. With d = 10, accel 2, jerk 1
    // and a = 0: g = 4, m = 3, k = 4, u = 10 / 9.33 = 1.07, and the 3 + 4 + 2 steps end on e.
    const double u = d / (kD * mD * r + g - tD * tD * r / 2.0);

    double s = 0;
    for (long i = 0; i < m; ++i) {
        s += r;
        d -= s * u;
        emit(d + e);
    }
    const double constantDrop = mD * r * u;
    for (long i = 0; i < k; ++i) {
        d -= constantDrop;
        emit(d + e);
    }
    if (t + 1 < m) {
        for (long i = 0; i < m - t - 1; ++i) {
            s -= r;
            d -= s * u;
            emit(d + e);
        }
    }
    return true;
}

} // namespace

bool SpeedProfile::hasValidLimits() const
{
    // Zero is allowed here, for a segment that starts or ends at rest.
    auto speedOk = [](double v) { return std::isfinite(v) && v >= 0; };
    return isPositiveFinite(cruiseStep) && isPositiveFinite(accelPerStep) && isPositiveFinite(startJerk)
        && isPositiveFinite(endJerk) && speedOk(startSpeed) && speedOk(endSpeed) && speedOk(startAccel)
        && speedOk(endAccel);
}

std::vector<double> SpeedProfile::buildRamp(double outerSpeed, double outerAccel, double jerk) const
{
    std::vector<double> ramp;
    if (!walkRamp(cruiseStep, accelPerStep, outerSpeed, outerAccel, jerk,
                  [&ramp](double v) { ramp.push_back(v); }))
        ramp.clear();
    return ramp;
}

double SpeedProfile::rampSum(double cruise, double outerSpeed, double outerAccel, double jerk) const
{
    double sum = 0;
    if (!walkRamp(cruise, accelPerStep, outerSpeed, outerAccel, jerk, [&sum](double v) { sum += v; }))
        return std::numeric_limits<double>::infinity();
    return sum;
}

void SpeedProfile::fitCruiseStep(double length)
{
    cruiseStep = largestFittingCruise(cruiseStep, [&](double cruise) {
        const double sum =
            rampSum(cruise, startSpeed, startAccel, startJerk) + rampSum(cruise, endSpeed, endAccel, endJerk);
        // Keeps room for 2.01 cruise steps besides the ramps: without ramps, length 10 limits the
        // cruise step to about 4.975. An infinite sum never fits.
        return !(length - 2.01 * cruise < sum);
    });
}

void SpeedProfile::buildSteps(double length)
{
    steps.clear();
    if (!hasValidLimits() || !std::isfinite(length) || !(length > 0))
        return;

    fitCruiseStep(length);
    const double cruise = cruiseStep;
    if (!(cruise > 0)) {
        // Too short for any cruise step to fit: one step covers it.
        steps.push_back(length);
        return;
    }

    std::vector<double> startRamp = buildRamp(startSpeed, startAccel, startJerk);
    // buildRamp descends from the cruise step, so the start ramp is turned round to rise towards
    // it.
    std::reverse(startRamp.begin(), startRamp.end());
    const std::vector<double> endRamp = buildRamp(endSpeed, endAccel, endJerk);
    double rampTotal = 0;
    for (double v : startRamp)
        rampTotal += v;
    for (double v : endRamp)
        rampTotal += v;

    const double rest = length - rampTotal;
    // For length 14, ramps of 4 and cruise 3, rest is 10: three whole steps and 1 left over.
    const double ncD = rest > 0 ? std::floor(rest / cruise) : 0.0;
    // Checked as doubles before the cast to size_t; the extra 1 is the additional cruise step
    // assembleSteps may take.
    if (!(ncD + 1 + double(startRamp.size() + endRamp.size()) <= kMaxSegmentSteps))
        return;
    if (startRamp.size() + size_t(ncD) + endRamp.size() == 0)
        return;

    // Spread what the whole cruise steps leave over.
    steps = assembleSteps(startRamp, cruise, endRamp, rest, false);

    double sum = 0;
    for (double v : steps)
        sum += v;
    // Evens out rounding and any remainder assembleSteps left out, so the steps add up to length.
    const double correction = (length - sum) / double(steps.size());
    for (double &v : steps)
        v += correction;
}

} // namespace interp
