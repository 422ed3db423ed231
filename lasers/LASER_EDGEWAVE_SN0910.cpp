/*
 * Both setters limit their value first, then m_external picks the route; only the laser route
 * depends on an answer.
 */
#include "lasers/LASER_EDGEWAVE_SN0910.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

LASER_EDGEWAVE_SN0910::LASER_EDGEWAVE_SN0910()
    : EdgewaveLaser({EDGEWAVE_SN0910Para::Type, 100, "r175 \r", 50.0, 0.0})
{
}

LASER_EDGEWAVE_SN0910::~LASER_EDGEWAVE_SN0910() = default;

const char *LASER_EDGEWAVE_SN0910::modelName() const
{
    return "LASER_EDGEWAVE_SN0910";
}

bool LASER_EDGEWAVE_SN0910::setPower(double percent)
{
    if (std::isnan(percent))
        return false; // no power to remember or send
    double p = qMax(percent, 30.0);
    if (m_external) {
        // Whole percent for the card: 99.7 becomes 99 and 10 becomes 30.
        m_power = int(qMin(p, 99.0));
        sendIntegerPwm();
        return true;
    }
    // Exactly 100 passes and is sent as "w175 100.0"; 100.5 is sent as "w175 99.0".
    if (p > 100)
        p = 99;
    return command(formatC("w175 %.1f\r", p));
}

bool LASER_EDGEWAVE_SN0910::setFrequency(int hertz)
{
    const int f = clampedFrequency(hertz);
    m_frequency = f;
    if (m_external) {
        sendIntegerPwm();
        return true;
    }
    return command(formatC("w73 %d\r", f));
}

bool LASER_EDGEWAVE_SN0910::setQSwitch(bool)
{
    return true;
}
