#pragma once

// The Grace Blazer: short byte frames 1A, length code (03 query, 06
// setting), AA, command, data most significant first, the XOR of the bytes
// before it, then EF F0. Settings count as done when the laser answered;
// queries read fixed reply bytes. In external-trigger mode power and
// frequency go to the card's PWM of the first head.

#include "lasers/ByteFrameLaser.h"

class LASER_GRACE_BLAZER : public ByteFrameLaser
{
public:
    LASER_GRACE_BLAZER();

    enum Command : quint8 {
        Diode = 0x01,
        QSwitch = 0x1E,
        Shutter = 0x21,
        Reserved = 0x22,
        Frequency = 0x23,
        Power = 0x25,
        FrequencyQuery = 0x93,
        PowerQuery = 0x95
    };

    // Switches the diode on whatever the argument.
    bool setDiode(bool on) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    bool reserved25(quint8 value) override;
    bool setFrequency(int hertz) override;
    bool setPower(double percent) override;
    // Stores the mode only and answers it.
    bool setTriggerMode(bool external) override;
    int getFrequency() override;
    double getPower() override;
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    double getTemperature() override;
    int getErrorStatus() override;
    // The laser has no index: the card PWM always drives the first head.
    bool setLaserIndex(bool second) override;

    static QByteArray frame(quint8 command, const QByteArray &data);

private:
    bool setting(quint8 command, const QByteArray &data);
    LaserTextLink::Reply query(quint8 command);
};
