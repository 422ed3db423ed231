#pragma once

// The timed tool path of one IFOV planning attempt. Times are in path units
// (mm travelled at the processing speed); a is the travel of one sample step.

#include "flyscan/TPathPoint.h"

#include <cstddef>
#include <vector>

namespace NS_ORV_OFS2 {

struct TIfovToolPath
{
    double fStep = 0.0; // a = fProcVel x fTimeStep
    double fLead = 0.0; // L0: 2a in fill modes, 3a otherwise

    // Position of the processed point over time, times not decreasing.
    std::vector<double> vecT;
    std::vector<double> vecX;
    std::vector<double> vecY;

    // Per path of the ordered list: (start - L0, end + L0).
    std::vector<double> vecIntervalStart;
    std::vector<double> vecIntervalEnd;

    void append(double t, const TPathPoint &p)
    {
        vecT.push_back(t);
        vecX.push_back(p.x);
        vecY.push_back(p.y);
    }
    double lastTime() const { return vecT.empty() ? 0.0 : vecT.back(); }

    // Linear between the entries, held beyond the ends; at a repeated time the
    // later entry holds.
    TPathPoint positionAt(double t) const;
};

} // namespace NS_ORV_OFS2
