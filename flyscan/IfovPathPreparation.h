#pragma once

// First stage of the IFOV planner core: the cleaned polylines become the
// ordered path list W of one attempt, shaped by the work mode (fill patterns,
// wobble, dots, splitting for a slow platform, ordering, corner splitting),
// followed by the job-fits test and the small-area extension.

#include "flyscan/FillRegion.h"
#include "flyscan/ScanPath.h"
#include "flyscan/TIfovPlanContext.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

// Most points the preparation may produce; a job beyond it cannot be
// sampled either and fails its attempt like an overlong job.
constexpr size_t kIfovMaxPreparedPoints = 25000000;

// Prepares context.vecPrepared for one attempt. False when the attempt ends
// here: nothing to plan (fHalfScanner set to 0), a job too large to prepare
// (likewise), or path type 0xfffd.
bool PrepareIfovPaths(TIfovPlanContext &context);

// Fill modes: regions of the closed polylines and their fill paths in order.
std::vector<ScanPath> PrepareFillPaths(const TIfovPlanContext &context);

// Other modes: wobble, dots, splitting, ordering and corner splitting of the
// cleaned polylines into context.vecPrepared; false when the job is too large.
bool PrepareContourPaths(TIfovPlanContext &context);

// Regions taken nearest-first by the first point of their outer ring,
// starting far to the lower left and moving to each ring's last point.
std::vector<FillRegion> OrderRegionsNearest(std::vector<FillRegion> regions);

// Cuts every path into pieces whose boxes stay within limit; toggle flips at
// every cut and shifts long cuts by shiftStep. drills follow the pieces.
// False when the pieces would exceed kIfovMaxPreparedPoints.
bool SplitPathsForSlowPlatform(std::vector<ScanPath> &paths, std::vector<int32_t> &drills, double limit,
                               double shiftStep, int &toggle);

// Dots: every non-empty path becomes its first point p and p + (0.1, 0);
// empty paths stay empty.
std::vector<ScanPath> CutPathsToDots(const std::vector<ScanPath> &paths);

// Sum of the jumps between consecutive paths, a jump of 1.5 mm or more
// counted tenfold.
double BandJumpScore(const std::vector<ScanPath> &paths);

// Runs every path over its own points again from the second on until more
// than length was appended. False when that would exceed
// kIfovMaxPreparedPoints.
bool ExtendPathsForSmallArea(std::vector<ScanPath> &paths, double length);

} // namespace NS_ORV_OFS2
