/*
 * Looks up the tool path's point at a given time by binary search and linear interpolation.
 */
#include "flyscan/TIfovToolPath.h"

#include <algorithm>

namespace NS_ORV_OFS2 {

TPathPoint TIfovToolPath::positionAt(double t) const
{
    if (vecT.empty())
        return {};
    const auto after = std::upper_bound(vecT.begin(), vecT.end(), t);
    if (after == vecT.begin())
        return {vecX.front(), vecY.front()};
    if (after == vecT.end())
        return {vecX.back(), vecY.back()};
    // Here t0 <= t < t1, so the divisor is above zero; with times 0, 1, 1, 2 and t = 1, i is 3 and
    // u is 0.
    const size_t i = size_t(after - vecT.begin());
    const double t0 = vecT[i - 1], t1 = vecT[i];
    const double u = (t - t0) / (t1 - t0);
    return {vecX[i - 1] + u * (vecX[i] - vecX[i - 1]), vecY[i - 1] + u * (vecY[i] - vecY[i - 1])};
}

} // namespace NS_ORV_OFS2
