#pragma once

// Sampling of a timed IFOV job into alternating laser-off and processing
// groups, with the galvo range check, and the arc marks laid on processing
// samples that run along small circles.

#include "flyscan/IfovPathPlanner.h"
#include "flyscan/TIfovPlanContext.h"
#include "flyscan/TIfovToolPath.h"
#include "flyscan/TPathPoint.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

// The platform of a job that fits the galvo's effective area: still at the
// centre of the job's box for all samples (no ramps).
std::vector<TPathPoint> IfovStillPlatform(const TIfovPlanContext &context, int64_t samples);

// One sample per platform position; sample i is at time (i - 2 x ramp) x a.
// Fails with empty groups when a processing sample needs more galvo offset
// than fHalfBlock (lowering fHalfScanner, or fPlatVel in a small flying area)
// or when the samples end inside the last path (fHalfScanner 0).
bool SampleIfovGroups(TIfovPlanContext &context, const TIfovToolPath &path, const std::vector<TPathPoint> &platform,
                      int64_t ramp, PlanGroups &groups);

// Lays arc marks (centre x, y, radius, orientation) on processing samples
// whose neighbours and tool position lie on a circle smaller than 3a. Not in
// fill modes, for dots, program path types, small flying areas or a <= 0.01.
void MarkIfovArcs(const TIfovPlanContext &context, const TIfovToolPath &path, PlanGroups &groups);

} // namespace NS_ORV_OFS2
