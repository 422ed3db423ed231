/*
 * Settings and queries both build their request with frame and pass it to exchangeFrame;
 * frameValid supplies the test for the reply. The power and frequency setters remember their value
 * before they choose between the laser and the card PWM. readStatus relies on those remembered
 * values, either as the answer in external trigger or as the yardstick for a reading.
 */
#include "lasers/LASER_GRACE_BLAZER.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Keeps the low eight bits of each value, so callers can pass shifted numbers without masking
// them.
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
    // Bit 7 separates the two kinds: 0x93 and 0x95 have it set, the setting commands do not. A new
    // command has to follow this to get the right length code.
    const bool query = command & 0x80; // the query commands are 0x9x
    QByteArray out = bytes({0x1A, query ? 0x03 : 0x06, 0xAA, command}) + data;
    // Q-switch on gives 1A 06 AA 1E 00 01, whose XOR is A9, so the frame ends in A9 EF F0.
    quint8 check = 0;
    for (const char b : out)
        check ^= quint8(b);
    return out + bytes({check, 0xEF, 0xF0});
}

bool LASER_GRACE_BLAZER::validReply(const QByteArray &request, const QByteArray &reply)
{
    // Guards the fixed indexes below: the command sits at index 3 of the request, and a reply has
    // seven bytes besides its data.
    if (request.size() < 4 || reply.size() < 7)
        return false;
    const auto at = [&](int i) { return quint8(reply.at(i)); };
    const quint8 command = quint8(request.at(3));
    const int data = command == Frequency || command == FrequencyQuery ? 4 : 2;
    // The size must match exactly, 11 bytes for the frequency and 9 for the rest. The length code
    // at index 1 is not compared, but it does count in the check byte.
    if (reply.size() != data + 7 || at(0) != 0x1A || at(2) != 0xAA || at(3) != command
        || at(reply.size() - 2) != 0xEF || at(reply.size() - 1) != 0xF0)
        return false;
    quint8 check = 0;
    for (int i = 0; i < reply.size() - 3; ++i)
        check ^= at(i);
    return check == at(reply.size() - 3);
}

bool LASER_GRACE_BLAZER::frameValid(const QByteArray &request, const QByteArray &reply) const
{
    return validReply(request, reply);
}

bool LASER_GRACE_BLAZER::setting(quint8 command, const QByteArray &data)
{
    return exchangeFrame(frame(command, data)).ok;
}

LaserTextLink::Reply LASER_GRACE_BLAZER::query(quint8 command)
{
    // Queries carry two zero data bytes, for the frequency too, although its reply holds four.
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
    // 100000 Hz is 0x000186A0 and goes out as 00 01 86 A0; the top byte keeps only its low four
    // bits.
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
    // Hundredths of a percent in two bytes: 50.5 gives 5050, sent as 13 BA, while m_power holds
    // 50. The limit of 99 keeps the value at 9900 or less.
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
    // Stays 0 when the query fails; frequencyReading is the one that tells a failure from a real
    // 0.
    int value = 0;
    frequencyReading(&value);
    return value;
}

bool LASER_GRACE_BLAZER::frequencyReading(int *hertz)
{
    const LaserTextLink::Reply reply = query(FrequencyQuery);
    if (!reply.ok)
        return false;
    quint32 value = 0;
    // The data follows the four head bytes. A valid frequency reply has 11 bytes, so indexes 4 to
    // 7 exist.
    for (int i = 4; i <= 7; ++i)
        value = (value << 8) | replyByte(reply, i);
    *hertz = value > quint32(INT_MAX) ? INT_MAX : int(value);
    return true;
}

bool LASER_GRACE_BLAZER::powerReading(double *value)
{
    const LaserTextLink::Reply reply = query(PowerQuery);
    if (reply.ok)
        *value = replyByte(reply, 5);
    return reply.ok;
}

double LASER_GRACE_BLAZER::getPower()
{
    double value = 0;
    powerReading(&value);
    return value;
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
            int r = 0;
            // Leaves at once, with the switch fields above already written and the power not asked
            // for.
            if (!frequencyReading(&r))
                return false;
            // The 64-bit difference cannot overflow. With 100000 Hz set, a reading of 100800 is
            // reported as read, and 102000 is replaced by 100000.
            status.prf = std::llabs(qint64(r) - remembered) <= 1000 ? r : remembered;
        }
    }
    if (mask & TLaserStatus::Power) {
        const int remembered = m_power;
        if (m_external) {
            status.pwf = remembered;
        } else {
            double p = 0;
            if (!powerReading(&p))
                return false;
            const double x = p / 100;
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
