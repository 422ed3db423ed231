#pragma once

#include "interpolation/core/PathTypes.h"

namespace interp::library {

// Splits the merged path at sharp corners (turning angle above 2.5) and
// replaces gentle ones (above 0.2) by a short smoothed run sized by
// tolerance. Consecutive pieces share the split corner point.
std::vector<Polyline> splitAndRoundCorners(const Polyline &points, double tolerance);

} // namespace interp::library
