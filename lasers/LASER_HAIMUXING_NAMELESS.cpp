/*
 * Power and frequency are remembered first, then sent as the card PWM in external trigger or as a
 * text command otherwise. The laser's texts count power in tenths of a percent and current in
 * tenths of an ampere, so the methods scale on the way out, and for current on the way back.
 */
#include "lasers/LASER_HAIMUXING_NAMELESS.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

namespace {

const RKeywordLaser::Model haimuxing = {
    "LASER_HAIMUXING_NAMELESS", LASER_HAIMUXING_NAMELESSPara::Type, 250, false, false,
};

} // namespace

LASER_HAIMUXING_NAMELESS::LASER_HAIMUXING_NAMELESS() : RKeywordLaser(haimuxing)
{
}

LASER_HAIMUXING_NAMELESS::~LASER_HAIMUXING_NAMELESS() = default;

bool LASER_HAIMUXING_NAMELESS::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 1;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    LaserTextLink::Reply reply;
    if (mask & TLaserStatus::Frequency) {
        if (m_external) {
            status.prf = m_frequency;
        } else {
            // A failed query ends the read here; fields written before it keep their new values.
            if (!statusQuery(status, "RF\r\n", &reply))
                return false;
            status.prf = LaserTextLink::leadingInt(reply.text);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (m_external) {
            // Same scale as the "SFR" command in setPower: 57 percent is reported as 570.
            status.pwf = m_power * 10;
        } else {
            if (!statusQuery(status, "PFR\r\n", &reply))
                return false;
            status.pwf = LaserTextLink::leadingInt(reply.text);
        }
    }
    if (mask & TLaserStatus::Current2) {
        if (!statusQuery(status, "RCR\r\n", &reply))
            return false;
        // A reply of 123 means 12.3 A, and both current fields get it.
        status.is = LaserTextLink::leadingLong(reply.text) / 10.0;
        status.ia = status.is;
    }
    return true;
}

bool LASER_HAIMUXING_NAMELESS::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    // Truncated before scaling, so 57.9 percent is sent as "SFR 570", not 579.
    m_power = int(qBound(0.0, percent, 100.0));
    if (m_external)
        return sendRememberedPwm();
    return send(formatC("SFR %d\r\n", m_power * 10));
}

bool LASER_HAIMUXING_NAMELESS::setDiode(bool on)
{
    return on;
}

bool LASER_HAIMUXING_NAMELESS::setCurrent(double amperes)
{
    // The negated comparison also catches NaN, which would pass a plain test for negative values;
    // infinity is refused separately.
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    // Limited before rounding so the result fits a long even where that has 32 bits. 12.34 A
    // becomes "SC 123".
    const long tenths = std::lround(qMin(amperes * 10, double(INT_MAX)));
    return send(formatC("SC %ld\r\n", tenths));
}

double LASER_HAIMUXING_NAMELESS::getCurrent()
{
    const LaserTextLink::Reply reply = exchange("RCS\r\n");
    // The -1.0 sets a missing answer apart from a real reading of 0 A.
    return reply.ok ? LaserTextLink::leadingLong(reply.text) / 10.0 : -1.0;
}

bool LASER_HAIMUXING_NAMELESS::setFrequency(int hertz)
{
    // Stored before the branch because sendRememberedPwm takes no arguments.
    m_frequency = hertz;
    if (m_external)
        return sendRememberedPwm();
    return send(formatC("SF %d\r\n", hertz));
}

bool LASER_HAIMUXING_NAMELESS::setQSwitch(bool on)
{
    return send(formatC("QSW=%d\r\n", on ? 1 : 0));
}

bool LASER_HAIMUXING_NAMELESS::setShutter(bool open)
{
    return send(formatC("SS %d\r\n", open ? 1 : 0));
}

double LASER_HAIMUXING_NAMELESS::getTemperature()
{
    return 0.0;
}
