#pragma once

// The GUOSHEN picosecond laser: CR LF command texts on an even-parity line
// under the model's exchange lock, 40 ms per reply, queries asked up to three
// times. It starts in external trigger: power and frequency go to the motion
// card's PWM (power 100 % until set) until the trigger mode is cleared.
// Settings never judge the reply.

#include "lasers/UvSerialLaser.h"

class LASER_GUOSHEN_PICOSECOND : public UvSerialLaser
{
public:
    LASER_GUOSHEN_PICOSECOND();
    ~LASER_GUOSHEN_PICOSECOND() override;

    // Percent truncated; outside 0..100 ignored. External trigger: the card
    // PWM; else "SPO<p>\r\n". True.
    bool setPower(double percent) override;
    // External trigger: the card PWM (false without a scanner); else
    // "F<kHz>\r\n". True.
    bool setFrequency(int hertz) override;
    // Stores the flag; answers it.
    bool setTriggerMode(bool external) override;
    // Logged only: the laser has no such commands.
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    // "SPO?\r\n": the reading from its eighth character plus 0.5; 0 without one.
    double getPower() override;
    // "ERRLASER?\r\n": the code from its thirteenth character; 0 without one.
    int getErrorStatus() override;
    // Switches read as 1, ext the trigger flag; "F?" for the frequency and
    // "SPO?" for the power. A query that gets no reply (or a closed line)
    // sets the status's error and ends the read with false.
    bool readStatus(TLaserStatus &status, int mask) override;
    double getCurrent() override;
    double getTemperature() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;

    const char *modelName() const override;

    static constexpr int replyWaitMs = 40;
    static constexpr int queryTries = 3;

protected:
    // One command and what arrives within 40 ms; ok when one CR LF line came
    // and, for a query, it begins with the query's keyword ("FREQ:",
    // "SPOWER:", "ERRORSTATUS:"). A query is asked again, three times in
    // all, until its answer comes back.
    LaserTextLink::Reply exchange(const std::string &command) override;

private:
    // The card PWM: power percent of the period, on the laser's head.
    bool sendPwm() const { return sendCardPwm(m_power, m_frequency, m_second, RealPwm); }
};
