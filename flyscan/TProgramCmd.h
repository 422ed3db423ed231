#pragma once

// One command of a drill program: its kind (0 speed, 1 line, 2 and 3 arcs,
// 4 and 5 spirals, 6 dwell, 7 pulse, 8 laser on, 9 laser off), four values
// whose meaning depends on the kind, and a flag.

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TProgramCmd
{
    int32_t nKind = 0;
    float p1 = 0.0f;
    float p2 = 0.0f;
    float p3 = 0.0f;
    float p4 = 0.0f;
    uint8_t bFlag = 0;
};

} // namespace NS_ORV_OFS2
