#include "lasers/LASER_HUAEAYSPRUCE_OLIVE_35510.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

namespace {

// Where the value stands in the replies to "pf?" and "tf?".
constexpr int powerOffset = 13;
constexpr int frequencyOffset = 10;

} // namespace

LASER_HUAEAYSPRUCE_OLIVE_35510::LASER_HUAEAYSPRUCE_OLIVE_35510() : HUAEAYSPRUCELaser(HUAEAYSPRUCE_35510Para::Type)
{
}

LASER_HUAEAYSPRUCE_OLIVE_35510::~LASER_HUAEAYSPRUCE_OLIVE_35510() = default;

bool LASER_HUAEAYSPRUCE_OLIVE_35510::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch) {
        status.qsw = 1;
        status.sht = 1;
    }
    if (mask & TLaserStatus::Power) {
        if (isExternal()) {
            status.pwf = m_power;
        } else {
            if (!askLowerCase("pf?\n"))
                return statusFailed(status);
            status.pwf = replyInt(replyFrom(powerOffset));
        }
    }
    if (isExternal()) {
        status.prf = m_frequency;
    } else if (mask & TLaserStatus::Frequency) {
        if (!askLowerCase("tf?\n"))
            return statusFailed(status);
        status.prf = replyInt(replyFrom(frequencyOffset));
    }
    if (mask & TLaserStatus::Current)
        status.is = 0;
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setPower(double percent)
{
    m_power = clampPercent(percent, 0, 100);
    if (isExternal())
        return cardPwm();
    return askLowerCase(formatC("pf %d\n", m_power * 10));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setDiode(bool on)
{
    logArgument("setDiode", on);
    return true;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setCurrent(double amperes)
{
    logArgument("setCurrent", amperes);
    return false;
}

double LASER_HUAEAYSPRUCE_OLIVE_35510::getCurrent()
{
    return 0.0;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setFrequency(int hertz)
{
    m_frequency = qBound(400000, hertz, 10000000);
    if (isExternal())
        return cardPwm();
    return askLowerCase(formatC("tf %d\n", m_frequency));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setDivider(int divider)
{
    logArgument("setDivider", divider);
    return false;
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setQSwitch(bool on)
{
    return askLowerCase(formatC("state %d\n", on ? 2 : 1));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setShutter(bool open)
{
    return askLowerCase(formatC("sem %d\n", open ? 0 : 1));
}

bool LASER_HUAEAYSPRUCE_OLIVE_35510::setTriggerMode(bool external)
{
    m_trigger = external ? 1 : 0;
    return askLowerCase(formatC("trig %d\n", external ? 2 : 1));
}

const char *LASER_HUAEAYSPRUCE_OLIVE_35510::modelName() const
{
    return "LASER_HUAEAYSPRUCE_35510";
}
