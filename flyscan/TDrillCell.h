#pragma once

// One block of the ordering grid: copies of the entries whose centres fall
// into it, in entries order, and their processing order.

#include "flyscan/TDrillEntry.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

struct TDrillCell
{
    std::vector<TDrillEntry> vecEntries;
    std::vector<int32_t> vecOrder;
    int32_t nStartPos = 0;
    int32_t nEndPos = 0;
    int32_t nExitMode = 0;
    // Place in the serpentine storage order of the grid; cells without
    // drills are not kept.
    int64_t nStorageIndex = 0;
    // Pairs handed to the tour (0 when the cell had no tour).
    int64_t nTourPairs = 0;
};

} // namespace NS_ORV_OFS2
