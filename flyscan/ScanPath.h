#pragma once

// An open polyline in travel order: the currency of the planner stages.

#include "flyscan/TPathPoint.h"

#include <vector>

namespace NS_ORV_OFS2 {

using ScanPath = std::vector<TPathPoint>;

} // namespace NS_ORV_OFS2
