#pragma once

// Base of the laser models: the configuration and switching operations that
// every model may fill, and a status read composed of the single getters.

#include "lasers/HILaser.h"

class TLaserUVPara;

class HILaserBase : public HILaser
{
public:
    ~HILaserBase() override;

    // Fills the fields whose mask bit is set from getDiodeState, getCurrent,
    // getCurrent2, getPower and getFrequency; false when one of them has no
    // value. Bits 0x02, 0x04 and 0x08 leave their fields alone.
    bool readStatus(TLaserStatus &status, int mask) override;
    int reserved34() override;

    // Takes the model's own record only; stores port and settings text.
    virtual bool configure(const TLaserUVPara &para, int port, QString settings);
    virtual bool setQSwitch(bool on);
    virtual bool setShutter(bool open);
    virtual bool setTriggerMode(bool external);
    virtual double getTemperature();
    virtual bool setControlMode(bool power, bool pulse, bool frequency, bool onOff);
    virtual int getErrorStatus();
};
