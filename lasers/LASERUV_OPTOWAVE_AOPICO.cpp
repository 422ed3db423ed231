#include "lasers/LASERUV_OPTOWAVE_AOPICO.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>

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

bool LASERUV_OPTOWAVE_AOPICO::readStatus(TLaserStatus &status, int mask)
{
    auto ask = [&](const char *query, long *value) { return statusQuery(status, query, value); };
    long value = 0;
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter) {
        if (!ask("?SHT\r\n", &value))
            return false;
        status.sht = LaserTextLink::toInt(value);
    }
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 1 : 0;
    if (mask & TLaserStatus::Frequency) {
        if (m_external) {
            status.prf = m_frequency;
        } else {
            if (!ask("?PRF\r\n", &value))
                return false;
            // Tens of hertz on the line.
            status.prf = LaserTextLink::toInt(value > LONG_MAX / 10 ? LONG_MAX : value < LONG_MIN / 10 ? LONG_MIN
                                                                                                    : value * 10);
        }
    }
    if (mask & TLaserStatus::Power)
        status.pwf = m_power;
    if (mask & TLaserStatus::Current2)
        return false;
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}
