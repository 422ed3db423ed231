/*
 * Controls the laser with text commands, with the card's PWM as the other route for power and
 * frequency. setTriggerMode sets m_external, which later setPower and setFrequency calls follow;
 * both remember their value on either route. readStatus asks the laser field by field and stops at
 * the first exchange that fails.
 */
#include "lasers/LASER_LUOGEN_LNS532.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

const RKeywordLaser::Model luogen = {
    "LASER_LUOGEN_LNS532", LUOGENLNS532Para::Type, 20, false, true,
};

} // namespace

LASER_LUOGEN_LNS532::LASER_LUOGEN_LNS532() : RKeywordLaser(luogen)
{
}

LASER_LUOGEN_LNS532::~LASER_LUOGEN_LNS532() = default;

bool LASER_LUOGEN_LNS532::readStatus(TLaserStatus &status, int mask)
{
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Frequency) {
        // Asked even with the external trigger, so a silent laser fails the read although the
        // remembered value would be used.
        if (!(reply = exchange("RF\r\n")).ok)
            return false;
        status.prf = m_external ? int(m_frequency) : LaserTextLink::leadingInt(reply.text);
    }
    if (mask & TLaserStatus::Power) {
        if (!(reply = exchange("RCS\r\n")).ok)
            return false;
        // Per mille back to percent in whole numbers: a reply of "505" gives 50.
        status.pwf = m_external ? int(m_power) : LaserTextLink::leadingInt(reply.text) / 10;
    }
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter) {
        if (!(reply = exchange("RSS\r\n")).ok)
            return false;
        status.sht = LaserTextLink::leadingInt(reply.text);
    }
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    if (mask & TLaserStatus::Current2) {
        if (!(reply = exchange("RCR\r\n")).ok)
            return false;
        // Tenths with the fraction kept: "123" gives 12.3.
        status.is = LaserTextLink::leadingDouble(reply.text) / 10;
        status.ia = status.is;
    }
    return true;
}

bool LASER_LUOGEN_LNS532::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    // The lower bound is 10, so a request for 0 still sets 10 percent; 55.9 is cut to 55 and sent
    // as "SC 550".
    m_power = int(qBound(10.0, percent, 100.0));
    if (m_external)
        return sendRememberedPwm();
    return ask(formatC("SC %d\r\n", m_power * 10));
}

bool LASER_LUOGEN_LNS532::setDiode(bool)
{
    return true;
}

bool LASER_LUOGEN_LNS532::setCurrent(double)
{
    return true;
}

double LASER_LUOGEN_LNS532::getCurrent()
{
    return 0.0;
}

bool LASER_LUOGEN_LNS532::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_external)
        return sendRememberedPwm();
    return ask(formatC("SF %d\r\n", hertz));
}

bool LASER_LUOGEN_LNS532::setQSwitch(bool)
{
    return true;
}

bool LASER_LUOGEN_LNS532::setShutter(bool open)
{
    return ask(formatC("SS %d\r\n", open ? 1 : 0));
}

bool LASER_LUOGEN_LNS532::setTriggerMode(bool external)
{
    // Set before the command, so the new route holds even when ask fails.
    m_external = external;
    return ask(formatC("TRIG.MODE=%d\r\n", external ? 1 : 0));
}

double LASER_LUOGEN_LNS532::getTemperature()
{
    const LaserTextLink::Reply reply = exchange("RHD\r\n");
    // A missing answer and a reading of 0 look the same to the caller.
    return reply.ok ? double(LaserTextLink::leadingInt(reply.text)) : 0.0;
}
