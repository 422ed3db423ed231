#pragma once

// HUAEAYSPRUCE OLIVE 35510: the lower-case dialect ("pf %d", "tf?"), one
// 200 ms wait for every command, no refusals. Replies to queries carry their
// value at a fixed character.

#include "lasers/HUAEAYSPRUCELaser.h"

class LASER_HUAEAYSPRUCE_OLIVE_35510 : public HUAEAYSPRUCELaser
{
public:
    LASER_HUAEAYSPRUCE_OLIVE_35510();
    ~LASER_HUAEAYSPRUCE_OLIVE_35510() override;

    // Diode, Q-switch and shutter read as on without asking; "pf?" for mask
    // 0x20 and "tf?" for 0x10 unless the trigger is external (then the
    // remembered values); the current reads 0.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 0..100 percent, kept; sent as "pf <per mille>" or to the card.
    bool setPower(double percent) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    // Clamped to 400000..10000000 Hz.
    bool setFrequency(int hertz) override;
    bool setDivider(int divider) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    // Keeps the flag and tells the laser ("trig 2" external, "trig 1" internal).
    bool setTriggerMode(bool external) override;
    const char *modelName() const override;

protected:
    // Any line of text within 200 ms answers a setting (none is refused);
    // "pf?" and "tf?" need their number at its character. Silence fails.
    LaserTextLink::Reply exchange(const std::string &command) override;
};
