/*
 * A power change goes two ways: the card PWM is updated from the whole percent, then the laser
 * gets its level with one decimal.
 */
#include "lasers/LASER_EDGEWAVE_BX.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

LASER_EDGEWAVE_BX::LASER_EDGEWAVE_BX()
    : EdgewaveLaser({LASER_EDGEWAVE_BXPara::Type, 10, "r61 \r", 1.0, 1.0})
{
}

LASER_EDGEWAVE_BX::~LASER_EDGEWAVE_BX() = default;

const char *LASER_EDGEWAVE_BX::modelName() const
{
    return "LASER_EDGEWAVE_BX";
}

bool LASER_EDGEWAVE_BX::setPower(double percent)
{
    if (std::isnan(percent))
        return false; // no power to remember or send
    const double p = qBound(0.0, percent, 100.0);
    // Stored first, as sendIntegerPwm takes no arguments. For 57.9 percent m_power is 57 and the
    // laser gets "w61 43.2".
    m_power = int(p);
    sendIntegerPwm();
    return command(formatC("w61 %.1f\r", p * 40 / 100 + 20));
}

bool LASER_EDGEWAVE_BX::setFrequency(int hertz)
{
    m_frequency = clampedFrequency(hertz);
    sendIntegerPwm();
    return true;
}

bool LASER_EDGEWAVE_BX::setQSwitch(bool on)
{
    return command(on ? "w60 1\r" : "w60 0\r");
}
