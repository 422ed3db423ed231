/*
 * Words the diode and frequency settings of a CR LF text dialect for HUAEAYSPRUCELaser, which gets
 * the queries through its constructor and runs the shared part of the status read.
 */
#include "lasers/LASER_HUAEAYSPRUCE_Q532.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

LASER_HUAEAYSPRUCE_Q532::LASER_HUAEAYSPRUCE_Q532()
    : HUAEAYSPRUCELaser(HUAEAYSPRUCEPara::Type, {{"?Q\r\n", "", 0}, {"?C1\r\n", "", 0}})
{
}

LASER_HUAEAYSPRUCE_Q532::~LASER_HUAEAYSPRUCE_Q532() = default;

bool LASER_HUAEAYSPRUCE_Q532::readStatus(TLaserStatus &status, int mask)
{
    return readStatusWith(status, mask, [&] { return statusInt(status, "?Q\r\n", &status.prf); });
}

bool LASER_HUAEAYSPRUCE_Q532::setDiode(bool on)
{
    return command(on ? "ON\r\n" : "OFF\r\n");
}

bool LASER_HUAEAYSPRUCE_Q532::setFrequency(int hertz)
{
    // Stored clamped before the branch, because sendRememberedPwm takes no argument; 5000 is kept
    // as 20000 and sent as "Q:20000".
    m_frequency = qBound(20000, hertz, 200000);
    if (m_external)
        return sendRememberedPwm();
    return command(formatC("Q:%d\r\n", int(m_frequency)));
}

bool LASER_HUAEAYSPRUCE_Q532::setShutter(bool open)
{
    // Reports success without sending a command.
    logArgument("setShutter", open);
    return true;
}

const char *LASER_HUAEAYSPRUCE_Q532::modelName() const
{
    return "LASER_HUAEAYSPRUCE_Q532";
}
