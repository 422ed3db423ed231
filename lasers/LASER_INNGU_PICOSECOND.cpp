/*
 * Drives a laser through Modbus registers, with the frequency split over two 16-bit words that are
 * written and read as a pair. setTriggerMode keeps a flag that sends later power and frequency
 * settings to the card PWM instead, and readStatus then reports the remembered values. Diode,
 * Q-switch and current have no write of their own, so their setters return a fixed answer.
 */
#include "lasers/LASER_INNGU_PICOSECOND.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <climits>
#include <cmath>

LASER_INNGU_PICOSECOND::LASER_INNGU_PICOSECOND() : ModbusLaserModel(INNGU_PICOSECONDPara::Type, Slave, PauseMs)
{
}

LASER_INNGU_PICOSECOND::~LASER_INNGU_PICOSECOND() = default;

const char *LASER_INNGU_PICOSECOND::modelName() const
{
    return "LASER_INNGU_PICOSECOND";
}

bool LASER_INNGU_PICOSECOND::setPower(double percent)
{
    // NaN becomes 0; fractions are cut, so 49.9 is kept as 49.
    m_power = std::isnan(percent) ? 0 : int(qBound(0.0, std::trunc(percent), 100.0));
    if (m_externalTrigger)
        return cardPwm();
    // Five counts per percent: 40 writes 200, and 100 writes 500.
    return m_link.writeRegister(Power, quint16(m_power * 5));
}

double LASER_INNGU_PICOSECOND::getPower()
{
    quint16 value = 0;
    return m_link.readRegister(Power, &value) ? double(value / 5) : 0.0;
}

bool LASER_INNGU_PICOSECOND::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_externalTrigger)
        return cardPwm();
    // Negative values become 0 before the unsigned conversion, which would otherwise turn them
    // into huge rates. 100000 Hz splits into low word 34464 and high word 1.
    const quint32 words = quint32(qMax(0, hertz));
    // The && leaves the high word unwritten when the low one fails.
    return m_link.writeRegister(FrequencyLow, quint16(words & 0xFFFF))
           && m_link.writeRegister(FrequencyHigh, quint16(words >> 16));
}

bool LASER_INNGU_PICOSECOND::readFrequency(int *hertz) const
{
    quint16 low = 0;
    quint16 high = 0;
    // Both words must arrive before *hertz is touched. The sum below is done in 64 bits because a
    // high word of 32768 or more exceeds an int; such values are capped at INT_MAX. Words 34464
    // and 1 give 100000.
    if (!m_link.readRegister(FrequencyLow, &low) || !m_link.readRegister(FrequencyHigh, &high))
        return false;
    *hertz = int(qMin<qint64>(qint64(high) * 65536 + low, INT_MAX));
    return true;
}

int LASER_INNGU_PICOSECOND::getFrequency()
{
    int hertz = 0;
    return readFrequency(&hertz) ? hertz : 0;
}

bool LASER_INNGU_PICOSECOND::setDiode(bool)
{
    // Nothing is written; the state that getDiodeState reads back comes from the trigger-mode
    // register.
    return true;
}

bool LASER_INNGU_PICOSECOND::getDiodeState()
{
    bool on = false;
    return readState(TriggerMode, &on) && on;
}

bool LASER_INNGU_PICOSECOND::setCurrent(double)
{
    return false;
}

double LASER_INNGU_PICOSECOND::getCurrent()
{
    quint16 value = 0;
    return m_link.readRegister(Current, &value) ? double(value / 10) : 0.0;
}

bool LASER_INNGU_PICOSECOND::setShutter(bool open)
{
    return m_link.writeRegister(Shutter, open ? 1 : 0);
}

bool LASER_INNGU_PICOSECOND::setQSwitch(bool)
{
    return true;
}

bool LASER_INNGU_PICOSECOND::setTriggerMode(bool external)
{
    // The flag changes first and stays changed if the write fails, so routing follows the request,
    // not the laser's reply.
    m_externalTrigger = external;
    return m_link.writeRegister(TriggerMode, external ? 1 : 0);
}

int LASER_INNGU_PICOSECOND::getErrorStatus()
{
    quint16 value = 0;
    // No reply also gives 0, the same as a register that holds 0.
    return m_link.readRegister(ErrorStatus, &value) ? int(value) : 0;
}

bool LASER_INNGU_PICOSECOND::readStatus(TLaserStatus &status, int mask)
{
    // The first register that does not answer ends the read: its field and
    // the ones after it keep their values (a hostile line costs one wait,
    // not one per field).
    bool on = false;
    quint16 value = 0;
    if (mask & TLaserStatus::Diode) {
        if (readState(TriggerMode, &on))
            status.dio = on ? 1 : 0;
        else
            return false;
    }
    // This and the next two steps need no exchange, so they cannot end the read.
    if (mask & TLaserStatus::QSwitch)
        status.qsw = 0;
    if (mask & TLaserStatus::Shutter)
        status.sht = 1;
    if (mask & TLaserStatus::External)
        status.ext = m_externalTrigger ? 1 : 0;
    if (mask & TLaserStatus::Frequency) {
        int hertz = 0;
        if (m_externalTrigger)
            status.prf = m_frequency;
        else if (readFrequency(&hertz))
            status.prf = hertz;
        else
            return false;
    }
    // Integer division undoes the factor of setPower: 200 reads as 40.
    if (mask & TLaserStatus::Power) {
        if (m_externalTrigger)
            status.pwf = m_power;
        else if (m_link.readRegister(Power, &value))
            status.pwf = value / 5;
        else
            return false;
    }
    if (mask & TLaserStatus::Current2) {
        if (m_link.readRegister(Current, &value))
            status.ia = value / 10;
        else
            return false;
    }
    // Placed after the Current2 step to copy its fresh reading; without that bit, is repeats the
    // ia already in status.
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}
