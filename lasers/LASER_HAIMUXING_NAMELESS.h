#pragma once

// HAIMUXING laser without a model name: "SFR", "SF", "SC", "QSW=", "SS" set,
// "RF", "PFR", "RCS", "RCR" read, 250 ms per reply. Settings count as done
// once answered; a closed port sends nothing and fails.

#include "lasers/RKeywordLaser.h"

class LASER_HAIMUXING_NAMELESS : public RKeywordLaser
{
public:
    LASER_HAIMUXING_NAMELESS();
    ~LASER_HAIMUXING_NAMELESS() override;

    // Diode, Q-switch and shutter read as on without asking; "RF" for 0x10
    // and "PFR" for 0x20 unless the trigger is external (then the remembered
    // values); "RCR" for 0x80 fills both currents.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 0..100 percent, kept; "SFR <per mille>" or to the card.
    bool setPower(double percent) override;
    // Answers its argument; the laser has no diode command.
    bool setDiode(bool on) override;
    // "SC <tenths of an ampere>"; a negative current is refused.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setFrequency(int hertz) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    double getTemperature() override;
};
