#pragma once

// Parameters of one IFOV path planning run: built for the run, filled from
// the job's flying parameters, limited by the planner and dropped at its end.

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

struct TIfovPlanPara
{
    double fTimeStep = 0.0;    // s, the servo period
    double fHalfScanner = 0.0; // mm, half the flying area
    double fHalfBlock = 0.0;   // mm, half the galvo's effective area
    double fProcVel = 0.0;     // mm/s, processing speed
    double fFillSpacing = 0.0; // mm
    double fCompValue = 0.0;   // mm, overlap of neighbouring fill bands
    bool bFill = false;
    bool bRingFill = false;
    bool bCrossFill = false;
    double fFillLength = 0.0; // mm, wobble radius
    double fPlatVel = 0.0;    // mm/s, platform maximum speed
    bool bKeepOrder = false;
    std::vector<double> vecDotTimes; // s, per drill
    std::vector<int32_t> vecOrder;   // per planned path: index of its drill
    bool bSpiral = false;
    bool bOutline = true;
    int32_t nPathType = 0;
    double fSpareTol = 0.0;
};

} // namespace NS_ORV_OFS2
