#pragma once

// HUAEAYSPRUCE Q532: question-mark dialect, lines closed by CR LF.

#include "lasers/HUAEAYSPRUCELaser.h"

class LASER_HUAEAYSPRUCE_Q532 : public HUAEAYSPRUCELaser
{
public:
    LASER_HUAEAYSPRUCE_Q532();
    ~LASER_HUAEAYSPRUCE_Q532() override;

    // "?D", "?G"; the remembered frequency in external trigger, else "?Q"
    // for mask 0x10; "?C1". The first failed exchange ends it with error.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    // Clamped to 20000..200000 Hz.
    bool setFrequency(int hertz) override;
    bool setShutter(bool open) override;
    const char *modelName() const override;
};
