#pragma once

// One sample of the work-mode-0 planner: the point processed at one servo
// period, the platform position under it and the laser command it carries.

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TPathSample
{
    double x = 0.0;
    double y = 0.0;
    // 0 until the platform is smoothed.
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    // 0 none, 1 laser on, 2 laser off.
    int32_t nLaserCmd = 0;
    int32_t nDelayUs = 0;
    // -1 on the start and end ramps.
    int32_t nDrill = 0;
    int32_t nVertex = 0;
    int32_t nSegmentCount = 0;
    int32_t nSegmentIndex = 0;
};

} // namespace NS_ORV_OFS2
