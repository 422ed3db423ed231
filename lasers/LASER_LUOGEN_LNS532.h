#pragma once

// LUOGEN LNS532: "SC" (the power in per mille), "SF", "SS", "TRIG.MODE="
// set, "RF", "RCS", "RSS", "RCR", "RHD" read, 20 ms per reply. The only model
// of its kind that knows whether it is the second laser: that selects the
// card PWM's head.

#include "lasers/RKeywordLaser.h"

class LASER_LUOGEN_LNS532 : public RKeywordLaser
{
public:
    LASER_LUOGEN_LNS532();
    ~LASER_LUOGEN_LNS532() override;

    // "RF" for 0x10 and "RCS" for 0x20 in either trigger mode (external:
    // the remembered values are written); diode and Q-switch read 0; "RSS"
    // for 0x04; "RCR" for 0x80 fills both currents. A failed exchange
    // answers false and leaves error and errorText alone.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 10..100 percent, kept; "SC <per mille>" or to the card.
    bool setPower(double percent) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setFrequency(int hertz) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    // Keeps the flag and tells the laser ("TRIG.MODE=1" external).
    bool setTriggerMode(bool external) override;
    // "RHD"; 0 when no answer came.
    double getTemperature() override;
};
