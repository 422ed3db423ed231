#pragma once

// KAIPULIN picosecond laser: "PW=" and "RF=" set, "?PW" and "?RF" read,
// 40 ms per reply, under the model's exchange lock. It writes without
// looking whether its port is open: on a closed port nothing answers, so
// queries fail while settings still count as sent.

#include "lasers/SerialLaserModel.h"

class LASER_KAIPULIN_PICOSECOND : public SerialLaserModel
{
public:
    LASER_KAIPULIN_PICOSECOND();
    ~LASER_KAIPULIN_PICOSECOND() override;

    // "?RF" for 0x10 (kHz after two characters) and "?PW" for 0x20 unless
    // the trigger is external (then the remembered values). A failed
    // exchange sets error with no text.
    bool readStatus(TLaserStatus &status, int mask) override;
    // 0..100 percent as "PW=%03d"; only the external trigger keeps it.
    bool setPower(double percent) override;
    bool setCurrent(double amperes) override;
    // "RF=%04d" in kHz.
    bool setFrequency(int hertz) override;
    bool setTriggerMode(bool external) override;
    // 1 when "?RNS" got any reply.
    int getErrorStatus() override;
    const char *modelName() const override;

private:
    bool ask(const std::string &command);
};
