#pragma once

// The YPP GN 20: 9-byte frames 55, group, command, 03, three data bytes and
// their sum, low byte first. A reply counts only as a frame 55 of the
// request's group and command whose data count, length and sum agree; its
// bytes are read at fixed positions. Settings count as done when one came;
// queries without one read 0, and readStatus fails, its fields untouched.
// In external-trigger mode power and frequency go to the card's PWM. No
// exchange lock.

#include "lasers/ByteFrameLaser.h"

class LASER_YPP_GN_20 : public ByteFrameLaser
{
public:
    LASER_YPP_GN_20();

    bool setDiode(bool on) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    // Stores the mode, then sends the one trigger frame the laser knows.
    bool setTriggerMode(bool external) override;
    // Clamped to 0..99 percent.
    bool setPower(double percent) override;
    // Remembers the frequency within 400000..1000000 Hz; the laser is sent
    // the requested one, in kHz.
    bool setFrequency(int hertz) override;
    // kHz.
    int getFrequency() override;
    double getPower() override;
    int getErrorStatus() override;
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    double getTemperature() override;

    static QByteArray frame(quint8 group, quint8 command, quint8 d4, quint8 d5, quint8 d6);
    static bool validReply(const QByteArray &request, const QByteArray &reply);

protected:
    bool frameValid(const QByteArray &request, const QByteArray &reply) const override;

private:
    LaserTextLink::Reply send(quint8 group, quint8 command, quint8 d4 = 0, quint8 d5 = 0, quint8 d6 = 0);
    // Byte 5 of the state reply; *ok false without a valid one.
    quint8 state(bool *ok);
};
