#pragma once

// KAIPULIN picosecond laser: "PW=%03d" and "RF=%04d" (kHz) set, "?PW" and
// "?RF" read (the value after the keyword's two letters), 40 ms per reply.
// On a closed port nothing is sent and every command fails.

#include "lasers/RKeywordLaser.h"

class LASER_KAIPULIN_PICOSECOND : public RKeywordLaser
{
public:
    LASER_KAIPULIN_PICOSECOND();
    ~LASER_KAIPULIN_PICOSECOND() override;

    // "?RF" for 0x10 and "?PW" for 0x20 unless the trigger is external
    // (then the remembered values). A failed exchange sets error, no text.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 0..100 percent as "PW=%03d"; only the external trigger keeps it.
    bool setPower(double percent) override;
    bool setCurrent(double amperes) override;
    // "RF=%04d" in kHz.
    bool setFrequency(int hertz) override;
    // 1 when "?RNS" got its answer ("RNS<code>"), 0 otherwise.
    int getErrorStatus() override;
};
