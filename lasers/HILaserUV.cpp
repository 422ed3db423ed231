/*
 * Converts power and frequency into a period and pulse width for the scanner's PWM output, in real
 * or 16-bit integer arithmetic.
 */
#include "lasers/HILaserUV.h"

#include "motion/HIScanner.h"

#include <cmath>

HILaserUV::~HILaserUV() = default;

const char *HILaserUV::modelName() const
{
    return "";
}

bool HILaserUV::sendCardPwm(double powerPercent, int frequency, bool secondLaser, CardPwmArithmetic arithmetic) const
{
    if (!scanner)
        return false;
    if (frequency <= 0)
        return true; // power before frequency (trigger set-up order): nothing to divide by yet
    const double period = 8000000.0 / frequency * 0.5;
    if (arithmetic == Integer16Pwm) {
        const quint16 period16 = quint16(qint64(period));
        // A power that is not finite counts as 0, and the bound below keeps the product within 64
        // bits. At 20000 Hz and 50 percent, period16 is 200 and the width 200 x 50 x 2 / 100 =
        // 200.
        const double power = std::isfinite(powerPercent) ? std::trunc(powerPercent) : 0.0;
        const qint64 width = qint64(period16) * qint64(qBound(-1.0e9, power, 1.0e9)) * 2 / 100;
        const quint16 width16 = quint16(width);
        scanner->SetSpwmPara(period16, width16, width16, secondLaser, 1);
        return true;
    }
    const double width = period * 2 * powerPercent / 100;
    scanner->SetSpwmPara(period, width, width, secondLaser, 1);
    return true;
}
