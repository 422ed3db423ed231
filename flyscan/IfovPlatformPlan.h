#pragma once

// The platform trajectory of one IFOV planning attempt: knots along the
// timed tool path, the re-timing and knot resampling of a slow platform, the
// cubic trajectory with its run-in and run-out ramps, jerk limiting on the
// 1 ms grid and the rebuild at every sample step.

#include "flyscan/TIfovPlanContext.h"
#include "flyscan/TIfovToolPath.h"
#include "flyscan/TPathPoint.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

struct TIfovPlatformKnots
{
    std::vector<double> vecT;
    std::vector<double> vecX;
    std::vector<double> vecY;
};

// The knots of a job that does not fit the galvo's effective area.
TIfovPlatformKnots IfovPlatformKnots(const TIfovPlanContext &context, const TIfovToolPath &path);

// Stretches the gaps between paths so that a slow platform can follow its
// knots at fPlatVel; tool-path, interval and knot times move together.
void RetimeIfovForSlowPlatform(const TIfovPlanContext &context, TIfovToolPath &path, TIfovPlatformKnots &knots);

// Ramp length in samples for a trajectory through the knots.
int64_t IfovRampSamples(const TIfovPlanContext &context, const TIfovPlatformKnots &knots, int h);

// The platform position at every sample step, the ramps included (2 x ramp
// samples before the job starts and after it ends). False when the attempt
// fails (fHalfScanner set to 0 for a job too long to plan).
bool PlanIfovPlatform(TIfovPlanContext &context, TIfovToolPath &path, std::vector<TPathPoint> &platform,
                      int64_t &ramp);

} // namespace NS_ORV_OFS2
