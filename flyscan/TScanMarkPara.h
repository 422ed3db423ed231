#pragma once

// Speeds and delays of one layer for the library's scanner (SetMarkPara).

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TScanMarkPara
{
    double fMarkSpeed = 0;
    double fJumpSpeed = 0;
    int32_t nJumpDelay = 0;
    int32_t nLaserOnDelay = 0;  // taken as 16 bits
    int32_t nLaserOffDelay = 0; // taken as 16 bits
    int32_t nLaserOffDwell = 0;
    int32_t nMarkDelay = 0;
};

} // namespace NS_ORV_OFS2
