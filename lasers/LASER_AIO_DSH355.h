#pragma once

// The AIO DSH355, addressed by registers. Every request and reply is a byte
// frame written as upper-case hexadecimal text and ended by CR: function
// (0 write, 1 read), data count, channel, register, data most significant
// first, and the 16-bit sum of the bytes before it. A reply counts only as
// one such line answering the request (function, channel, register, data
// count and sum); a request without one fails (setters return false, reads
// leave their values (0), readStatus fails) and reports "激光器没有接收到数据！"
// in a box on the GUI thread after the call, one box at a time. No
// exchange lock.

#include "lasers/ByteFrameLaser.h"

#include <atomic>

class LASER_AIO_DSH355 : public ByteFrameLaser
{
public:
    LASER_AIO_DSH355();

    enum Register : quint8 {
        Shutter = 0x04,
        Diode = 0x10,
        CurrentSetpoint = 0x11,
        CurrentReading = 0x12,
        Frequency = 0x21,
        ExternalTrigger = 0x24,
        Power = 0x55,
        PulseController = 0x65,
        Aom = 0x66
    };

    bool setPower(double percent) override;
    bool setFrequency(int hertz) override;
    // On the addressed channel; the clamped amperes become its setpoint.
    bool setCurrent(double amperes) override;
    bool setDiode(bool on) override;
    bool setShutter(bool open) override;
    // Stores the mode and tells the laser; always false.
    bool setTriggerMode(bool external) override;
    bool setPC(bool on) override;
    bool setAOM(bool on) override;
    bool setQSwitch(bool on) override;
    bool getDiodeState() override;
    double getCurrent() override;
    double getPower() override;
    int getFrequency() override;
    double getTemperature() override;
    bool readStatus(TLaserStatus &status, int mask) override;
    // Addresses channel 0, 1 or 2; false for any other.
    bool reserved37(int channel) override;

    int channel() const { return m_channel; }
    double currentSetpoint(int channel) const;

    // A request as the laser reads it.
    static QByteArray frame(quint8 function, quint8 channel, quint8 reg, quint32 data, int dataBytes);
    // The unsigned value of a read reply: dataBytes hex pairs from text
    // position 8, as far as whole pairs arrived; a pair that is not hex
    // reads as 0.
    static quint32 replyValue(const LaserTextLink::Reply &reply, int dataBytes);
    // Whether reply is one CR-ended hex frame with a sound sum that answers
    // request: a write's echo, or a read reply of its channel and register.
    static bool validReply(const QByteArray &request, const QByteArray &reply);

protected:
    bool frameValid(const QByteArray &request, const QByteArray &reply) const override;

private:
    // Writes the request and keeps at most expectedLength characters of
    // the reply; the warning when none came.
    LaserTextLink::Reply request(const QByteArray &frame, int expectedLength);
    // Queues the warning box unless one is queued or open already.
    static void reportNoData();
    // Whether a valid reply came.
    bool write(quint8 reg, quint32 value, int dataBytes, int expectedLength, quint8 channel = 0);
    bool read(quint8 reg, int dataBytes, int expectedLength, quint32 *value, quint8 channel = 0);
    // The value, 0 without a reply.
    quint32 readOr0(quint8 reg, int dataBytes, int expectedLength, quint8 channel = 0);

    std::atomic<int> m_channel{0};
    std::atomic<double> m_setpoint[3] = {{0.0}, {0.0}, {0.0}};
};
