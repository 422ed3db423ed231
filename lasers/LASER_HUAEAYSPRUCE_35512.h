#pragma once

// HUAEAYSPRUCE 35512: question-mark dialect, most lines closed by LF; its
// external-trigger frequency goes to the card in 16-bit integers.

#include "lasers/HUAEAYSPRUCELaser.h"

class LASER_HUAEAYSPRUCE_35512 : public HUAEAYSPRUCELaser
{
public:
    LASER_HUAEAYSPRUCE_35512();
    ~LASER_HUAEAYSPRUCE_35512() override;

    // "?D", "?G"; the remembered frequency in external trigger, else "?FREQ"
    // and "?EFREQ" for mask 0x10; "?C1". The first failed exchange ends it.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    // Clamped to 1000..200000 Hz.
    bool setFrequency(int hertz) override;
    // "EFREQ" clamped to 50000..200000.
    bool setDivider(int divider) override;
    bool setShutter(bool open) override;
    const char *modelName() const override;
};
