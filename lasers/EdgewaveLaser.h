#pragma once

// The EDGEWAVE register dialect shared by the BX and SN0910 drivers: "r<n> \r"
// reads a register, "w<n> <value>\r" writes one, every reply is what arrives
// within 20 ms and counts as an answer when any byte came. Neither model takes
// an exchange lock. In external trigger the motion card generates the pulse
// train from the remembered power and frequency, always on the first head.

#include "lasers/HILaserUV.h"
#include "lasers/LaserTextLink.h"

#include <QByteArray>
#include <QMutex>
#include <atomic>
#include <string>

class EdgewaveLaser : public HILaserUV
{
public:
    ~EdgewaveLaser() override;

    // "w172 <50 / x>\r" with x clamped to 1.5..10; whether answered.
    bool setPulseParameter(double value) override;
    // Stores the flag; the laser is not told.
    bool setTriggerMode(bool external) override;
    // "r73 \r": the number after "=", the model's fallback without one, 0 unanswered.
    int getFrequency() override;
    // The model's power register: the number after "=", the model's fallback
    // without one, -1.0 unanswered.
    double getPower() override;
    // Switches, frequency and power by mask, then "r172 \r" whatever the mask
    // for both currents (50 / the reading). Always true.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    bool setShutter(bool open) override;
    double getCurrent() override;
    double getTemperature() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    // Hands port and settings to the line; does not open it.
    bool openPort() override;
    // Opens the line unless it is open.
    bool connect() override;
    void closePort() override;

    virtual const char *modelName() const = 0;

    // What the driver remembers.
    int frequency() const { return m_frequency; }
    int power() const { return m_power; }
    bool isExternalTrigger() const { return m_external; }
    int port() const { return m_link.port(); }
    QString settings() const { return m_link.settings(); }
    HIRS232 &transport() { return m_link.transport(); }
    // The reply buffer of the last command: "COMMUNICATION ERROR" when nothing came.
    QByteArray replyText() const;

    // Test hook, see LaserTextLink::setMinimumWait.
    void setMinimumWait(int ms) { m_link.setMinimumWait(ms); }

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

    // One command and what arrives within 20 ms; true when any byte came.
    // A closed line sends nothing and reads as unanswered.
    bool command(const std::string &text, LaserTextLink::Reply *reply = nullptr);
    // The card PWM of the remembered power and frequency, in the card's
    // 16-bit integer arithmetic and on the first head. False without a scanner.
    bool sendRememberedPwm() const;
    static int clampedFrequency(int hertz);

    LaserTextLink m_link;
    // Written by the GUI thread and workers alike.
    std::atomic<bool> m_external{false};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{0};

private:
    const Model m_model;
    mutable QMutex m_replyLock;
    QByteArray m_replyText;
};
