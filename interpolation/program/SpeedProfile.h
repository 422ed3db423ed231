#pragma once

#include <vector>

namespace interp::program {

// The main program's step profile of one segment: the same fields as the
// library's, with its own ramps (ascending and descending, each ending on its
// last value twice) and without the exact fit of the step sum.
class SpeedProfile
{
public:
    double cruiseStep = 0;
    double accelPerStep = 0;
    double startJerk = 0;
    double endJerk = 0;
    double startSpeed = 0;
    double endSpeed = 0;
    std::vector<double> steps;

    // From startSpeed up to cruiseStep; empty when startSpeed is not below it.
    std::vector<double> buildAccelRamp() const;
    // From cruiseStep down to endSpeed; empty when endSpeed is not below it.
    std::vector<double> buildDecelRamp() const;
    void fitCruiseStep(double length);
    // Fills steps for a segment of the given length (their sum is close to
    // it). Limits that are not finite and positive leave steps empty.
    void buildSteps(double length);

    bool hasValidLimits() const;
};

} // namespace interp::program
