#pragma once

#include <cstdint>

namespace NS_ORV_OFS2 {

// One dot of the dot work mode: the platform position where the drill's dot
// is fired and the drill's dot value.
struct TDotMark
{
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    int32_t nValue = 0;
};

} // namespace NS_ORV_OFS2
