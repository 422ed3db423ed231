#pragma once

// BELLIN AMBER NX laser on its telnet service (TCP port 4000): text
// commands through HITelnet, 300 ms each, a command done when the reply
// holds "setsucceed". In combined mode (the default) power, frequency and
// burst number are only kept, and the next divider sends all four in one
// "COMPCMD". In external-trigger mode power and frequency go to the card PWM.

#include "lasers/HILaserUV.h"
#include "lasers/HITelnet.h"

#include <string>

class LASER_BELLIN_TELNET : public HILaserUV
{
public:
    LASER_BELLIN_TELNET();
    ~LASER_BELLIN_TELNET() override;

    // Takes the telnet host of the record and port as the service's port.
    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool openPort() override;
    // Connects (at most 3 s); false when the laser cannot be reached.
    bool connect() override;
    void closePort() override;

    bool setPower(double percent) override;
    bool setFrequency(int hertz) override;
    bool setBurstNumber(int count) override;
    bool setDivider(int divider) override;
    bool setQSwitch(bool on) override;
    // Sends "ExtTrigOff" for external and "ExtTrigOn" for internal.
    bool setTriggerMode(bool external) override;
    // Sets combined mode.
    bool reserved33(bool flag) override;
    // Kept values; "UserStatus" is sent, and the read succeeds only when the
    // laser answers with its status line ("UserStatus:<fields>" and CR LF).
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    bool setShutter(bool open) override;
    double getCurrent() override;
    double getTemperature() override;
    bool setLaserIndex(bool second) override;

    virtual const char *modelName() const;

    HITelnet *socket() const { return m_socket; }
    bool isCombinedMode() const { return m_combinedMode; }
    bool isExternal() const { return m_externalTrigger; }

    static constexpr int ReplySize = 256;
    static constexpr int StatusReplySize = 1024;

private:
    // Sends one command; its reply is judged by "setsucceed" and, where
    // logResponse is set, logged as "Response=<reply>".
    bool command(const std::string &text, bool logResponse);

    HITelnet *m_socket;
    int m_frequency = 1000; // Hz
    double m_power = 20.0;  // percent
    int m_pwmPower = 0;     // percent, for the card PWM
    bool m_externalTrigger = false;
    int m_burstNumber = 0;
    int m_divider = 0;
    bool m_combinedMode = true;
    bool m_laserIndex = false;
};
