/*
 * Adapts UvKeywordLaser to one model by a Model record and a few overrides. The diode, current and
 * Q-switch operations send nothing and return fixed results, so a true from setDiode or setQSwitch
 * does not mean that the laser changed.
 */
#include "lasers/LASERUV_OPTOWAVE_AOPICO.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"


namespace {

const UvKeywordLaser::Model optowaveAopico = {
    "LASERUV_OPTOWAVE_AOPICO", TOPTOWAVEAOPICOPara::Type, "MCS", 10, 20, 8, "T1S",
};

} // namespace

LASERUV_OPTOWAVE_AOPICO::LASERUV_OPTOWAVE_AOPICO() : UvKeywordLaser(optowaveAopico)
{
}

bool LASERUV_OPTOWAVE_AOPICO::setDiode(bool)
{
    return true;
}

bool LASERUV_OPTOWAVE_AOPICO::setCurrent(double)
{
    return false;
}

double LASERUV_OPTOWAVE_AOPICO::getCurrent()
{
    return 0.0;
}

bool LASERUV_OPTOWAVE_AOPICO::setQSwitch(bool)
{
    return true;
}

// Fields are filled in the order of the tests, and the first failure returns at once: earlier
// fields are then already written, later ones keep the caller's values.
bool LASERUV_OPTOWAVE_AOPICO::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter) {
        long value = 0;
        if (!statusValue(status, "?SHT\r\n", &value))
            return false;
        status.sht = LaserTextLink::toInt(value);
    }
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    if ((mask & TLaserStatus::Frequency) && !statusFrequency(status))
        return false;
    if (mask & TLaserStatus::Power)
        status.pwf = m_power;
    if (mask & TLaserStatus::Current2)
        return false;
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}
