#include "lasers/LASER_HUAEAYSPRUCE_Q532.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

LASER_HUAEAYSPRUCE_Q532::LASER_HUAEAYSPRUCE_Q532() : HUAEAYSPRUCELaser(HUAEAYSPRUCEPara::Type)
{
}

LASER_HUAEAYSPRUCE_Q532::~LASER_HUAEAYSPRUCE_Q532() = default;

bool LASER_HUAEAYSPRUCE_Q532::readStatus(TLaserStatus &status, int mask)
{
    if (!readDiodeAndQSwitch(status, mask))
        return statusFailed(status);
    if (isExternal()) {
        status.prf = m_frequency;
    } else if (mask & TLaserStatus::Frequency) {
        if (!askQuestionMark("?Q\r\n"))
            return statusFailed(status);
        status.prf = replyInt(m_reply);
    }
    if (!readC1Current(status, mask))
        return statusFailed(status);
    return true;
}

bool LASER_HUAEAYSPRUCE_Q532::setDiode(bool on)
{
    return askQuestionMark(on ? "ON\r\n" : "OFF\r\n");
}

bool LASER_HUAEAYSPRUCE_Q532::setCurrent(double amperes)
{
    return setC1Current(amperes);
}

double LASER_HUAEAYSPRUCE_Q532::getCurrent()
{
    return getC1Current();
}

bool LASER_HUAEAYSPRUCE_Q532::setFrequency(int hertz)
{
    m_frequency = qBound(20000, hertz, 200000);
    if (isExternal())
        return cardPwm();
    return askQuestionMark(formatC("Q:%d\r\n", m_frequency));
}

bool LASER_HUAEAYSPRUCE_Q532::setShutter(bool open)
{
    logArgument("setShutter", open);
    return true;
}

const char *LASER_HUAEAYSPRUCE_Q532::modelName() const
{
    return "LASER_HUAEAYSPRUCE_Q532";
}
