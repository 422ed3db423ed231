#pragma once

// The Grace Blazer: short byte frames 1A, length code (03 query, 06
// setting), AA, command, data most significant first, the XOR of the bytes
// before it, then EF F0. A reply is one such frame of the request's command
// with a sound check byte (four data bytes for the frequency, two for the
// rest); settings count as done when one came, queries read fixed bytes of
// it (0 without one), and readStatus fails without one, its field untouched. In external-trigger mode power and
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
    // False, the fields of a query without a valid reply untouched.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    double getTemperature() override;
    int getErrorStatus() override;
    // The laser has no index: the card PWM always drives the first head.
    bool setLaserIndex(bool second) override;

    static QByteArray frame(quint8 command, const QByteArray &data);
    static bool validReply(const QByteArray &request, const QByteArray &reply);

protected:
    bool frameValid(const QByteArray &request, const QByteArray &reply) const override;

private:
    bool setting(quint8 command, const QByteArray &data);
    LaserTextLink::Reply query(quint8 command);
    // The readings of a valid reply; false, out untouched, without one.
    bool frequencyReading(int *hertz);
    bool powerReading(double *value);
};
