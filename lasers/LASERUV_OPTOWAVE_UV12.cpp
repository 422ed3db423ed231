/*
 * Drives a UV laser with text lines ended by CR LF: setters send one "KEY=value" command, reads
 * send "?KEY" and parse the number that comes back. The type supplies a Model record and the
 * wording of its commands, while the sending and waiting lie in the base class and m_link.
 * setTriggerMode decides through m_external whether readStatus asks the laser for its power or
 * reports the remembered one.
 */
#include "lasers/LASERUV_OPTOWAVE_UV12.h"

#include "common/CLocaleFormat.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

namespace {

const UvKeywordLaser::Model optowaveUv12 = {
    "LASERUV_OPTOWAVE_UV12", TOPTOWAVEUV12Para::Type, "PWF", 1, 250, 0, "TDI",
};

} // namespace

LASERUV_OPTOWAVE_UV12::LASERUV_OPTOWAVE_UV12() : UvKeywordLaser(optowaveUv12)
{
}

LASERUV_OPTOWAVE_UV12::LASERUV_OPTOWAVE_UV12(const Model &model) : UvKeywordLaser(model)
{
}

bool LASERUV_OPTOWAVE_UV12::connect()
{
    return m_link.reopen();
}

bool LASERUV_OPTOWAVE_UV12::setDiode(bool on)
{
    return command(on ? "DIO=1\r\n" : "DIO=0\r\n");
}

bool LASERUV_OPTOWAVE_UV12::setQSwitch(bool on)
{
    return command(on ? "QSW=1\r\n" : "QSW=0\r\n");
}

bool LASERUV_OPTOWAVE_UV12::setTriggerMode(bool external)
{
    m_external = external;
    return command(external ? "EXT=1\r\n" : "EXT=0\r\n");
}

bool LASERUV_OPTOWAVE_UV12::setCurrent(double amperes)
{
    // Not a number, negative, or too large for the command's integer: nothing to send.
    if (!(amperes >= 0) || amperes * 10 >= double(INT_MAX))
        return false;
    // Rounds to the nearest tenth: 12.34 A gives 123.4 and goes out as IDI=123.
    return command(formatC("IDI=%d\r\n", int(std::lround(amperes * 10))));
}

double LASERUV_OPTOWAVE_UV12::getCurrent()
{
    const LaserTextLink::Reply reply = exchange("?IDI\r\n");
    // The reply counts tenths, so 123 reads as 12.3 A; -1 marks a failed query.
    return reply.ok ? LaserTextLink::leadingLong(reply.text) / 10.0 : -1.0;
}

bool LASERUV_OPTOWAVE_UV12::readStatus(TLaserStatus &status, int mask)
{
    const struct {
        int bit;
        const char *query;
        int TLaserStatus::*field;
    } switches[] = {
        {TLaserStatus::Diode, "?DIO\r\n", &TLaserStatus::dio},
        {TLaserStatus::QSwitch, "?QSW\r\n", &TLaserStatus::qsw},
        {TLaserStatus::Shutter, "?SHT\r\n", &TLaserStatus::sht},
        {TLaserStatus::External, "?EXT\r\n", &TLaserStatus::ext},
    };
    long value = 0;
    for (const auto &s : switches) {
        if (!(mask & s.bit))
            continue;
        if (!statusValue(status, s.query, &value))
            return false;
        // Written only after its own query succeeded, so a failure further on leaves the earlier
        // fields already refreshed.
        status.*s.field = LaserTextLink::toInt(value);
    }
    if ((mask & TLaserStatus::Frequency) && !statusFrequency(status))
        return false;
    if (mask & TLaserStatus::Power) {
        if (m_external) {
            // Not queried in external trigger: a remembered 45 is reported as 450.
            status.pwf = m_power * 10;
        } else {
            if (!statusValue(status, "?PWF\r\n", &value))
                return false;
            status.pwf = LaserTextLink::toInt(value);
        }
    }
    if (mask & TLaserStatus::Current2) {
        if (!statusValue(status, "?IDI\r\n", &value))
            return false;
        status.ia = value / 10.0;
    }
    // Copies ia and so must follow the ?IDI step; with Current alone nothing is queried and is
    // takes the ia the caller brought in.
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}
