#pragma once

#include "flyscan/ICoordTrans.h"

class KCutter;

// The coordinate transform the cutter lends each two-axis flying manager: the
// single-mark correction of the plan's module, or the current module's
// transform followed by the user's platform rotation. Called for every point
// on the flying library's threads while the cutter waits; reads only.
class ICoordTransImp : public NS_ORV_OFS2::ICoordTrans
{
public:
    explicit ICoordTransImp(const KCutter &cutter)
        : m_cutter(cutter)
    {
    }

    // The corrected point in the outputs (the point itself where nothing
    // located covers it); the mark locator's result.
    bool TransPoint(double x, double y, double *outX, double *outY) override;

private:
    const KCutter &m_cutter;
};
