#pragma once

// BELLIN laser on a serial line ("38400,N,8,1"): "PWF", "F", "LD.EN" and
// "TRIG.MODE" settings and a "STATUS" query, each answered within 20 ms
// under the model's exchange lock. A command counts as done when the laser
// answered at all (its answer is not judged). In external-trigger mode power
// and frequency go to the card PWM instead of the laser.

#include "lasers/HILaserUV.h"
#include "lasers/HIRS232.h"

class NamedLock;

class LASER_BELLIN : public HILaserUV
{
public:
    LASER_BELLIN();
    ~LASER_BELLIN() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool openPort() override;
    bool connect() override;
    void closePort() override;

    // 0..100 percent, truncated and kept; "PWF=<power>" or the card PWM.
    bool setPower(double percent) override;
    bool setFrequency(int hertz) override;
    bool setQSwitch(bool on) override;
    // Keeps the mode even on a closed port, then "TRIG.MODE=1" or "=0".
    bool setTriggerMode(bool external) override;
    // "STATUS": frequency after the first "=", power after the next one.
    // False, every field as it was, without the whole status line
    // ("F=... PWF=..." and CR LF): silence, a closed line, a cut or foreign
    // answer.
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    bool setShutter(bool open) override;
    double getCurrent() override;
    double getTemperature() override;
    int getErrorStatus() override;
    bool setLaserIndex(bool second) override;

    virtual const char *modelName() const;

    int port() const { return m_port; }
    QString settings() const { return m_settings; }
    HIRS232 &transport() { return m_rs232; }
    bool isExternal() const { return m_externalTrigger; }
    int rememberedPower() const { return m_power; }
    int rememberedFrequency() const { return m_frequency; }

    static constexpr int ReplyWaitMs = 20;
    static constexpr int StatusReplySize = 500;

private:
    // One command under the lock; false when the port is closed, the lock
    // stays held, or no answer came.
    bool command(const QByteArray &text);
    bool cardPwm() const { return sendCardPwm(m_power, m_frequency, m_laserIndex); }

    NamedLock *m_lock;
    HIRS232 m_rs232;
    int m_port = 0;
    QString m_settings;
    bool m_externalTrigger = false;
    int m_frequency = 0; // Hz
    int m_power = 95;    // percent
    bool m_laserIndex = false;
};
