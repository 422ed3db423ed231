#pragma once

namespace interp {

// Distance the discrete jerk-limited ramp needs from fromSpeed up to target
// (all per step). 0 when target is not above fromSpeed; infinite when the
// limits are not finite and positive or the ramp would be too long.
double rampDistance(double fromSpeed, double accel, double jerk, double target);

// Highest speed (per second) reachable from fromSpeed within length, capped
// at maxSpeed, with acceleration accel (per s²), jerk factor and time step dt.
// Limits that are not finite and positive return fromSpeed.
double reachableSpeed(double fromSpeed, double length, double maxSpeed, double accel, double jerkFactor,
                      double dt);

} // namespace interp
