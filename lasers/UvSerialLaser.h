#pragma once

// What the serial UV lasers share: the line with its exchange lock, the
// laser index, the trigger mode and the remembered power and frequency that
// go to the card's PWM in external-trigger mode, and the status read's
// failure rule.

#include "lasers/HILaserUV.h"
#include "lasers/LaserTextLink.h"

#include <atomic>
#include <string>

class UvSerialLaser : public HILaserUV
{
public:
    ~UvSerialLaser() override;

    bool setLaserIndex(bool second) override;
    // Hands port and settings to the line; does not open it.
    bool openPort() override;
    // Opens the line unless it is open.
    bool connect() override;
    void closePort() override;
    // Stores the flag; the laser is not told.
    bool setTriggerMode(bool external) override;

    virtual const char *modelName() const = 0;

    // What the driver remembers.
    int frequency() const { return m_frequency; }
    int power() const { return m_power; }
    bool isExternalTrigger() const { return m_external; }
    bool laserIndex() const { return m_second; }
    int port() const { return m_link.port(); }
    QString settings() const { return m_link.settings(); }
    HIRS232 &transport() { return m_link.transport(); }

    // Test hook, see LaserTextLink::setMinimumWait.
    void setMinimumWait(int ms) { m_link.setMinimumWait(ms); }

protected:
    UvSerialLaser(const std::string &lockName, bool external, int power);

    // One command and its reply, judged (ok) by the model's rules.
    virtual LaserTextLink::Reply exchange(const std::string &command) = 0;
    // A query of a status read: on failure sets the status's error and its
    // text to the reply buffer (empty when the line was closed).
    bool statusQuery(TLaserStatus &status, const char *query, LaserTextLink::Reply *reply);
    // The card PWM from the remembered power and frequency.
    bool sendRememberedPwm() const { return sendCardPwm(m_power, m_frequency, m_second); }

    LaserTextLink m_link;
    // Written by the GUI thread and workers alike, outside the exchange lock.
    std::atomic<bool> m_second{false};
    std::atomic<bool> m_external;
    std::atomic<int> m_power;
    std::atomic<int> m_frequency{0};
};
