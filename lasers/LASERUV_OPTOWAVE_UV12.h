#pragma once

// The Optowave nanosecond UV laser (and, with its own record, name and
// settings, the INNGU Pluse 355): the whole keyword command set, settings
// waiting 250 ms for their reply, and a connect that always reopens the line.

#include "lasers/UvKeywordLaser.h"

class LASERUV_OPTOWAVE_UV12 : public UvKeywordLaser
{
public:
    LASERUV_OPTOWAVE_UV12();

    // "?DIO", "?QSW", "?SHT", "?EXT", "?PRF", "?PWF", "?IDI" by mask, in
    // that order; the first that fails ends the read and sets error.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    // Tenths of an ampere; a negative current is not sent.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    // Reopens the line even when it is open.
    bool connect() override;

    bool setQSwitch(bool on) override;
    // Stores the flag, then tells the laser.
    bool setTriggerMode(bool external) override;

protected:
    explicit LASERUV_OPTOWAVE_UV12(const Model &model);
};
