#pragma once

// The platform plan of the split and path-fill modes: the windows, one
// platform position per order position, and the smooth platform path.

#include "flyscan/TSplitWindow.h"

#include <memory>
#include <vector>

namespace NS_ORV_OFS2 {

// The platform path through the windows; defined by the split planning.
class CSplitCurve;

struct TSplitPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

struct TSplitPlan
{
    std::vector<TSplitWindow> windows;
    // Platform position of the drill at each order position; the path-fill
    // planning reuses it for its fill points.
    std::vector<TSplitPoint> positions;
    // Replaced at each split planning; empty until the first.
    std::shared_ptr<CSplitCurve> curve;
};

} // namespace NS_ORV_OFS2
