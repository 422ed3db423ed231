/*
 * Maps each laser setting to one Modbus register, converting between user units and register
 * counts on the way. The trigger flag kept by setTriggerMode decides the route: internal power and
 * frequency are written to registers, external ones go out through cardPwm. readStatus follows the
 * same flag, answering from the remembered values or undoing the register scaling.
 */
#include "lasers/LASER_INNGU_GRACE355.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

// A register value from a double, truncated and kept to 0..65535.
quint16 registerValue(double v)
{
    // NaN is caught first because it has no order for qBound and no defined conversion to an
    // integer. Otherwise 12.9 gives 12, -3 gives 0 and 70000 gives 65535.
    return std::isnan(v) ? 0 : quint16(qBound(0.0, std::trunc(v), 65535.0));
}

} // namespace

LASER_INNGU_GRACE355::LASER_INNGU_GRACE355() : ModbusLaserModel(INNGUGRACE355Para::Type, Slave, PauseMs)
{
}

LASER_INNGU_GRACE355::~LASER_INNGU_GRACE355() = default;

const char *LASER_INNGU_GRACE355::modelName() const
{
    return "LASER_INNGU_GRACE355";
}

bool LASER_INNGU_GRACE355::setPower(double percent)
{
    // NaN falls to the lowest power, 10. The range also keeps the register formula below between
    // 20 and 380.
    m_power = std::isnan(percent) ? 10 : int(qBound(10.0, std::trunc(percent), 100.0));
    if (m_externalTrigger)
        return cardPwm();
    // The register falls as power rises: 10 percent writes 380, 50 writes 220 and 100 writes 20.
    return m_link.writeRegister(Power, quint16((105 - m_power) * 4));
}

double LASER_INNGU_GRACE355::getPower()
{
    quint16 value = 0;
    return m_link.readRegister(Power, &value) ? double(value) : 0.0;
}

bool LASER_INNGU_GRACE355::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_externalTrigger)
        return cardPwm();
    // Counts of 10 Hz: 50005 Hz writes 5000, and anything above 655350 Hz stays at 65535.
    return m_link.writeRegister(Frequency, registerValue(hertz / 10.0));
}

int LASER_INNGU_GRACE355::getFrequency()
{
    quint16 value = 0;
    return m_link.readRegister(Frequency, &value) ? int(value) * 10 : 0;
}

bool LASER_INNGU_GRACE355::setDiode(bool on)
{
    return m_link.writeRegister(Diode, on ? 1 : 0);
}

bool LASER_INNGU_GRACE355::getDiodeState()
{
    bool on = false;
    // False means either off or no reply; readStatus tells the two apart.
    return readState(Diode, &on) && on;
}

bool LASER_INNGU_GRACE355::setCurrent(double amperes)
{
    if (!(amperes >= 0))
        return false; // negative, or not a number
    // Rounded before registerValue truncates: 2.37 A is 23.7 tenths and writes 24, where
    // truncation alone would give 23.
    return m_link.writeRegister(Current, registerValue(std::round(amperes * 10)));
}

double LASER_INNGU_GRACE355::getCurrent()
{
    quint16 value = 0;
    // -1 stands for no reply, so it cannot be taken for a current of 0.
    return m_link.readRegister(Current, &value) ? value / 10.0 : -1.0;
}

bool LASER_INNGU_GRACE355::setShutter(bool open)
{
    return m_link.writeRegister(Shutter, open ? 1 : 0);
}

bool LASER_INNGU_GRACE355::setQSwitch(bool on)
{
    return m_link.writeRegister(QSwitch, on ? 1 : 0);
}

bool LASER_INNGU_GRACE355::setTriggerMode(bool external)
{
    // Changed before the write and kept if the write fails, so later power and frequency calls
    // follow the requested mode.
    m_externalTrigger = external;
    return m_link.writeRegister(TriggerMode, external ? 1 : 0);
}

bool LASER_INNGU_GRACE355::getTriggerMode()
{
    bool on = false;
    return readState(TriggerMode, &on) && on;
}

bool LASER_INNGU_GRACE355::readStatus(TLaserStatus &status, int mask)
{
    // The first register that does not answer ends the read: its field and
    // the ones after it keep their values (a hostile line costs one wait,
    // not one per field).
    bool on = false;
    quint16 value = 0;
    // Each row ties a mask bit to its register and, by member pointer, to the status field it
    // fills; the rows are read in this order.
    const struct {
        int bit;
        quint16 reg;
        int TLaserStatus::*field;
    } states[] = {
        {TLaserStatus::Diode, Diode, &TLaserStatus::dio},
        {TLaserStatus::QSwitch, QSwitch, &TLaserStatus::qsw},
        {TLaserStatus::Shutter, Shutter, &TLaserStatus::sht},
    };
    for (const auto &s : states) {
        if (!(mask & s.bit))
            continue;
        if (readState(s.reg, &on))
            status.*s.field = on ? 1 : 0;
        else
            return false;
    }
    if (mask & TLaserStatus::External)
        status.ext = m_externalTrigger ? 1 : 0;
    if (mask & TLaserStatus::Frequency) {
        if (m_externalTrigger)
            status.prf = m_frequency;
        else if (m_link.readRegister(Frequency, &value))
            status.prf = int(value) * 10;
        else
            return false;
    }
    // Undoes the scaling of setPower, 420 being 105 x 4: a register of 220 gives (420 - 220) / 4 =
    // 50.
    if (mask & TLaserStatus::Power) {
        if (m_externalTrigger)
            status.pwf = m_power;
        else if (m_link.readRegister(Power, &value))
            status.pwf = (420 - int(value)) / 4;
        else
            return false;
    }
    if (mask & TLaserStatus::Current2) {
        if (m_link.readRegister(Current, &value))
            status.ia = value / 10.0;
        else
            return false;
    }
    // Must follow the Current2 step, which is the one that reads the register; without that bit,
    // is takes the ia already in status.
    if (mask & TLaserStatus::Current)
        status.is = status.ia;
    return true;
}
