#pragma once

// The EDGEWAVE SN0910 laser: frequency ("w73") and power ("w175") go to the
// laser, or in external trigger to the motion card's PWM.

#include "lasers/EdgewaveLaser.h"

class LASER_EDGEWAVE_SN0910 : public EdgewaveLaser
{
public:
    LASER_EDGEWAVE_SN0910();
    ~LASER_EDGEWAVE_SN0910() override;

    // Raised to at least 30 %. External trigger: up to 99 % to the card PWM,
    // true. Else "w175 <p>\r" (above 100 sent as 99); whether answered.
    bool setPower(double percent) override;
    // Clamped to 300..20000000 Hz. External trigger: the card PWM, true.
    // Else "w73 <f>\r"; whether answered.
    bool setFrequency(int hertz) override;
    // The laser has no Q-switch command: nothing is sent.
    bool setQSwitch(bool on) override;

    const char *modelName() const override;
};
