/*
 * Turns the limits of one segment into a list of step lengths: a rising ramp, whole steps at the
 * cruise speed and a falling ramp. buildSteps first fits cruiseStep to the length, then builds
 * both ramps with the same walkers whose sums the fit compared, and hands them with the leftover
 * distance to assembleSteps. Speeds are distances per step, so the sum of a ramp's values is the
 * distance it covers. Refused limits or too many steps leave the list empty.
 */
#include "interpolation/program/SpeedProfile.h"

#include "interpolation/core/PathTypes.h"
#include "interpolation/core/StepAssembly.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace interp::program {

namespace {

// Quantities of one ramp over the speed change d with jerk j; false when the
// ramp is refused (degenerate or too many steps).
struct RampShape
{
    long k = 0;      // steps of each jerk phase
    long nc = 0;     // steps at constant acceleration
    double r = 0;    // change of acceleration per step
    double a = 0;    // speed change per constant-acceleration step
};

bool rampShape(double d, double accel, double jerk, RampShape &shape)
{
    // The two jerk phases together cover g = min(accel * accel / jerk, d), and the steady phase
    // takes the rest. With d = 10, accel = 2 and jerk = 1: g = 4, k = 2, nc = floor(6 / 2) = 3, r
    // = 1, a = 2, so a ramp from 0 reads 1, 3, 5, 7, 9, 10, 10.
    const double g = 2.0 * std::min(accel * accel / (2.0 * jerk), d / 2.0);
    if (!(g > 0))
        return false;
    const double kD = std::floor(std::max(std::sqrt(g / jerk), 1.0));
    // Compared as a double before the cast to long; the negated form refuses NaN and infinity as
    // well.
    if (!(kD <= kMaxSegmentSteps))
        return false;
    const double ncD = std::floor((d - g) / (g / kD));
    if (!(ncD >= 0 && ncD + 2 * kD <= kMaxSegmentSteps))
        return false;
    shape.k = long(kD);
    shape.nc = long(ncD);
    shape.r = g / (kD * kD);
    shape.a = shape.nc > 0 ? (d - g) / ncD : 0.0;
    return true;
}

template <class Emit>
bool walkAccel(double cruise, double accel, double from, double jerk, Emit emit)
{
    const double d = cruise - from;
    if (!(d > 0))
        return true;
    RampShape shape;
    if (!rampShape(d, accel, jerk, shape))
        return false;
    double inc = 0, sum = 0;
    for (long i = 0; i < shape.k; ++i) {
        inc += shape.r;
        sum += inc;
        emit(from + sum);
    }
    for (long i = 0; i < shape.nc; ++i) {
        sum += shape.a;
        emit(from + sum);
    }
    // The first phase added r * (1 + ... + k) and this one adds r * (k - 1 + ... + 0), together r
    // * k * k = g.
    for (long i = 0; i < shape.k; ++i) {
        inc -= shape.r;
        sum += inc;
        emit(from + sum);
    }
    return true;
}

template <class Emit>
bool walkDecel(double cruise, double accel, double to, double jerk, Emit emit)
{
    double d = cruise - to;
    if (!(d > 0))
        return true;
    RampShape shape;
    if (!rampShape(d, accel, jerk, shape))
        return false;
    double sum = 0;
    // Mirror of walkAccel: d is what still lies above the end speed. A drop from 10 to 0 with the
    // numbers of rampShape reads 9, 7, 5, 3, 1, 0, 0.
    for (long i = 0; i < shape.k; ++i) {
        sum += shape.r;
        d -= sum;
        emit(to + d);
    }
    for (long i = 0; i < shape.nc; ++i) {
        d -= shape.a;
        emit(to + d);
    }
    for (long i = 0; i < shape.k; ++i) {
        sum -= shape.r;
        d -= sum;
        emit(to + d);
    }
    return true;
}

} // namespace

bool SpeedProfile::hasValidLimits() const
{
    // Zero is a legal start or end speed, a standstill. The jerks are divisors in rampShape and
    // must be above zero.
    auto speedOk = [](double v) { return std::isfinite(v) && v >= 0; };
    return isPositiveFinite(cruiseStep) && isPositiveFinite(accelPerStep) && isPositiveFinite(startJerk)
        && isPositiveFinite(endJerk) && speedOk(startSpeed) && speedOk(endSpeed);
}

std::vector<double> SpeedProfile::buildAccelRamp() const
{
    std::vector<double> ramp;
    if (!walkAccel(cruiseStep, accelPerStep, startSpeed, startJerk, [&ramp](double v) { ramp.push_back(v); }))
        ramp.clear();
    return ramp;
}

std::vector<double> SpeedProfile::buildDecelRamp() const
{
    std::vector<double> ramp;
    if (!walkDecel(cruiseStep, accelPerStep, endSpeed, endJerk, [&ramp](double v) { ramp.push_back(v); }))
        ramp.clear();
    return ramp;
}

void SpeedProfile::fitCruiseStep(double length)
{
    const double infinite = std::numeric_limits<double>::infinity();
    cruiseStep = largestFittingCruise(cruiseStep, [&](double cruise) {
        // A refused ramp counts as infinitely long, so a cruise speed that needs one does not fit.
        double up = 0, down = 0;
        if (!walkAccel(cruise, accelPerStep, startSpeed, startJerk, [&up](double v) { up += v; }))
            up = infinite;
        if (!walkDecel(cruise, accelPerStep, endSpeed, endJerk, [&down](double v) { down += v; }))
            down = infinite;
        return !(length < up + down);
    });
}

void SpeedProfile::buildSteps(double length)
{
    steps.clear();
    if (!hasValidLimits() || !std::isfinite(length) || !(length > 0))
        return;

    fitCruiseStep(length);
    const double cruise = cruiseStep;
    const std::vector<double> up = buildAccelRamp();
    const std::vector<double> down = buildDecelRamp();
    double rampTotal = 0;
    for (double v : up)
        rampTotal += v;
    for (double v : down)
        rampTotal += v;
    const double rest = length - rampTotal;
    const double ncD = rest > 0 && cruise > 0 ? std::floor(rest / cruise) : 0.0;
    // The total is checked as a double before size_t(ncD) is formed, because a tiny cruise step
    // can give a count beyond the integer range.
    if (!(ncD + 1 + double(up.size() + down.size()) <= kMaxSegmentSteps))
        return;
    if (up.size() + size_t(ncD) + down.size() == 0) {
        // Too short for any step to fit: one step covers it.
        steps.push_back(length);
        return;
    }

    // Spread what the whole cruise steps leave over; fewer than four steps
    // carry no spread, and no exact fit follows.
    steps = assembleSteps(up, cruise, down, rest, true);
}

} // namespace interp::program
