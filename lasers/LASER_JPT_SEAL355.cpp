/*
 * Drives the laser with binary frames over the serial line, or leaves power and frequency to the
 * card's PWM. The m_cardPwm flag, set by setTriggerMode, picks the route for later setPower and
 * setFrequency calls; switching it does not send the remembered values by itself. Settings and
 * queries both go through frame and exchangeFrame, and a query's result is a single reply byte.
 * readStatus follows the same flag and reports remembered values while the card is in charge.
 */
#include "lasers/LASER_JPT_SEAL355.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

constexpr int replyBuffer = 127; // the laser's replies are short; more is noise

} // namespace

LASER_JPT_SEAL355::LASER_JPT_SEAL355()
    : ByteFrameLaser("LASER_JPT_SEAL355", JPTSEAL355Para::Type, "LASER_JPT_SEAL355", 95)
{
}

QByteArray LASER_JPT_SEAL355::frame(bool query, quint8 command, quint32 data)
{
    QByteArray out("\xFE\xEF\xFF", 3);
    out.append(char(query ? 0x01 : 0x02)).append(char(command));
    // Low byte first whatever the host's byte order: 150 (0x96) goes out as 96 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((data >> (8 * i)) & 0xFF));
    // The value fills only four of the five data bytes; this zero keeps the check at index 10.
    out.append('\0');
    quint8 check = 0;
    // The check skips the three header bytes. For setting Power to 50 the bytes 02 02 32 00 00 00
    // 00 XOR to 32, and 32 ^ A1 gives 93.
    for (int i = 3; i <= 9; ++i)
        check ^= quint8(out.at(i));
    return out.append(char(check ^ 0xA1));
}

bool LASER_JPT_SEAL355::validReply(const QByteArray &request, const QByteArray &reply)
{
    // The sizes are tested first, so every at() below stays in range.
    if (request.size() != 11 || reply.size() != 11 || !reply.startsWith("\xFE\xEF\xFF")
        || reply.at(3) != request.at(3) || reply.at(4) != request.at(4))
        return false;
    quint8 check = 0;
    for (int i = 3; i <= 9; ++i)
        check ^= quint8(reply.at(i));
    return quint8(reply.at(10)) == quint8(check ^ 0xA1);
}

bool LASER_JPT_SEAL355::frameValid(const QByteArray &request, const QByteArray &reply) const
{
    return validReply(request, reply);
}

void LASER_JPT_SEAL355::setting(quint8 command, quint32 data)
{
    exchangeFrame(frame(false, command, data), replyBuffer);
}

quint8 LASER_JPT_SEAL355::query(quint8 command, bool *ok)
{
    const LaserTextLink::Reply reply = exchangeFrame(frame(true, command), replyBuffer);
    if (ok)
        *ok = reply.ok;
    // A 0 can be a real value or a missing reply; only ok tells them apart.
    return replyByte(reply, 5);
}

bool LASER_JPT_SEAL355::sendPwm() const
{
    return sendCardPwm(m_power, m_frequency, false, Integer16Pwm);
}

bool LASER_JPT_SEAL355::setFrequency(int hertz)
{
    const int f = qBound(20000, hertz, 150000);
    m_frequency = f;
    if (m_cardPwm)
        return sendPwm();
    // Whole kHz only: 20500 Hz is sent as 20, while m_frequency keeps 20500 for the card.
    setting(Frequency, quint32(f / 1000));
    return false;
}

bool LASER_JPT_SEAL355::setPower(double percent)
{
    // NaN has no defined conversion to int, so it must be refused before the cast.
    if (std::isnan(percent))
        return false;
    m_power = int(qBound(10.0, percent, 100.0));
    if (m_cardPwm)
        return sendPwm();
    setting(Power, quint32(m_power.load()));
    return false;
}

bool LASER_JPT_SEAL355::setCurrent(double amperes)
{
    if (std::isnan(amperes))
        return false;
    // Tenths of whole amperes; the frame carries the low 16 bits.
    const qint64 v = qint64(qBound(-1.0e9, std::trunc(amperes), 1.0e9)) * 10;
    // 3.7 A is cut to 3 and sent as 30; the bound above keeps the cast to qint64 defined.
    setting(Current, quint32(v) & 0xFFFF);
    return false;
}

bool LASER_JPT_SEAL355::setQSwitch(bool on)
{
    setting(QSwitch, on ? 1 : 0);
    return false;
}

bool LASER_JPT_SEAL355::setTriggerMode(bool external)
{
    // Stored before the exchange, so the route changes even when the laser does not answer.
    m_cardPwm = !external;
    setting(TriggerMode, external ? 0 : 1);
    return false;
}

bool LASER_JPT_SEAL355::setShutter(bool open)
{
    setting(Shutter, open ? 1 : 0);
    return false;
}

int LASER_JPT_SEAL355::getFrequency()
{
    return query(Frequency) * 1000;
}

bool LASER_JPT_SEAL355::readStatus(TLaserStatus &status, int mask)
{
    if (mask & TLaserStatus::Diode)
        status.dio = 1;
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 1;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    // One copy for the whole read, so the fields agree if another thread switches the mode
    // meanwhile.
    const bool cardPwm = m_cardPwm;
    if (mask & TLaserStatus::External)
        status.ext = cardPwm ? 0 : 1;
    // A field whose query got no valid reply keeps its value, and the read fails.
    bool ok = true;
    bool answered = false;
    if (mask & TLaserStatus::Frequency) {
        if (cardPwm) {
            status.prf = m_frequency.load();
        } else {
            const int f = query(Frequency, &answered) * 1000;
            if (answered)
                status.prf = f;
            // One failure sticks, yet the remaining fields are still queried.
            ok = ok && answered;
        }
    }
    if (mask & TLaserStatus::Power) {
        if (cardPwm) {
            status.pwf = m_power.load();
        } else {
            const int power = query(Power, &answered);
            if (answered)
                status.pwf = power;
            ok = ok && answered;
        }
    }
    if (mask & TLaserStatus::Current2) {
        // The byte counts tenths: 35 reads as 3.5 A.
        const double current = query(CurrentQuery, &answered) / 10.0;
        if (answered) {
            status.is = current;
            status.ia = current;
        }
        ok = ok && answered;
    }
    return ok;
}

bool LASER_JPT_SEAL355::setDiode(bool)
{
    return true;
}

double LASER_JPT_SEAL355::getCurrent()
{
    return 0.0;
}

double LASER_JPT_SEAL355::getTemperature()
{
    return 0.0;
}

bool LASER_JPT_SEAL355::setLaserIndex(bool second)
{
    return HILaserUV::setLaserIndex(second);
}
