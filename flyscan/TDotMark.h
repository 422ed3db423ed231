#pragma once

#include <cstdint>

namespace NS_ORV_OFS2 {

// One dot of the dot work mode: the platform position where the drill's dot
// is fired, the drill's dot value and the planned point the dot belongs to
// (its galvo offset, after the user transform; -1: none).
struct TDotMark
{
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    int32_t nValue = 0;
    int64_t nPoint = -1;
};

} // namespace NS_ORV_OFS2
