/*
 * Stores what configure is given and opens or closes the process's shared Modbus line with it;
 * closing ends the line for other models using it too.
 */
#include "lasers/ModbusLaserModel.h"

#include "lasers/ModbusConnect.h"
#include "lasers/TLaserUVPara.h"

ModbusLaserModel::ModbusLaserModel(int recordType, quint8 slave, int pauseMs)
    : m_link(slave, pauseMs), m_recordType(recordType)
{
}

ModbusLaserModel::~ModbusLaserModel() = default;

bool ModbusLaserModel::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_recordType)
        return false;
    m_port = port;
    m_settings = settings;
    return true;
}

bool ModbusLaserModel::openPort()
{
    return true;
}

bool ModbusLaserModel::connect()
{
    return ModbusConnect::instance()->open(m_port, m_settings);
}

void ModbusLaserModel::closePort()
{
    ModbusConnect::instance()->close();
}

bool ModbusLaserModel::setLaserIndex(bool second)
{
    m_laserIndex = second;
    return true;
}

// Only the low byte counts: 0x0100 reads as off, 0x0001 as on. When the register read fails, *on
// is left as it was.
bool ModbusLaserModel::readState(quint16 reg, bool *on) const
{
    quint16 value = 0;
    if (!m_link.readRegister(reg, &value))
        return false;
    *on = (value & 0xFF) != 0;
    return true;
}
