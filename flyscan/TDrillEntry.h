#pragma once

// A drill in the drill store: the centre of its outside rectangle in single
// precision, its position in the store at the time it was added, and the
// drill itself, shared with the caller.

#include "flyscan/CDrill.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>

namespace NS_ORV_OFS2 {

struct TDrillEntry
{
    float fCenterX = 0.0f;
    float fCenterY = 0.0f;
    int32_t nIndex = 0;
    shared_ptr<CDrill> pDrill;
};

} // namespace NS_ORV_OFS2
