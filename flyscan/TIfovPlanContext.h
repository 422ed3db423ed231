#pragma once

// What one IFOV planning run hands every attempt of the planner core: the
// record it limits and lowers between attempts, the cleaned polylines with
// their drills, the conditions fixed before the first attempt, and what the
// path preparation of the current attempt produced.

#include "flyscan/ScanPath.h"
#include "flyscan/TIfovPlanPara.h"
#include "flyscan/TIfovPlanStats.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

constexpr int32_t kIfovPathTypeProgram1us = 0xffff;  // work mode 9
constexpr int32_t kIfovPathTypeProgram10us = 0xfffe; // work mode 10
constexpr int32_t kIfovPathTypePrepareOnly = 0xfffd;

struct TIfovPlanContext
{
    explicit TIfovPlanContext(TIfovPlanPara &record) : para(record) {}

    TIfovPlanPara &para;

    // Fixed before the first attempt.
    size_t nDrills = 0;                // input polylines, one per drill
    std::vector<ScanPath> vecPaths;    // cleaned (and restarted) polylines
    std::vector<int32_t> vecPathDrill; // drill index of each of vecPaths
    bool bSlowPlatform = false;
    bool bSmallArea = false;
    double fTolerance = 0.001;
    double fInitHalfScanner = 0.0;

    // Written by the path preparation of each attempt.
    std::vector<ScanPath> vecPrepared;     // the ordered list W
    std::vector<int32_t> vecPreparedDrill; // drill of each prepared path, as far as ordering keeps track
    int nSplitToggle = 0;
    bool bJobFits = false;
    double fJobCentreX = 0.0;
    double fJobCentreY = 0.0;

    // Stage times of the run, kept when a caller sets it (benchmarks).
    TIfovPlanStats *pStats = nullptr;
};

} // namespace NS_ORV_OFS2
