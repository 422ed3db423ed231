#include "automation/CCapTaskMgr.h"

#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "automation/CoilPullAxis.h"
#include "common/KWait.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "process/KCutter.h"


#include <cmath>
#include <limits>

namespace {

constexpr int kPollMs = 50;
// Output and input functions of the IO map (hardware configuration).
constexpr int kBlowAir = 5;
constexpr int kCup[2] = {6, 7};
constexpr int kKnife[2] = {8, 9};
constexpr int kCutDetection[2] = {19, 20};

// A delay setting as the waits take it: its absolute value in whole
// milliseconds; a setting that is no number waits nothing.
int delayMs(double value)
{
    const double ms = std::fabs(value);
    if (!std::isfinite(ms))
        return 0;
    return ms >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(ms);
}

void switchOutput(int function, bool on)
{
    CMotionControlManager::instance()->setGpioOutCustom(CHardwareConfig::instance()->gpioOutput().value(function, -1),
                                                        on);
}


} // namespace

CCapTaskMgr::CCapTaskMgr(QObject *parent)
    : QThread(parent)
{
}

CCapTaskMgr *CCapTaskMgr::instance()
{
    static CCapTaskMgr manager;
    return &manager;
}

bool CCapTaskMgr::pullHead1(double length, const std::atomic<bool> &stop)
{
    // Only the task manager's machine has a lane of its own for head 1.
    if (CHardwareConfig::instance()->axisCtrlMode() != 2)
        return pullHead2(length, stop);
    return pullAxis(3, length, stop);
}

bool CCapTaskMgr::pullHead2(double length, const std::atomic<bool> &stop)
{
    return pullAxis(4, length, stop);
}

bool CCapTaskMgr::pullAxis(int axis, double length, const std::atomic<bool> &stop)
{
    const CoilPullAxis::Result result =
        CoilPullAxis::pull(axis, length, stop, axis == 3 ? "Z" : "W",
                           axis == 3 ? tr("拉料轴1同步到位超时报警，请检查拉料轴刚性")
                                     : tr("拉料轴2同步到位超时报警，请检查拉料轴刚性"));
    if (result != CoilPullAxis::TimedOut)
        return result == CoilPullAxis::InPlace;
    // An axis that arrived while the box was open goes on; one that did not
    // must not have the material cut where it stands.
    double position = 0.0;
    return CoilPullAxis::readAxis(axis, &position) && CoilPullAxis::inPlace(length, position);
}

void CCapTaskMgr::cutHead1(const std::atomic<bool> &stop)
{
    cutWith(1, stop);
}

void CCapTaskMgr::cutHead2(const std::atomic<bool> &stop)
{
    cutWith(2, stop);
}

void CCapTaskMgr::cutWith(int head, const std::atomic<bool> &stop)
{
    const CapPara *para = CapPara::instance();
    const int h = head - 1;
    switchOutput(kBlowAir, true);
    switchOutput(kCup[h], true);
    KWait::sleep(delayMs(para->cylinderOnDelay()));
    switchOutput(kKnife[h], true);
    KWait::sleep(delayMs(para->knifeDownDelay()));
    switchOutput(kKnife[h], false);
    KWait::sleep(delayMs(para->knifeUpDelay()));
    switchOutput(kCup[h], false);
    KWait::sleep(delayMs(para->cylinderOffDelay()));
    // The blow air stays on.
    int waits = 0;
    while (para->detectKnife() && CoilPullAxis::inputActive(kCutDetection[h]) && !stop) {
        KWait::sleep(kPollMs);
        if (++waits > 240) {
            KCutter::instance()->signalAlarm(true, true, head == 1 ? tr("切割头1裁切之后检测到料还在，请处理")
                                                                   : tr("切割头2裁切之后检测到料还在，请处理"));
            waits = 180; // again after 60 more waits
        }
    }
}

void CCapTaskMgr::stopHeads()
{
    stopped = true;
    stopRequested = true;
    CLaserCutPullMatrialCallback1::instance()->stopFlag = true;
    CLaserCutPullMatrialCallback2::instance()->stopFlag = true;
    KCutter::instance()->stop();
}
