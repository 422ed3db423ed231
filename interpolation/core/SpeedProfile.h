#pragma once

#include <vector>

namespace interp {

// Step lengths of one segment between two junctions: a jerk-limited ramp up
// from the start speed, cruise, a ramp down to the end speed. Every quantity is
// per time step (a speed times dt, an acceleration times dt², ...).
class SpeedProfile
{
public:
    double cruiseStep = 0;
    double accelPerStep = 0;
    double startJerk = 0;
    double endJerk = 0;
    double startSpeed = 0;
    double endSpeed = 0;
    double startAccel = 0;
    double endAccel = 0;
    std::vector<double> steps;

    // Ramp between cruiseStep and the outer speed e, descending (from just below
    // cruiseStep down to e). Empty when e is not below cruiseStep, or when the
    // ramp would need more steps than a segment may hold.
    std::vector<double> buildRamp(double outerSpeed, double outerAccel, double jerk) const;
    // Lowers cruiseStep by bisection until both ramps fit into length.
    void fitCruiseStep(double length);
    // Fills steps so that they add up to length. Limits that are not finite and
    // positive (speeds: not finite or negative) leave steps empty.
    void buildSteps(double length);

    bool hasValidLimits() const;

private:
    // Sum of the ramp for the given cruise step; infinite when it is refused.
    double rampSum(double cruise, double outerSpeed, double outerAccel, double jerk) const;
};

} // namespace interp
