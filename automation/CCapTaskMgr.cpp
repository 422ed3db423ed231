#include "automation/CCapTaskMgr.h"

#include "automation/CLaserCutPullMatrialCallback1.h"
#include "automation/CLaserCutPullMatrialCallback2.h"
#include "automation/CapPara.h"
#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"
#include "process/KCutter.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>
#include <limits>

namespace {

// In place within 0.6 mm; the margin keeps 0.6 itself in (50 - 49.4 is 0.6000000000000014).
constexpr double kInPlaceMm = 0.6 + 1e-9;
constexpr int kPollMs = 50;
constexpr int kPullTimeoutMs = 20000;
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

bool inputOn(int function)
{
    bool on = false, valid = false;
    CMotionControlManager::instance()->getGpioInCustom(CHardwareConfig::instance()->gpioInput().value(function, -1),
                                                       on, valid);
    return valid && on;
}

bool readAxis(int axis, double *position)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    return card && card->GetAxisPos(axis, position) && std::isfinite(*position);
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
    if (!std::isfinite(length))
        return false;
    CMotionControlManager *motion = CMotionControlManager::instance();
    const QString zeroing = QStringLiteral("#%1hmz").arg(axis);
    // The axis's present position becomes its zero: the pull is a move to the length.
    motion->getMccResponse(zeroing);
    KWait::sleep(200);
    QElapsedTimer clock;
    clock.start();
    double position = 0.0;
    if (readAxis(axis, &position) && position > 0.1) {
        motion->getMccResponse(zeroing);
        KWait::sleep(200);
    }
    motion->moveToAxis(axis, length);
    const char *const name = axis == 3 ? "Z" : "W";
    for (;;) {
        KWait::sleep(kPollMs);
        if (!readAxis(axis, &position))
            return false;
        if (std::fabs(length - position) <= kInPlaceMm) {
            qInfo().noquote() << QString::fromStdString(formatC("Len:%s:%.3f", name, length));
            return true;
        }
        if (stop)
            return false;
        if (clock.elapsed() > KWait::scaled(kPullTimeoutMs)) {
            qInfo().noquote() << QString::fromStdString(formatC("Len:%sPos:%.3f,acw:%.3f", name, length, position));
            TMessageBox::warning(QString(), axis == 3 ? tr("拉料轴1同步到位超时报警，请检查拉料轴刚性")
                                                      : tr("拉料轴2同步到位超时报警，请检查拉料轴刚性"));
            // An axis that arrived while the box was open goes on; one that
            // did not must not have the material cut where it stands.
            return readAxis(axis, &position) && std::fabs(length - position) <= kInPlaceMm;
        }
    }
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
    while (para->detectKnife() && inputOn(kCutDetection[h]) && !stop) {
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
