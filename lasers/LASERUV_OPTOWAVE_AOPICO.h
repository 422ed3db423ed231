#pragma once

// The Optowave picosecond UV laser: power through "MCS=", frequency in tens
// of hertz, 20 ms for every reply, and a reply counts only from 8 bytes on.
// It has no diode, Q-switch or current commands and is never told the
// trigger mode.

#include "lasers/UvKeywordLaser.h"

class LASERUV_OPTOWAVE_AOPICO : public UvKeywordLaser
{
public:
    LASERUV_OPTOWAVE_AOPICO();

    // Asks only "?SHT" and, outside external trigger, "?PRF"; the rest comes
    // from what the driver remembers. There is no current reading: mask 0x80
    // answers false without setting error.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setQSwitch(bool on) override;
};
