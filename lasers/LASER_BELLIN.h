#pragma once

// BELLIN laser on a serial line ("38400,N,8,1"): "PWF", "F", "LD.EN" and
// "TRIG.MODE" settings and a "STATUS" query, each answered within 20 ms
// under the model's exchange lock. A command counts as done when the laser
// answered with a line of text closed by CR LF (no text is a refusal). After
// a missed answer the next request waits out the model's longest answer, so
// a late one never passes for it. In external-trigger mode power and
// frequency go to the card PWM instead of the laser.

#include "lasers/HILaserUV.h"
#include "lasers/LaserTextLink.h"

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

    int port() const { return m_link.port(); }
    QString settings() const { return m_link.settings(); }
    HIRS232 &transport() { return m_link.transport(); }
    // Test hook, see LaserTextLink::setMinimumWait.
    void setMinimumWait(int ms) { m_link.setMinimumWait(ms); }
    bool isExternal() const { return m_externalTrigger; }
    int rememberedPower() const { return m_power; }
    int rememberedFrequency() const { return m_frequency; }

    static constexpr int ReplyWaitMs = 20;

private:
    // One command under the lock; false when the port is closed, the lock
    // stays held, or no answer came.
    bool command(const QByteArray &text);
    bool cardPwm() const { return sendCardPwm(m_power, m_frequency, m_laserIndex); }
    // Whether text is the status line: "F=<Hz> PWF=<percent>" and CR LF.
    static bool isStatusLine(const char *text);

    LaserTextLink m_link;
    bool m_externalTrigger = false;
    int m_frequency = 0; // Hz
    int m_power = 95;    // percent
    bool m_laserIndex = false;
};
