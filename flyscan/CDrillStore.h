#pragma once

// The drills of one library object, in the order they were added, with the
// box of their centres and their processing order.

#include "flyscan/CDrill.h"
#include "flyscan/TDrillEntry.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace NS_ORV_OFS2 {

class CDrillStore
{
public:
    CDrillStore() = default;
    CDrillStore(const CDrillStore &) = delete;
    CDrillStore &operator=(const CDrillStore &) = delete;

    // Appends the drill with the centre of its outside rectangle and widens
    // the centre box. A drill without vertices sits at (0, 0).
    void AddEntry(const shared_ptr<CDrill> &drill);
    // Releases every drill, empties the order and resets the centre box.
    void ClearEntries();

    std::vector<TDrillEntry> vecEntries;
    std::vector<int32_t> vecOrder;
    // Box of the entry centres; the minima lie above the maxima while the
    // store is empty.
    float fCenterMinX = std::numeric_limits<float>::infinity();
    float fCenterMinY = std::numeric_limits<float>::infinity();
    float fCenterMaxX = -std::numeric_limits<float>::infinity();
    float fCenterMaxY = -std::numeric_limits<float>::infinity();
};

} // namespace NS_ORV_OFS2
