#pragma once

// One drill vertex: the point, and the segment that ends here coming from the
// vertex before it (ignored on a drill's first vertex).

#include "flyscan/TArcInfo.h"

namespace NS_ORV_OFS2 {

struct TDrillVertex
{
    double x = 0.0;
    double y = 0.0;
    TArcInfo arc;
};

} // namespace NS_ORV_OFS2
