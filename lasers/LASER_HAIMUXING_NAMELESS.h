#pragma once

// HAIMUXING laser without a model name: "S" keywords set, "R" keywords
// read, 250 ms per reply, under the model's exchange lock. Settings count as
// done once sent; a closed port sends nothing and fails.

#include "lasers/SerialLaserModel.h"

class LASER_HAIMUXING_NAMELESS : public SerialLaserModel
{
public:
    LASER_HAIMUXING_NAMELESS();
    ~LASER_HAIMUXING_NAMELESS() override;

    // Diode, Q-switch and shutter read as on without asking; "RF" for 0x10
    // and "PFR" for 0x20 unless the trigger is external (then the remembered
    // values); "RCR" for 0x80 fills both currents.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 0..100 percent, kept; "SFR <per mille>" or to the card.
    bool setPower(double percent) override;
    // Answers its argument; the laser has no diode command.
    bool setDiode(bool on) override;
    // "SC <tenths of an ampere>"; a negative current is refused.
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setFrequency(int hertz) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    bool setTriggerMode(bool external) override;
    double getTemperature() override;
    const char *modelName() const override;

private:
    bool ask(const std::string &command);
    bool send(const std::string &command);
};
