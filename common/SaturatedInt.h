#pragma once

// A double as int, saturated at the ends of the range and truncated toward
// zero; NaN reads 0. Values from files, settings and replies never overflow.

#include <climits>

inline int saturatedInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}
