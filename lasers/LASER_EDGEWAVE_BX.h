#pragma once

// The EDGEWAVE BX laser: the motion card always generates its pulse train;
// the laser itself gets only the power level, "w61 <20..60>\r".

#include "lasers/EdgewaveLaser.h"

class LASER_EDGEWAVE_BX : public EdgewaveLaser
{
public:
    LASER_EDGEWAVE_BX();
    ~LASER_EDGEWAVE_BX() override;

    // Clamped to 0..100 %; the card PWM (with a scanner), then the level
    // p x 0.4 + 20 to the laser. Whether the laser answered.
    bool setPower(double percent) override;
    // Clamped to 300..20000000 Hz; the card PWM (with a scanner). True.
    bool setFrequency(int hertz) override;
    // "w60 1\r" or "w60 0\r"; whether answered.
    bool setQSwitch(bool on) override;

    const char *modelName() const override;
};
