#pragma once

// Entry of the IFOV path planner: limits the parameter record, cleans the
// drills' polylines, restarts closed contours at their longest edge and runs
// the planner core until an attempt gives sample groups or the flying area
// cannot shrink any further.

#include "flyscan/ScanPath.h"
#include "flyscan/TIfovPlanContext.h"
#include "flyscan/TIfovPlanPara.h"
#include "flyscan/TPlanSample.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace NS_ORV_OFS2 {

using PlanGroups = std::vector<std::vector<TPlanSample>>;

// One planning attempt: fills the groups, or leaves them empty after lowering
// fHalfScanner or fPlatVel in the record (fHalfScanner 0 stops the retries).
using IfovPlanCore = std::function<void(TIfovPlanContext &context, PlanGroups &groups)>;

// Applies the planner's limits in their order. False for a record that cannot
// be planned: sizes, speeds or the time step that are not finite positive
// numbers, or other values that are not finite.
bool LimitIfovPlanPara(TIfovPlanPara &para);

// Simplifies every polyline (0.0005 mm), reduces two equal points to one and
// keeps what has three points or is longer than 0.01 mm. drills receives the
// input index of every kept polyline. Polylines with a coordinate that is not
// finite are dropped.
std::vector<ScanPath> CleanIfovPolylines(const std::vector<ScanPath> &polylines, std::vector<int32_t> &drills);

// Closed contours (ends closer than 0.02 mm) start again at the midpoint of
// their longest edge when that edge is longer than minEdge.
void RestartClosedContours(std::vector<ScanPath> &paths, double minEdge);

// The whole entry with the given core; an empty list when planning failed.
PlanGroups PlanIfovPaths(TIfovPlanPara &para, const std::vector<ScanPath> &polylines, const IfovPlanCore &core);
// The same, taking the polylines: their memory is released once they are
// cleaned, before the planning takes its own.
PlanGroups PlanIfovPaths(TIfovPlanPara &para, std::vector<ScanPath> &&polylines, const IfovPlanCore &core);

} // namespace NS_ORV_OFS2
