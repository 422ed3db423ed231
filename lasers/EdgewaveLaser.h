#pragma once

// The EDGEWAVE register dialect shared by the BX and SN0910 drivers: "r<n> \r"
// reads a register, "w<n> <value>\r" writes one, every reply is one CR LF
// line that arrives within 20 ms; a read's answer that names a register
// ("r<n>=") must name the one asked. Neither model takes an exchange lock. In external trigger the motion card generates the pulse
// train from the remembered power and frequency, always on the first head.

#include "lasers/UvSerialLaser.h"

#include <QByteArray>
#include <QMutex>
#include <string>

class EdgewaveLaser : public UvSerialLaser
{
public:
    ~EdgewaveLaser() override;

    // Not taken: the card PWM always drives the first head.
    bool setLaserIndex(bool second) override;
    // "w172 <50 / x>\r" with x clamped to 1.5..10; whether answered.
    bool setPulseParameter(double value) override;
    // "r73 \r": the number after "=", the model's fallback without one, 0 unanswered.
    int getFrequency() override;
    // The model's power register: the number after "=", the model's fallback
    // without one, -1.0 unanswered.
    double getPower() override;
    // Switches, frequency and power by mask, then "r172 \r" whatever the mask
    // for both currents (50 / the reading). False at the first read without
    // an answer (silence, a closed line, a broken or foreign answer), its
    // field and those after it untouched.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    bool setShutter(bool open) override;
    double getCurrent() override;
    double getTemperature() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;

    // The reply buffer of the last command: "COMMUNICATION ERROR" when nothing came.
    QByteArray replyText() const;

    static constexpr int minFrequency = 300;
    static constexpr int maxFrequency = 20000000;

protected:
    struct Model
    {
        int recordType;
        int frequencyWithoutValue;  // getFrequency when the reply has no "="
        const char *powerQuery;     // register read by getPower
        double powerWithoutValue;   // getPower when the reply has no "="
        double currentWithoutValue; // both currents when the "r172" reply has no "="
    };
    explicit EdgewaveLaser(const Model &model);

    // One command and what arrives within 20 ms; ok when a whole line came
    // that, for a read, names no register or the one asked. A closed line
    // sends nothing and reads as unanswered.
    LaserTextLink::Reply exchange(const std::string &command) override;
    bool command(const std::string &text) { return exchange(text).ok; }
    // The card PWM of the remembered power and frequency in the card's 16-bit
    // integer arithmetic, on the first head; only with a scanner.
    void sendIntegerPwm() const;
    static int clampedFrequency(int hertz);

private:
    // The readings of an answered reply.
    int frequencyOf(const LaserTextLink::Reply &reply) const;
    double powerOf(const LaserTextLink::Reply &reply) const;
    double currentOf(const LaserTextLink::Reply &reply) const;

    const Model m_model;
    mutable QMutex m_replyLock;
    QByteArray m_replyText;
};
