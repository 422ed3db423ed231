#pragma once

// What the segment ending at a drill vertex is: a straight line (nKind 0), a
// clockwise arc as G02 (1) or a counter-clockwise arc as G03 (2) about
// (cx, cy).

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TArcInfo
{
    int32_t nKind = 0;
    double cx = 0.0;
    double cy = 0.0;
};

} // namespace NS_ORV_OFS2
