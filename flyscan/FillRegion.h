#pragma once

// An area to fill: a closed clockwise outer ring and closed counter-clockwise
// holes (every ring's last point equals its first). A list of regions is read
// as one area, their union.

#include "flyscan/ScanPath.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

struct FillRegion
{
    ScanPath outer;
    std::vector<ScanPath> holes;
};

// Clipper's integer grid: 1 mm is 2000 units (0.0005 mm resolution).
constexpr double ClipperScale = 2000.0;

// Millimetres to the grid, truncated toward zero.
inline int64_t ToClipperUnits(double mm)
{
    return int64_t(mm * ClipperScale);
}

inline double FromClipperUnits(int64_t units)
{
    return double(units) / ClipperScale;
}

} // namespace NS_ORV_OFS2
