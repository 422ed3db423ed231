/*
 * Pulls a coil lane by zeroing its axis where it stands, commanding a move to the wanted length
 * and polling the card until the axis arrives, a stop is asked for, a read fails or the time runs
 * out. The pull reads and judges each poll through the same helpers that callers can use on their
 * own. Nothing is kept between calls, and the calling thread is blocked for the whole pull.
 */
#include "automation/CoilPullAxis.h"

#include "common/CLocaleFormat.h"
#include "common/KWait.h"
#include "common/TMessageBox.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cmath>

namespace {

// In place within 0.6 mm; the margin keeps 0.6 itself in (50 - 49.4 is 0.6000000000000014).
constexpr double kInPlaceMm = 0.6 + 1e-9;
constexpr int kPollMs = 50;
constexpr int kPullTimeoutMs = 20000;

} // namespace

bool CoilPullAxis::readAxis(int axis, double *position)
{
    HIMCCBase *card = CMotionControlManager::instance()->card();
    return card && card->GetAxisPos(axis, position) && std::isfinite(*position);
}

bool CoilPullAxis::inputActive(int function)
{
    bool on = false, valid = false;
    // A function missing from the map is asked for as port -1.
    CMotionControlManager::instance()->getGpioInCustom(CHardwareConfig::instance()->gpioInput().value(function, -1),
                                                       on, valid);
    return valid && on;
}

bool CoilPullAxis::inPlace(double target, double position)
{
    return std::fabs(target - position) <= kInPlaceMm;
}

CoilPullAxis::Result CoilPullAxis::pull(int axis, double length, const std::atomic<bool> &stop, const char *axisName,
                                        const QString &timeoutText)
{
    if (!std::isfinite(length))
        return Failed;
    CMotionControlManager *motion = CMotionControlManager::instance();
    const QString zeroing = QStringLiteral("#%1hmz").arg(axis);
    // The axis's present position becomes its zero: the pull is a move to the length.
    motion->getMccResponse(zeroing);
    KWait::sleep(200);
    QElapsedTimer clock;
    clock.start();
    double position = 0.0;
    // A failed read only skips the second zeroing here; the poll loop reads again and gives up
    // there.
    if (readAxis(axis, &position) && position > 0.1) {
        motion->getMccResponse(zeroing);
        KWait::sleep(200);
    }
    motion->moveToAxis(axis, length);
    for (;;) {
        KWait::sleep(kPollMs);
        if (!readAxis(axis, &position))
            return Failed;
        // Arrival is tested before the stop and the timeout, so an axis that arrives in the same
        // poll still counts as in place.
        if (inPlace(length, position)) {
            qInfo().noquote() << QString::fromStdString(formatC("Len:%s:%.3f", axisName, length));
            return InPlace;
        }
        if (stop)
            return Failed;
        if (clock.elapsed() > KWait::scaled(kPullTimeoutMs)) {
            qInfo().noquote() << QString::fromStdString(formatC("Len:%sPos:%.3f,acw:%.3f", axisName, length, position));
            TMessageBox::warning(QString(), timeoutText);
            return TimedOut;
        }
    }
}
