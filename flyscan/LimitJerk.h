#pragma once

// Jerk limiting of a trajectory sampled at a fixed time step: every sample
// whose third difference exceeds 80000 mm/s^3 is clipped and the excess spread
// over its neighbours so that the end position, velocity and acceleration stay.

#include "flyscan/TPathPoint.h"

#include <vector>

namespace NS_ORV_OFS2 {

// Changes points in place; the first point never moves. passes, when given,
// receives the passes made (0 when nothing was scanned).
void LimitJerk(std::vector<TPathPoint> &points, double dt, int *passes = nullptr);

// The process-wide compensation gain: 1.0 until the first LimitJerk call
// with usable windows computes it; never changed afterwards.
double JerkCompensationGain();

} // namespace NS_ORV_OFS2
