#include "lasers/LASER_HAIMUXING_NAMELESS.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

namespace {
constexpr quint8 waitMs = 250;
}

LASER_HAIMUXING_NAMELESS::LASER_HAIMUXING_NAMELESS()
    : SerialLaserModel(LASER_HAIMUXING_NAMELESSPara::Type, NamedLock::get("LASER_HAIMUXING_NAMELESS"), 0)
{
}

LASER_HAIMUXING_NAMELESS::~LASER_HAIMUXING_NAMELESS() = default;

bool LASER_HAIMUXING_NAMELESS::ask(const std::string &command)
{
    return exchange(command, waitMs) > 0;
}

bool LASER_HAIMUXING_NAMELESS::send(const std::string &command)
{
    return exchange(command, waitMs) >= 0;
}

bool LASER_HAIMUXING_NAMELESS::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 1;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    if (mask & TLaserStatus::External)
        status.ext = m_trigger;
    if (mask & TLaserStatus::Frequency) {
        if (isExternal()) {
            status.prf = m_frequency;
        } else {
            if (!ask("RF\r\n"))
                return statusFailed(status);
            status.prf = replyInt(m_reply);
        }
    }
    if (mask & TLaserStatus::Power) {
        if (isExternal()) {
            status.pwf = m_power * 10;
        } else {
            if (!ask("PFR\r\n"))
                return statusFailed(status);
            status.pwf = replyInt(m_reply);
        }
    }
    if (mask & TLaserStatus::Current2) {
        if (!ask("RCR\r\n"))
            return statusFailed(status);
        status.is = replyInt(m_reply) / 10.0;
        status.ia = status.is;
    }
    return true;
}

bool LASER_HAIMUXING_NAMELESS::setPower(double percent)
{
    m_power = clampPercent(percent, 0, 100);
    if (isExternal())
        return cardPwm();
    return send(formatC("SFR %d\r\n", m_power * 10));
}

bool LASER_HAIMUXING_NAMELESS::setDiode(bool on)
{
    return on;
}

bool LASER_HAIMUXING_NAMELESS::setCurrent(double amperes)
{
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    const long tenths = std::lround(qMin(amperes * 10, double(INT_MAX)));
    return send(formatC("SC %ld\r\n", tenths));
}

double LASER_HAIMUXING_NAMELESS::getCurrent()
{
    return ask("RCS\r\n") ? replyInt(m_reply) / 10.0 : -1.0;
}

bool LASER_HAIMUXING_NAMELESS::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (isExternal())
        return cardPwm();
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

bool LASER_HAIMUXING_NAMELESS::setTriggerMode(bool external)
{
    m_trigger = external ? 1 : 0;
    return true;
}

double LASER_HAIMUXING_NAMELESS::getTemperature()
{
    return 0.0;
}

const char *LASER_HAIMUXING_NAMELESS::modelName() const
{
    return "LASER_HAIMUXING_NAMELESS";
}
