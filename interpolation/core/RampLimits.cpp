/*
 * Works out how fast a segment can get within its length. rampDistance simulates the stepwise ramp
 * between two speeds, and reachableSpeed bisects the target speed with it after converting its
 * per-second limits to per-step ones. An infinite ramp distance counts as not fitting, so refused
 * ramps push the search down.
 */
#include "interpolation/core/RampLimits.h"

#include "interpolation/core/PathTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace interp {

double rampDistance(double fromSpeed, double accel, double jerk, double target)
{
    double x = target - fromSpeed;
    if (!(x > 0))
        return 0.0;
    const double unreachable = std::numeric_limits<double>::infinity();
    if (!isPositiveFinite(accel) || !isPositiveFinite(jerk) || !std::isfinite(x))
        return unreachable;
    // g is the speed change spent on raising and lowering the acceleration; k constant steps cover
    // the rest. With accel 2, jerk 1 and x = 10, g = 4, m = 3, r = 4/9 and k = floor(6 / (4/3)) =
    // 4. Rounding m up keeps r within the jerk limit.
    const double g = 2.0 * std::min(accel * accel / (2.0 * jerk), x / 2.0);
    const double mD = std::floor(std::sqrt(g / jerk) + 1.0);
    if (!(mD <= kMaxSegmentSteps))
        return unreachable;
    const long m = long(mD);
    const double r = g / (mD * mD);
    const double kD = std::floor((x - g) / (mD * r));
    if (!(kD >= 0) || !std::isfinite(kD))
        return unreachable;

    double distance = 2.0 * x;
    double o = 0;
    for (long i = 0; i < m; ++i) {
        o += r;
        x -= o;
        distance += fromSpeed + x;
    }
    // k steps at constant acceleration, summed in closed form.
    const double drop = mD * r;
    distance += kD * (fromSpeed + x) - drop * kD * (kD + 1.0) / 2.0;
    x -= kD * drop;
    for (long i = 0; i < m; ++i) {
        o -= r;
        x -= o;
        distance += fromSpeed + x;
    }
    return distance;
}

double reachableSpeed(double fromSpeed, double length, double maxSpeed, double accel, double jerkFactor,
                      double dt)
{
    if (!(length > 0))
        return fromSpeed;
    if (!isPositiveFinite(maxSpeed) || !isPositiveFinite(accel) || !isPositiveFinite(jerkFactor)
        || !isPositiveFinite(dt) || !std::isfinite(length) || !std::isfinite(fromSpeed))
        return fromSpeed;

    const double a0 = fromSpeed * dt;
    const double ad = accel * dt * dt;
    const double jd = jerkFactor * 10000.0 * dt * dt * dt;
    const double c = maxSpeed * dt;
    double low = a0;
    double high = c;
    double g = (low + high) / 2.0;
    // The cap only matters when halving stalls on rounding.
    for (int iteration = 0; iteration < 2000 && high - low >= 1e-6; ++iteration) {
        // Stopping below 1e-6 per step leaves g within 5e-7 of the boundary, 0.0005 per second at
        // dt = 0.001.
        if (length > rampDistance(a0, ad, jd, g))
            low = g;
        else
            high = g;
        g = (low + high) / 2.0;
    }
    return g / dt;
}

} // namespace interp
