#include "lasers/LASER_GRACE_BLAZER.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v & 0xFF));
    return out;
}

} // namespace

LASER_GRACE_BLAZER::LASER_GRACE_BLAZER()
    : ByteFrameLaser("LASER_GRACE_BLAZER", TGraceBlazerPara::Type, "LASER_GRACE_BLAZER", 95)
{
}

QByteArray LASER_GRACE_BLAZER::frame(quint8 command, const QByteArray &data)
{
    const bool query = command & 0x80; // the query commands are 0x9x
    QByteArray out = bytes({0x1A, query ? 0x03 : 0x06, 0xAA, command}) + data;
    quint8 check = 0;
    for (const char b : out)
        check ^= quint8(b);
    return out + bytes({check, 0xEF, 0xF0});
}

bool LASER_GRACE_BLAZER::setting(quint8 command, const QByteArray &data)
{
    return exchangeFrame(frame(command, data)).ok;
}

LaserTextLink::Reply LASER_GRACE_BLAZER::query(quint8 command)
{
    return exchangeFrame(frame(command, bytes({0x00, 0x00})));
}

bool LASER_GRACE_BLAZER::setDiode(bool)
{
    return setting(Diode, bytes({0x00, 0x01}));
}

bool LASER_GRACE_BLAZER::setQSwitch(bool on)
{
    return setting(QSwitch, bytes({0x00, on ? 1 : 0}));
}

bool LASER_GRACE_BLAZER::setShutter(bool open)
{
    return setting(Shutter, bytes({0x00, open ? 1 : 0}));
}

bool LASER_GRACE_BLAZER::reserved25(quint8 value)
{
    return setting(Reserved, bytes({0x00, value}));
}

bool LASER_GRACE_BLAZER::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_external)
        return sendCardPwm(m_power, hertz, false);
    const quint32 f = quint32(hertz);
    return setting(Frequency, bytes({int((f >> 24) & 0x0F), int(f >> 16), int(f >> 8), int(f)}));
}

bool LASER_GRACE_BLAZER::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    const double p = qBound(0.0, percent, 99.0);
    m_power = int(p);
    if (m_external)
        return sendCardPwm(m_power, m_frequency, false);
    const int v = int(p * 100);
    return setting(Power, bytes({v >> 8, v}));
}

bool LASER_GRACE_BLAZER::setTriggerMode(bool external)
{
    m_external = external;
    return external;
}

int LASER_GRACE_BLAZER::getFrequency()
{
    const LaserTextLink::Reply reply = query(FrequencyQuery);
    quint32 value = 0;
    for (int i = 4; i <= 7; ++i)
        value = (value << 8) | replyByte(reply, i);
    return value > quint32(INT_MAX) ? INT_MAX : int(value);
}

double LASER_GRACE_BLAZER::getPower()
{
    return replyByte(query(PowerQuery), 5);
}

bool LASER_GRACE_BLAZER::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 1;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    if (mask & TLaserStatus::Frequency) {
        const int remembered = m_frequency;
        if (m_external) {
            status.prf = remembered;
        } else {
            // A reading far from the set frequency is taken for a misread.
            const int r = getFrequency();
            status.prf = std::llabs(qint64(r) - remembered) <= 1000 ? r : remembered;
        }
    }
    if (mask & TLaserStatus::Power) {
        const int remembered = m_power;
        if (m_external) {
            status.pwf = remembered;
        } else {
            const double x = getPower() / 100;
            status.pwf = std::fabs(x - remembered) <= 10 ? int(x) : remembered;
        }
    }
    return true;
}

bool LASER_GRACE_BLAZER::setCurrent(double)
{
    return true;
}

double LASER_GRACE_BLAZER::getCurrent()
{
    return 1.0;
}

double LASER_GRACE_BLAZER::getTemperature()
{
    return 0.0;
}

int LASER_GRACE_BLAZER::getErrorStatus()
{
    return 1;
}

bool LASER_GRACE_BLAZER::setLaserIndex(bool second)
{
    return HILaserUV::setLaserIndex(second);
}
