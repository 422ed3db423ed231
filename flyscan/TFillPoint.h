#pragma once

#include <cstdint>

namespace NS_ORV_OFS2 {

// One point of a path-fill list: where the drill program runs, the direction
// of travel there, and where the point lies on its path.
struct TFillPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float fAngle = 0.0f;
    int32_t nPath = 0;
    // The vertex at which the point's segment starts.
    int32_t nSegment = 0;
    // Position in its fill list.
    int32_t nPoint = 0;
};

} // namespace NS_ORV_OFS2
