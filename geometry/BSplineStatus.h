#pragma once

// Result codes and the optional status record of the B-spline kernel.

#include <cstdint>

namespace BSplineError {
// Numeric codes returned by every kernel operation (0 success, negative errors).
enum Code : int32_t {
    Success = 0,
    OutOfMemory = -1,
    DimensionZero = -2,
    DegreeTooHigh = -3,
    ParameterOutsideDomain = -4,
    MultiplicityTooHigh = -5,
    KnotsDecreasing = -6,
    KnotCount = -7,
    NotDerivable = -8,
    DimensionMismatch = -10,
    IndexOutOfRange = -13,
    NoResult = -14,
    PointCount = -15,
};
}

// Filled by every operation that is given one: code 0 and an empty message on
// success, the returned code and a formatted message (cut at the buffer) on failure.
struct BSplineStatus
{
    int32_t code = 0;
    char message[100] = {};
};
