#pragma once

// A straight drill segment as MakeSegmentShape hands it out: valid when its
// ends lie more than 1e-6 apart.

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TSegmentLine
{
    double start[2] = {0, 0};
    double end[2] = {0, 0};
    int32_t bValid = 0;
};

} // namespace NS_ORV_OFS2
