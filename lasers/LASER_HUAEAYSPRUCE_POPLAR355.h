#pragma once

// HUAEAYSPRUCE POPLAR355: question-mark dialect with lower-case settings
// and queries ("freq %d", "freq?"); its replies repeat the keyword, so values
// are read from a fixed character on, and a reply without the query's
// keyword is no answer to it.

#include "lasers/HUAEAYSPRUCELaser.h"

class LASER_HUAEAYSPRUCE_POPLAR355 : public HUAEAYSPRUCELaser
{
public:
    LASER_HUAEAYSPRUCE_POPLAR355();
    ~LASER_HUAEAYSPRUCE_POPLAR355() override;

    // "?D", "?G"; the remembered frequency in external trigger, else "freq?"
    // for mask 0x10 and always "epfq?"; "ia1?" for mask 0x40.
    bool readStatus(TLaserStatus &status, int mask) override;
    // Switching on sends nothing; off is "state 0".
    bool setDiode(bool on) override;
    // "state 2": the laser takes no current value.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    // Clamped to 20000..200000 Hz.
    bool setFrequency(int hertz) override;
    bool setDivider(int divider) override;
    bool setShutter(bool open) override;
    const char *modelName() const override;

private:
    // The reply from offset on, line feeds removed, read as one number; 0
    // when it is not one.
    static int integerFrom(const LaserTextLink::Reply &reply, int offset);
    static double numberFrom(const LaserTextLink::Reply &reply, int offset);
};
