#pragma once

#include "flyscan/CDrill.h"
#include "flyscan/TIfov3Item.h"
#include "flyscan/shared_ptr.h"

#include <vector>

namespace NS_ORV_OFS2 {

// The IFOV3 work mode's plan: the drills in processing order, each with its
// profile of platform and galvo items.
struct TIfov3Plan
{
    std::vector<shared_ptr<CDrill>> vecPaths;
    std::vector<std::vector<TIfov3Item>> vecItems;
};

} // namespace NS_ORV_OFS2
