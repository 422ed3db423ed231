#pragma once

// A planner record as PrepareIFOVFly fills it for a 30 mm scanner field and a
// 60 mm galvo field at 100 us, 100 mm/s, fill spacing 1 mm.

#include "flyscan/TIfovPlanPara.h"
#include "flyscan/TPathPoint.h"

#include <ostream>

namespace NS_ORV_OFS2 {
void PrintTo(const TPathPoint &p, std::ostream *os); // PathOrderingTest.cpp
} // namespace NS_ORV_OFS2

inline NS_ORV_OFS2::TIfovPlanPara ifovRecord()
{
    NS_ORV_OFS2::TIfovPlanPara para;
    para.fTimeStep = 0.0001;
    para.fHalfScanner = 15;
    para.fHalfBlock = 30;
    para.fProcVel = 100;
    para.fPlatVel = 100;
    para.fFillSpacing = 1;
    return para;
}
