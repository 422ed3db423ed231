#pragma once

#include "flyscan/CDrill.h"
#include "flyscan/TFillPoint.h"
#include "flyscan/shared_ptr.h"

#include <cstdint>
#include <vector>

namespace NS_ORV_OFS2 {

// The path-fill work mode's plan: the drills in processing order, each with
// its fill points, and the path the run continues with.
struct TPathFillPlan
{
    std::vector<shared_ptr<CDrill>> vecPaths;
    std::vector<std::vector<TFillPoint>> vecFillLists;
    uint32_t nCurPath = 0;
};

} // namespace NS_ORV_OFS2
