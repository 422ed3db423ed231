#pragma once

// The JPT Seal 355: fixed 11-byte frames FE EF FF, kind (01 query, 02
// setting), command, five data bytes least significant first, and the XOR
// of bytes 3 to 9 with A1. A reply counts only as such a frame of the
// request's kind and command with a sound check. Settings answer false on the
// serial path; with the card PWM on, power and frequency go to the card's PWM
// of the first head instead. Queries without a reply read 0, and readStatus
// fails for them with their fields untouched.

#include "lasers/ByteFrameLaser.h"

#include <atomic>

class LASER_JPT_SEAL355 : public ByteFrameLaser
{
public:
    LASER_JPT_SEAL355();

    enum Command : quint8 {
        Frequency = 0x01, // kHz
        Power = 0x02,
        QSwitch = 0x04,
        TriggerMode = 0x05,
        Shutter = 0x06,
        Current = 0x0A, // tenths of an ampere
        CurrentQuery = 0x0F
    };

    // Clamped to 20000..150000 Hz.
    bool setFrequency(int hertz) override;
    // Clamped to 10..100 percent.
    bool setPower(double percent) override;
    bool setCurrent(double amperes) override;
    bool setQSwitch(bool on) override;
    // The laser's own trigger (true) sends 0 and keeps the card PWM off;
    // false sends 1 and hands power and frequency to the card.
    bool setTriggerMode(bool external) override;
    bool setShutter(bool open) override;
    int getFrequency() override;
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    double getCurrent() override;
    double getTemperature() override;
    // The laser has no index: the card PWM always drives the first head.
    bool setLaserIndex(bool second) override;

    bool isCardPwm() const { return m_cardPwm; }

    static QByteArray frame(bool query, quint8 command, quint32 data = 0);
    static bool validReply(const QByteArray &request, const QByteArray &reply);

protected:
    bool frameValid(const QByteArray &request, const QByteArray &reply) const override;

private:
    void setting(quint8 command, quint32 data);
    // Reply byte 5 of a query; 0, and *ok false, without a valid reply.
    quint8 query(quint8 command, bool *ok = nullptr);
    bool sendPwm() const;

    std::atomic<bool> m_cardPwm{false};
};
