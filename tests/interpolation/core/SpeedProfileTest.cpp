#include "interpolation/core/RampLimits.h"
#include "interpolation/core/PathTypes.h"
#include "interpolation/core/SpeedProfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

using interp::SpeedProfile;

namespace {

constexpr double dt = 0.001;

// A segment profile in per-second units, converted to per-step ones.
SpeedProfile profile(double maxSpeed, double accel, double jerkFactor, double from, double to)
{
    SpeedProfile p;
    p.cruiseStep = maxSpeed * dt;
    p.accelPerStep = accel * dt * dt;
    p.startJerk = jerkFactor * 10000 * dt * dt * dt;
    p.endJerk = p.startJerk;
    p.startSpeed = from * dt;
    p.endSpeed = to * dt;
    return p;
}

double sum(const std::vector<double> &v)
{
    return std::accumulate(v.begin(), v.end(), 0.0);
}

template <class F>
double secondsFor(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(SpeedProfile, StepsAddUpToTheSegmentLength)
{
    struct Case
    {
        const char *name;
        double maxSpeed, accel, jerk, from, to, length;
    };
    const Case cases[] = {
        {"rest to rest, long", 200, 5000, 10, 0, 0, 120.0},
        {"rest to rest, short", 200, 5000, 10, 0, 0, 0.3},
        {"very short", 200, 5000, 10, 0, 0, 0.004},
        {"shorter than any cruise step", 200, 5000, 10, 0, 0, 5e-7},
        {"equal speeds at cruise", 100, 5000, 10, 100, 100, 7.5},
        {"start above cruise", 100, 5000, 10, 150, 0, 20.0},
        {"unequal ends", 300, 2000, 4, 50, 120, 40.0},
        {"soft jerk", 80, 20000, 2, 0, 10, 15.0},
    };
    for (const Case &c : cases) {
        SpeedProfile p = profile(c.maxSpeed, c.accel, c.jerk, c.from, c.to);
        p.buildSteps(c.length);
        ASSERT_FALSE(p.steps.empty()) << c.name;
        EXPECT_NEAR(sum(p.steps), c.length, 1e-9 * std::max(1.0, c.length)) << c.name;
        // The spread remainder never lifts a step above the cruise step (a
        // segment too short for any cruise step is one step).
        const double fastest = p.steps.size() == 1 ? c.length : p.cruiseStep;
        for (double s : p.steps) {
            ASSERT_TRUE(std::isfinite(s)) << c.name;
            EXPECT_LE(s, fastest + 1e-15) << c.name;
        }
        EXPECT_LE(p.cruiseStep, c.maxSpeed * dt + 1e-15) << c.name;
    }

    // A short segment cruises below the maximum, ramps and 2.01 cruise steps fitting.
    SpeedProfile shortOne = profile(200, 5000, 10, 0, 0);
    shortOne.fitCruiseStep(0.3);
    EXPECT_LT(shortOne.cruiseStep, 200 * dt);
    EXPECT_GT(shortOne.cruiseStep, 0.0);
    const double ramps = sum(shortOne.buildRamp(0, 0, shortOne.startJerk)) * 2;
    EXPECT_LE(ramps + 2.01 * shortOne.cruiseStep, 0.3 + 1e-12);

    // A long one keeps its cruise step and cruises at it.
    SpeedProfile longOne = profile(200, 5000, 10, 0, 0);
    longOne.buildSteps(120.0);
    EXPECT_DOUBLE_EQ(longOne.cruiseStep, 200 * dt);
    // Cruise steps carry a share of the spread remainder: within 1 %.
    EXPECT_NEAR(longOne.steps[longOne.steps.size() / 2], 200 * dt, 2e-3);
    // Rest to rest: it starts and ends slowly.
    EXPECT_LT(longOne.steps.front(), 1e-3);
    EXPECT_LT(longOne.steps.back(), 1e-3);
}

TEST(SpeedProfile, RampShape)
{
    SpeedProfile p = profile(200, 5000, 10, 0, 0);
    for (double outer : {0.0, 0.05, 0.1999}) {
        const std::vector<double> ramp = p.buildRamp(outer, 0, p.startJerk);
        ASSERT_FALSE(ramp.empty());
        EXPECT_NEAR(ramp.back(), outer, 1e-12);
        EXPECT_LT(ramp.front(), p.cruiseStep);
        for (size_t i = 1; i < ramp.size(); ++i)
            EXPECT_LE(ramp[i], ramp[i - 1] + 1e-15) << i;
        // The change of acceleration per step never exceeds the jerk.
        for (size_t i = 2; i < ramp.size(); ++i)
            EXPECT_LE(std::fabs(ramp[i] - 2 * ramp[i - 1] + ramp[i - 2]), p.startJerk * (1 + 1e-9));
    }
    EXPECT_TRUE(p.buildRamp(0.2, 0, p.startJerk).empty());
    EXPECT_TRUE(p.buildRamp(0.3, 0, p.startJerk).empty());

    // Equal ends at cruise: no ramps, only cruise steps; the half step left
    // over makes one step more, the spread taking the other half back.
    SpeedProfile flat = profile(100, 5000, 10, 100, 100);
    flat.buildSteps(7.55);
    ASSERT_EQ(flat.steps.size(), 76u);
    for (double s : flat.steps) {
        EXPECT_NEAR(s, 0.1, 0.01);
        EXPECT_LE(s, 0.1 + 1e-15);
    }
}

TEST(RampLimits, RampDistanceAndReachableSpeed)
{
    const double a = 5000 * dt * dt, j = 10 * 10000 * dt * dt * dt;
    EXPECT_EQ(interp::rampDistance(0.1, a, j, 0.1), 0.0);
    EXPECT_EQ(interp::rampDistance(0.1, a, j, 0.05), 0.0);
    const double d1 = interp::rampDistance(0, a, j, 0.05);
    const double d2 = interp::rampDistance(0, a, j, 0.1);
    EXPECT_GT(d1, 0.0);
    EXPECT_GT(d2, d1);

    EXPECT_EQ(interp::reachableSpeed(37.0, 0.0, 200, 5000, 10, dt), 37.0);
    EXPECT_EQ(interp::reachableSpeed(37.0, -1.0, 200, 5000, 10, dt), 37.0);
    EXPECT_NEAR(interp::reachableSpeed(0, 1000.0, 200, 5000, 10, dt), 200.0, 1e-3);

    double previous = 0;
    for (double length : {0.01, 0.1, 0.5, 1.0, 2.0, 4.0, 8.0}) {
        const double v = interp::reachableSpeed(0, length, 200, 5000, 10, dt);
        EXPECT_GE(v, previous) << length;
        EXPECT_LE(v, 200.0);
        // The ramp to the answer fits into the length; 1e-3 more does not.
        EXPECT_LE(interp::rampDistance(0, a, j, v * dt - 1e-6), length);
        if (v < 199.9) {
            EXPECT_GT(interp::rampDistance(0, a, j, v * dt + 2e-6), length);
        }
        previous = v;
    }
    // From above the maximum: nothing to accelerate, no endless bisection.
    EXPECT_LE(interp::reachableSpeed(300, 10, 200, 5000, 10, dt), 300.0);
}

TEST(SpeedProfile, RefusedLimitsReturnAtOnce)
{
    const double bad[] = {kNaN, kInf, 0.0, -1.0};
    const double secs = secondsFor([&] {
        for (double v : bad) {
            for (int field = 0; field < 4; ++field) {
                SpeedProfile p = profile(200, 5000, 10, 0, 0);
                double *target[] = {&p.cruiseStep, &p.accelPerStep, &p.startJerk, &p.endJerk};
                *target[field] = v;
                p.buildSteps(50.0);
                EXPECT_TRUE(p.steps.empty()) << "field " << field << " value " << v;
            }
            EXPECT_EQ(interp::reachableSpeed(10, 50, v, 5000, 10, dt), 10.0) << v;
            EXPECT_EQ(interp::reachableSpeed(10, 50, 200, v, 10, dt), 10.0) << v;
            EXPECT_EQ(interp::reachableSpeed(10, 50, 200, 5000, v, dt), 10.0) << v;
            EXPECT_EQ(interp::reachableSpeed(10, 50, 200, 5000, 10, v), 10.0) << v;
        }
        for (double v : {kNaN, kInf, -1.0}) {
            SpeedProfile start = profile(200, 5000, 10, 0, 0);
            start.startSpeed = v;
            start.buildSteps(50.0);
            EXPECT_TRUE(start.steps.empty());
            SpeedProfile end = profile(200, 5000, 10, 0, 0);
            end.endSpeed = v;
            end.buildSteps(50.0);
            EXPECT_TRUE(end.steps.empty());
        }
        for (double length : {kNaN, kInf, 0.0, -3.0}) {
            SpeedProfile p = profile(200, 5000, 10, 0, 0);
            p.buildSteps(length);
            EXPECT_TRUE(p.steps.empty()) << length;
        }
        EXPECT_TRUE(std::isnan(interp::reachableSpeed(kNaN, 50, 200, 5000, 10, dt)));
    });
    EXPECT_LT(secs, 1.0);
}

TEST(SpeedProfile, ExtremeButValidLimitsStayBounded)
{
    const double secs = secondsFor([] {
        // Enormous speeds against a tiny acceleration: far too many steps.
        SpeedProfile huge = profile(1e12, 1e-6, 2, 0, 0);
        huge.buildSteps(1e9);
        EXPECT_LE(double(huge.steps.size()), interp::kMaxSegmentSteps);
        const double v = interp::reachableSpeed(0, 1e9, 1e15, 1e-3, 2, dt);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GE(v, 0.0);
    });
    EXPECT_LT(secs, 1.0);
}
