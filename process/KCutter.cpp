#include "process/KCutter.h"

#include "common/CLocaleFormat.h"
#include "machineparams/CHardwareConfig.h"
#include "motion/CMotionControlManager.h"
#include "motion/HIMCCBase.h"

#include <QString>
#include <cmath>

KCutter::KCutter(QObject *parent)
    : QThread(parent)
{
}

KCutter::~KCutter() = default;

KCutter *KCutter::instance()
{
    static KCutter cutter;
    return &cutter;
}

void KCutter::setAnalogPower(double percent, bool)
{
    // NaN counts as no power; the card must never see a voltage past the range.
    const double clamped = std::isnan(percent) ? 0.0 : qBound(0.0, percent, 100.0);
    const double volts = clamped / 100.0 * CHardwareConfig::instance()->maxAnalogVolt();
    HIMCCBase *card = CMotionControlManager::instance()->card();
    if (!card)
        return;
    for (int channel : {3, 4})
        card->SendCommand(QString::fromStdString(formatC("#%dD%.4f", channel, volts)));
}
