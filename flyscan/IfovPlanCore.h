#pragma once

// One attempt of the IFOV planner: path preparation, the time law, the
// platform trajectory, sampling into groups and the arc marks.

#include "flyscan/IfovPathPlanner.h"
#include "flyscan/TIfovPlanContext.h"

namespace NS_ORV_OFS2 {

// Fills groups, or leaves them empty with the record lowered for a retry.
void PlanIfovCore(TIfovPlanContext &context, PlanGroups &groups);

// The planner entry with this core; it takes the polylines' memory and
// leaves them empty.
PlanGroups PlanIfovJob(TIfovPlanPara &para, std::vector<ScanPath> &polylines);

} // namespace NS_ORV_OFS2
