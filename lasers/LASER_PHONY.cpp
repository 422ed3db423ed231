/*
 * Stands in for a laser that has no link of its own: power and frequency are remembered and each
 * change sends both to the card through sendPwm. The port, shutter, diode and trigger calls do
 * nothing and report success.
 */
#include "lasers/LASER_PHONY.h"

#include "lasers/TLaserStatus.h"

#include <cmath>

LASER_PHONY::LASER_PHONY() = default;

LASER_PHONY::~LASER_PHONY() = default;

bool LASER_PHONY::sendPwm()
{
    // Without a frequency there is no period yet: nothing is sent, and the
    // next frequency sends the power with it.
    return sendCardPwm(m_power, m_frequency, m_laserIndex);
}

bool LASER_PHONY::setPower(double percent)
{
    // Refused before the cast, as NaN has no defined int value; the last power stays.
    if (std::isnan(percent))
        return false;
    m_power = int(qBound(0.0, percent, 100.0));
    return sendPwm();
}

bool LASER_PHONY::setFrequency(int hertz)
{
    // Kept as given, without a clamp here.
    m_frequency = hertz;
    return sendPwm();
}

bool LASER_PHONY::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Frequency)
        status.prf = m_frequency;
    if (mask & TLaserStatus::Power)
        status.pwf = m_power;
    return false;
}

bool LASER_PHONY::setDiode(bool)
{
    return true;
}

bool LASER_PHONY::setCurrent(double)
{
    return true;
}

double LASER_PHONY::getCurrent()
{
    // Negative, so it cannot be taken for a measured 0 A.
    return -1.0;
}

bool LASER_PHONY::setLaserIndex(bool second)
{
    // Takes effect with the next sendPwm; nothing is sent to the newly chosen head here.
    m_laserIndex = second;
    return true;
}

bool LASER_PHONY::openPort()
{
    return true;
}

bool LASER_PHONY::connect()
{
    return true;
}

void LASER_PHONY::closePort()
{
}

bool LASER_PHONY::configure(const TLaserUVPara &, int, QString)
{
    return true;
}

bool LASER_PHONY::setQSwitch(bool)
{
    return true;
}

bool LASER_PHONY::setShutter(bool)
{
    return true;
}

bool LASER_PHONY::setTriggerMode(bool)
{
    return true;
}

double LASER_PHONY::getTemperature()
{
    return -1.0;
}

const char *LASER_PHONY::modelName() const
{
    return "LASER_PHONY";
}
