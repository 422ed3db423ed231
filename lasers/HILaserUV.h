#pragma once

// Base of every laser model: the scanner driver in use (not owned), set by
// the factory right after construction, and the card PWM that drivers hand
// power and frequency to when the motion card generates the trigger.

#include "lasers/HILaserBase.h"

class HIScanner;

class HILaserUV : public HILaserBase
{
public:
    ~HILaserUV() override;

    HIScanner *scanner = nullptr;

    // The model's name, as the factory and the logs show it.
    virtual const char *modelName() const;

    enum CardPwmArithmetic {
        RealPwm,     // period = 8000000 / f x 0.5, widths = period x 2 x power / 100
        Integer16Pwm // the same in integers, power truncated, each value kept to its low 16 bits
    };

    // Sends SetSpwmPara(period, width, width, secondLaser, 1) to the scanner.
    // False without a scanner. While no frequency above 0 is known nothing is
    // sent and the answer is true: the caller keeps the power, and its next
    // frequency sends both.
    bool sendCardPwm(double powerPercent, int frequency, bool secondLaser,
                     CardPwmArithmetic arithmetic = RealPwm) const;
};
