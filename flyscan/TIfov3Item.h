#pragma once

#include "flyscan/TArcInfo.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

// One step of an IFOV3 path profile: a platform item moves the field to a new
// centre, a galvo item processes up to a point inside the field.
struct TIfov3Item
{
    // 1 platform item, 0 galvo item.
    uint8_t nKind = 0;
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    // The path leaves the field between two vertices: the vertex comes again
    // as the next item.
    uint8_t bPartial = 0;
    double x = 0.0;
    double y = 0.0;
    TArcInfo arc;
};

} // namespace NS_ORV_OFS2
