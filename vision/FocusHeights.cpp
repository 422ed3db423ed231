/*
 * Reads the focus height from the motion controller and turns a height range into numbered test
 * heights. lineCount tells how many heights a range holds and heightAt gives each by index, both
 * from the same start and step. Readings and heights pass through rounded3, so they agree to three
 * decimals.
 */
#include "vision/FocusHeights.h"

#include "machineparams/CHardwareConfig.h"
#include "machineparams/ParamAccess.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"

#include <cmath>

namespace FocusHeights {

double rounded3(double value)
{
    const double r = ParamAccess::roundedC(value, "%.3f");
    return std::isfinite(r) ? r : 0.0;
}

double currentHeight()
{
    double x = 0, y = 0, z = 0, w = 0;
    CMotionControlManager::instance()->getPosition(&x, &y, &z, &w);
    const bool fourth = CHardwareConfig::instance()->axisCtrlMode() == 2
                        && KCutter::instance()->getCurCutHeadNo() != 1;
    return rounded3(fourth ? w : z);
}

double currentZ()
{
    double x = 0, y = 0, z = 0;
    CMotionControlManager::instance()->getPosition(&x, &y, &z);
    return rounded3(z);
}

int lineCount(double start, double end, double step)
{
    // Written as negated comparisons so that a NaN is refused too.
    if (!(step > 1e-6) || !(end - start > 1e-6))
        return -1;
    // From 0 to 10 by 3 gives 3.83, so 3 lines: 0, 3 and 6.
    const double count = (end - start) / step + 0.5;
    // A count past any usable one is still refused as too many.
    return count < 1e6 ? int(count) : 1000000;
}

double heightAt(int index, double start, double step)
{
    return rounded3(index * step + start);
}

int focusAxis()
{
    if (CHardwareConfig::instance()->axisCtrlMode() != 2)
        return 3;
    return KCutter::instance()->getCurCutHeadNo() == 1 ? 5 : 6;
}

} // namespace FocusHeights
