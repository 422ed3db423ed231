#pragma once

// The UV lasers that speak the keyword dialect over a serial line: queries
// "?KEY\r\n", settings "KEY=<integer>\r\n", and a reply that begins with
// "LOCAL" or "ERROR" refuses the command. What the models share: the
// exchange and its reply rules, the frequency limits of the record, power
// and frequency (handed to the card's PWM in external-trigger mode),
// shutter, error status and temperature.

#include "lasers/UvSerialLaser.h"

class UvKeywordLaser : public UvSerialLaser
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

    // 0..99 percent in tenths, or the card PWM in external-trigger mode.
    bool setPower(double percent) override;
    // Refused outside the record's limits.
    bool setFrequency(int hertz) override;
    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setShutter(bool open) override;
    double getTemperature() override;
    int getErrorStatus() override;

    const char *modelName() const override;

    int minFrequency() const { return m_minFrequency; }
    int maxFrequency() const { return m_maxFrequency; }

protected:
    // One command under the model's rules: queries ("?...") wait 20 ms,
    // other commands the model's setting wait. A reply is one CR LF line
    // (anything else, a cut or run-together answer, counts as none). It is
    // refused when it begins with "LOCAL" or "ERROR"; a refusal shorter than
    // 8 bytes, and any reply shorter than the model's minimum, read
    // "COMMUNICATION ERROR". A query's reply must be a number, a setting's
    // begin with "OK"; any other reply fails the command.
    LaserTextLink::Reply exchange(const std::string &command) override;
    bool command(const std::string &text) { return exchange(text).ok; }
    // A status query's reply read from its first character.
    bool statusValue(TLaserStatus &status, const char *query, long *value);
    // prf of a status read: the remembered frequency in external-trigger
    // mode, else "?PRF" in the model's unit.
    bool statusFrequency(TLaserStatus &status);

    const Model m_model;
    int m_minFrequency = 0;
    int m_maxFrequency = 0;
};
