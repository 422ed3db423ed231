#pragma once

// Where one IFOV planning run spends its time, stage by stage and summed over
// its attempts. Kept only when the caller hands one to the planner context.

#include <chrono>
#include <utility>

namespace NS_ORV_OFS2 {

struct TIfovPlanStats
{
    int nAttempts = 0;
    double fPrepareMs = 0.0;  // path preparation
    double fTimeLawMs = 0.0;  // timed tool path
    double fKnotsMs = 0.0;    // knots, slow-platform re-timing, ramps, coarse trajectory
    double fJerkMs = 0.0;     // jerk limiting on the 1 ms grid
    int nJerkPasses = 0;      // its passes, summed
    double fRebuildMs = 0.0;  // smoothing and the rebuild at every sample step
    double fSamplingMs = 0.0; // groups and the galvo range check
    double fArcMs = 0.0;      // arc marks
};

// Runs body and adds its wall time to *ms when stats are kept (ms not null).
template <typename Body>
auto IfovTimedStage(double *ms, Body &&body)
{
    if (!ms)
        return std::forward<Body>(body)();
    const auto start = std::chrono::steady_clock::now();
    struct Add
    {
        double *ms;
        std::chrono::steady_clock::time_point start;
        ~Add() { *ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); }
    } add{ms, start};
    return std::forward<Body>(body)();
}

} // namespace NS_ORV_OFS2
