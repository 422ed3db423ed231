#include "lasers/LASER_LUOGEN_LNS532.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

namespace {
constexpr quint8 waitMs = 20;
}

LASER_LUOGEN_LNS532::LASER_LUOGEN_LNS532()
    : SerialLaserModel(LUOGENLNS532Para::Type, NamedLock::get("LASER_LUOGEN_LNS532"), 0)
{
}

LASER_LUOGEN_LNS532::~LASER_LUOGEN_LNS532() = default;

bool LASER_LUOGEN_LNS532::ask(const std::string &command)
{
    return exchange(command, waitMs) > 0;
}

bool LASER_LUOGEN_LNS532::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Frequency) {
        if (!ask("RF\r\n"))
            return false;
        status.prf = isExternal() ? m_frequency : replyInt(m_reply);
    }
    if (mask & TLaserStatus::Power) {
        if (!ask("RCS\r\n"))
            return false;
        status.pwf = isExternal() ? m_power : replyInt(m_reply) / 10;
    }
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter) {
        if (!ask("RSS\r\n"))
            return false;
        status.sht = replyInt(m_reply);
    }
    if (mask & TLaserStatus::External)
        status.ext = m_trigger;
    if (mask & TLaserStatus::Current2) {
        if (!ask("RCR\r\n"))
            return false;
        status.is = replyDouble(m_reply) / 10;
        status.ia = status.is;
    }
    return true;
}

bool LASER_LUOGEN_LNS532::setPower(double percent)
{
    m_power = clampPercent(percent, 10, 100);
    if (isExternal())
        return cardPwm(m_second);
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
    if (isExternal())
        return cardPwm(m_second);
    return ask(formatC("SF %d\r\n", hertz));
}

bool LASER_LUOGEN_LNS532::setLaserIndex(bool second)
{
    m_second = second;
    return true;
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
    m_trigger = external ? 1 : 0;
    return ask(formatC("TRIG.MODE=%d\r\n", external ? 1 : 0));
}

double LASER_LUOGEN_LNS532::getTemperature()
{
    return ask("RHD\r\n") ? double(replyInt(m_reply)) : 0.0;
}

const char *LASER_LUOGEN_LNS532::modelName() const
{
    return "LASER_LUOGEN_LNS532";
}
