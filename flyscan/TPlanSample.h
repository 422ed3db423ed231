#pragma once

// One sample of a planned IFOV trajectory: where the galvo points relative to
// the platform and where the platform stands at that instant (mm). The point
// processed is platform plus galvo offset. arc holds nothing or the four
// values of an arc mark laid down at this sample.

#include <vector>

namespace NS_ORV_OFS2 {

struct TPlanSample
{
    double fGalvoX = 0.0;
    double fGalvoY = 0.0;
    double fPlatX = 0.0;
    double fPlatY = 0.0;
    std::vector<double> arc;
};

} // namespace NS_ORV_OFS2
