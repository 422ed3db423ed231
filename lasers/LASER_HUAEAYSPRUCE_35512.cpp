/*
 * Speaks a question-mark text dialect by handing HUAEAYSPRUCELaser its queries and wording each
 * setting as one LF-closed command; under external trigger the frequency goes to the card as PWM
 * instead.
 */
#include "lasers/LASER_HUAEAYSPRUCE_35512.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

LASER_HUAEAYSPRUCE_35512::LASER_HUAEAYSPRUCE_35512()
    : HUAEAYSPRUCELaser(HUAEAYSPRUCE_35512Para::Type,
                        {{"?FREQ\n", "", 0}, {"?EFREQ\n", "", 0}, {"?C1\r\n", "", 0}})
{
}

LASER_HUAEAYSPRUCE_35512::~LASER_HUAEAYSPRUCE_35512() = default;

bool LASER_HUAEAYSPRUCE_35512::readStatus(TLaserStatus &status, int mask)
{
    return readStatusWith(status, mask, [&] {
        // The && leaves "?EFREQ\n" unsent once "?FREQ\n" has failed.
        return statusInt(status, "?FREQ\n", &status.prf) && statusInt(status, "?EFREQ\n", &status.efreq);
    });
}

bool LASER_HUAEAYSPRUCE_35512::setDiode(bool on)
{
    return command(on ? "ON\n" : "OFF\n");
}

bool LASER_HUAEAYSPRUCE_35512::setFrequency(int hertz)
{
    // Kept clamped before the branch, so 500 becomes 1000 on both routes.
    m_frequency = qBound(1000, hertz, 200000);
    if (m_external)
        return sendCardPwm(m_power, m_frequency, false, Integer16Pwm);
    return command(formatC("FREQ %d\n", int(m_frequency)));
}

bool LASER_HUAEAYSPRUCE_35512::setDivider(int divider)
{
    // The divider is not kept in a member; 20000 goes out as "EFREQ 50000".
    return command(formatC("EFREQ %d\n", qBound(50000, divider, 200000)));
}

bool LASER_HUAEAYSPRUCE_35512::setShutter(bool)
{
    return true;
}

const char *LASER_HUAEAYSPRUCE_35512::modelName() const
{
    return "LASER_HUAEAYSPRUCE_35512";
}
