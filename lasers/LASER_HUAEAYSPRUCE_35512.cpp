#include "lasers/LASER_HUAEAYSPRUCE_35512.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

LASER_HUAEAYSPRUCE_35512::LASER_HUAEAYSPRUCE_35512() : HUAEAYSPRUCELaser(HUAEAYSPRUCE_35512Para::Type)
{
}

LASER_HUAEAYSPRUCE_35512::~LASER_HUAEAYSPRUCE_35512() = default;

bool LASER_HUAEAYSPRUCE_35512::readStatus(TLaserStatus &status, int mask)
{
    if (!readDiodeAndQSwitch(status, mask))
        return statusFailed(status);
    if (isExternal()) {
        status.prf = m_frequency;
    } else if (mask & TLaserStatus::Frequency) {
        if (!askQuestionMark("?FREQ\n"))
            return statusFailed(status);
        status.prf = replyInt(m_reply);
        if (!askQuestionMark("?EFREQ\n"))
            return statusFailed(status);
        status.efreq = replyInt(m_reply);
    }
    if (!readC1Current(status, mask))
        return statusFailed(status);
    return true;
}

bool LASER_HUAEAYSPRUCE_35512::setDiode(bool on)
{
    return askQuestionMark(on ? "ON\n" : "OFF\n");
}

bool LASER_HUAEAYSPRUCE_35512::setCurrent(double amperes)
{
    return setC1Current(amperes);
}

double LASER_HUAEAYSPRUCE_35512::getCurrent()
{
    return getC1Current();
}

bool LASER_HUAEAYSPRUCE_35512::setFrequency(int hertz)
{
    m_frequency = qBound(1000, hertz, 200000);
    if (isExternal())
        return cardPwm(false, Integer16Pwm);
    return askQuestionMark(formatC("FREQ %d\n", m_frequency));
}

bool LASER_HUAEAYSPRUCE_35512::setDivider(int divider)
{
    return askQuestionMark(formatC("EFREQ %d\n", qBound(50000, divider, 200000)));
}

bool LASER_HUAEAYSPRUCE_35512::setShutter(bool)
{
    return true;
}

const char *LASER_HUAEAYSPRUCE_35512::modelName() const
{
    return "LASER_HUAEAYSPRUCE_35512";
}
