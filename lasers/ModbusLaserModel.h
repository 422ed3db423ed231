#pragma once

// Base of the laser models on the process's Modbus line: the record type the
// model accepts, the port and settings text that configure stores, the line
// opened in connect and closed in closePort (so that rebuilt lasers can open
// it again, on another port too), the slave's register link, and the trigger
// mode, power and frequency last given, which feed the card PWM in
// external-trigger mode. No exchange lock of the model: the line's own lock
// keeps each request with its reply.

#include "lasers/HILaserUV.h"
#include "lasers/ModbusRegisterLink.h"

class ModbusLaserModel : public HILaserUV
{
public:
    ~ModbusLaserModel() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    // Nothing to do: the line is opened by connect.
    bool openPort() override;
    // Opens the line on the configured port (a line already open is kept);
    // false when it is not open.
    bool connect() override;
    void closePort() override;
    bool setLaserIndex(bool second) override;

    virtual const char *modelName() const = 0;

    int port() const { return m_port; }
    QString settings() const { return m_settings; }
    bool isExternal() const { return m_externalTrigger; }
    int rememberedPower() const { return m_power; }
    int rememberedFrequency() const { return m_frequency; }
    const ModbusRegisterLink &link() const { return m_link; }

protected:
    ModbusLaserModel(int recordType, quint8 slave, int pauseMs);

    // A state register: set when its low byte is not 0.
    bool readState(quint16 reg, bool *on) const;
    bool cardPwm() const { return sendCardPwm(m_power, m_frequency, m_laserIndex); }

    ModbusRegisterLink m_link;
    bool m_externalTrigger = false;
    int m_frequency = 10000; // Hz
    int m_power = 50;        // percent
    bool m_laserIndex = false;

private:
    const int m_recordType;
    int m_port = 1;
    QString m_settings;
};
