#include "flyscan/CDrillStore.h"

#include "flyscan/ToSingle.h"

#include <algorithm>

namespace NS_ORV_OFS2 {

void CDrillStore::AddEntry(const shared_ptr<CDrill> &drill)
{
    const TDrillRect &rect = drill->GetOutsideRect(false);
    TDrillEntry entry;
    entry.fCenterX = ToSingle(rect.CenterX());
    entry.fCenterY = ToSingle(rect.CenterY());
    entry.nIndex = int32_t(vecEntries.size());
    entry.pDrill = drill;
    vecEntries.push_back(entry);
    fCenterMinX = std::min(fCenterMinX, entry.fCenterX);
    fCenterMinY = std::min(fCenterMinY, entry.fCenterY);
    fCenterMaxX = std::max(fCenterMaxX, entry.fCenterX);
    fCenterMaxY = std::max(fCenterMaxY, entry.fCenterY);
}

void CDrillStore::ClearEntries()
{
    vecEntries.clear();
    vecOrder.clear();
    fCenterMinX = std::numeric_limits<float>::infinity();
    fCenterMinY = std::numeric_limits<float>::infinity();
    fCenterMaxX = -std::numeric_limits<float>::infinity();
    fCenterMaxY = -std::numeric_limits<float>::infinity();
}

} // namespace NS_ORV_OFS2
