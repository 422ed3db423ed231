#pragma once

// One window of the split plan: consecutive drills of the order whose centres
// fit into the scanner field together, and where the platform path enters and
// leaves it.

#include "flyscan/TDrillEntry.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TSplitWindow
{
    // Box of the centres of the window's drills (after widening).
    float fMinX = 0.0f;
    float fMinY = 0.0f;
    float fMaxX = 0.0f;
    float fMaxY = 0.0f;
    // Path points where the platform path enters and leaves the window; nIndex
    // is the point's number among the path points, pDrill stays empty.
    TDrillEntry entry;
    TDrillEntry exit;
    // Order positions of the window's first and last drill.
    int32_t nFirst = 0;
    int32_t nLast = 0;
};

} // namespace NS_ORV_OFS2
