#pragma once

// The time law of the IFOV planner core: every point of the ordered path
// list gets a time, with lead-ins, jumps, runs stretched to whole steps, dot
// dwells and lead-outs; then the platform step multiplier and the job length.

#include "flyscan/TIfovPlanContext.h"
#include "flyscan/TIfovToolPath.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

// Samples of one attempt beyond which it fails like an over-long job.
constexpr int64_t kIfovMaxSamples = 25000000;

// Jump speed factor q and the jump multiplier J of smart and cross fill.
double IfovJumpFactor(const TIfovPlanContext &context);
double IfovJumpMultiplier(const TIfovPlanContext &context);

// Builds the timed tool path and the path intervals of context.vecPrepared.
// False (nothing to time) leaves fHalfScanner at 0.
bool BuildIfovToolPath(const TIfovPlanContext &context, TIfovToolPath &path);

// Samples per platform step: those in 1 ms, 1 for a slow platform without a
// small flying area, at least 1.
int IfovStepMultiplier(const TIfovPlanContext &context);

// Job length N in samples. False, with fHalfScanner set to 0, when the job
// lasts beyond 8000 s or N plus the four ramps of r samples (rampSamples)
// exceed kIfovMaxSamples.
bool IfovJobLength(TIfovPlanContext &context, const TIfovToolPath &path, int64_t rampSamples, int64_t &samples);

} // namespace NS_ORV_OFS2
