#include "lasers/HUAEAYSPRUCELaser.h"

#include "common/CLocaleFormat.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserStatus.h"

#include <cmath>
#include <cstring>

HUAEAYSPRUCELaser::HUAEAYSPRUCELaser(int recordType) : SerialLaserModel(recordType, nullptr, 1)
{
}

HUAEAYSPRUCELaser::~HUAEAYSPRUCELaser() = default;

bool HUAEAYSPRUCELaser::setPower(double percent)
{
    if (!isExternal())
        return true;
    m_power = clampPercent(percent, 0, 99);
    return cardPwm();
}

bool HUAEAYSPRUCELaser::setQSwitch(bool on)
{
    return askQuestionMark(on ? "G:1\r\n" : "G:0\r\n");
}

bool HUAEAYSPRUCELaser::setTriggerMode(bool external)
{
    m_trigger = external ? 1 : 0;
    return true;
}

double HUAEAYSPRUCELaser::getTemperature()
{
    return 1.0;
}

bool HUAEAYSPRUCELaser::askQuestionMark(const std::string &command)
{
    const quint8 waitMs = !command.empty() && command[0] == '?' ? 20 : 250;
    const int n = exchange(command, waitMs);
    if (n <= 0)
        return false;
    if (m_reply[0] == '?') {
        if (n < 8)
            LaserReply::copy(QByteArray(), m_reply, sizeof m_reply);
        return false;
    }
    return true;
}

bool HUAEAYSPRUCELaser::askLowerCase(const std::string &command)
{
    return exchange(command, 200) > 0;
}

bool HUAEAYSPRUCELaser::setC1Current(double amperes)
{
    if (!(amperes >= 0) || !std::isfinite(amperes))
        return false;
    return askQuestionMark(formatC("C1%.1f\r\n", amperes));
}

double HUAEAYSPRUCELaser::getC1Current()
{
    return askQuestionMark("?C1\r\n") ? replyDouble(m_reply) : -1.0;
}

bool HUAEAYSPRUCELaser::readDiodeAndQSwitch(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode) {
        if (!askQuestionMark("?D\r\n"))
            return false;
        status.dio = std::strncmp(m_reply, "ON", 2) == 0 ? 1 : 0;
    }
    if (mask & TLaserStatus::QSwitch) {
        if (!askQuestionMark("?G\r\n"))
            return false;
        if (std::strncmp(m_reply, "OPEN", 4) == 0) {
            status.qsw = 1;
            status.sht = 1;
        } else {
            status.qsw = 0;
        }
    }
    return true;
}

bool HUAEAYSPRUCELaser::readC1Current(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Current) {
        if (!askQuestionMark("?C1\r\n"))
            return false;
        status.is = replyDouble(m_reply);
    }
    if (mask & TLaserStatus::Current2)
        status.ia = status.is;
    return true;
}
