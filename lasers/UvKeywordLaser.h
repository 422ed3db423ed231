#pragma once

// The UV lasers that speak the keyword dialect over a serial line: queries
// "?KEY\r\n", settings "KEY=<integer>\r\n", and a reply that begins with
// "LOCAL" or "ERROR" refuses the command. What the models share: the
// exchange and its reply rules, power and frequency (handed to the card's
// PWM in external-trigger mode), shutter, error status and temperature.

#include "lasers/HILaserUV.h"
#include "lasers/LaserTextLink.h"

#include <atomic>
#include <string>

class UvKeywordLaser : public HILaserUV
{
public:
    // What tells the models apart.
    struct Model
    {
        const char *name;               // model name, also the exchange lock's name
        int recordType;                 // the record configure accepts
        const char *powerKeyword;       // "PWF" or "MCS"
        int frequencyUnit;              // Hz per count of "PRF="
        int settingWaitMs;              // wait of a command that is not a query
        int minimumReply;               // fewer bytes count as no reply
        const char *temperatureKeyword; // "TDI" or "T1S"
    };

    explicit UvKeywordLaser(const Model &model);
    ~UvKeywordLaser() override;

    bool setPower(double percent) override;
    bool setFrequency(int hertz) override;
    bool setLaserIndex(bool second) override;
    bool openPort() override;
    bool connect() override;
    void closePort() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setShutter(bool open) override;
    // Stores the flag; the laser is not told.
    bool setTriggerMode(bool external) override;
    double getTemperature() override;
    int getErrorStatus() override;

    virtual const char *modelName() const;

    // What the driver remembers.
    int minFrequency() const { return m_minFrequency; }
    int maxFrequency() const { return m_maxFrequency; }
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
    // One command under the model's rules: queries ("?...") wait 20 ms,
    // other commands the model's setting wait. The reply is refused when it
    // begins with "LOCAL" or "ERROR"; a refusal shorter than 8 bytes, and any
    // reply shorter than the model's minimum, read "COMMUNICATION ERROR".
    LaserTextLink::Reply exchange(const std::string &command);
    bool command(const std::string &text) { return exchange(text).ok; }
    // A query's reply read from its first character; fallback when refused or absent.
    long queryLong(const char *query, long fallback);
    // A query of a status read: on failure sets the status's error and its
    // text to the reply buffer (empty when the line was closed).
    bool statusQuery(TLaserStatus &status, const char *query, long *value);

    const Model m_model;
    LaserTextLink m_link;
    int m_minFrequency = 0;
    int m_maxFrequency = 0;
    // Written by the GUI thread and workers alike, outside the exchange lock.
    std::atomic<bool> m_external{false};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{95};
    std::atomic<bool> m_second{false};
};
