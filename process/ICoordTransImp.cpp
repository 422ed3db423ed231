/*
 * Corrects one point for the flying library: the outputs first take the point itself, then the
 * mark locator's correction, then the platform rotation.
 */
#include "process/ICoordTransImp.h"

#include "machineparams/CGlobalParameter.h"
#include "process/KCutter.h"
#include "process/KMarkLocating.h"

bool ICoordTransImp::TransPoint(double x, double y, double *outX, double *outY)
{
    if (!outX || !outY)
        return false;
    *outX = x;
    *outY = y;
    const KMarkLocating *locator = KMarkLocating::current();
    // The single-mark way returns from inside this branch, so the platform rotation below is not
    // applied to it.
    if (CGlobalParameter::instance()->useOneMarkLocator()) {
        // A plan of module entities carries its layer's module, plan p + 1.
        const int moduleNo = m_cutter.perPlanModule() ? m_cutter.fly2DPlanIndex() + 1 : 0;
        return locator->applyModuleOffset(x, y, *outX, *outY, moduleNo, false);
    }
    const bool mapped = KCutter::dualPlatformArray() ? locator->applyCurrentBlockModuleTransform(x, y, *outX, *outY)
                                                     : locator->applyCurrentModuleTransform(x, y, *outX, *outY);
    // The current outputs go in by value, so reading and writing the same variables does not
    // clash.
    m_cutter.rotatePlatformPoint(*outX, *outY, outX, outY);
    return mapped;
}
