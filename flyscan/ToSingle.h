#pragma once

// Narrowing to single precision for values that may lie beyond its range:
// those become infinities instead of an undefined conversion.

#include <cfloat>
#include <limits>

namespace NS_ORV_OFS2 {

inline float ToSingle(double v)
{
    if (v > double(FLT_MAX))
        return std::numeric_limits<float>::infinity();
    if (v < -double(FLT_MAX))
        return -std::numeric_limits<float>::infinity();
    return float(v);
}

} // namespace NS_ORV_OFS2
