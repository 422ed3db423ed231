#pragma once

// Base of the laser models on a serial line: the record type the model
// accepts, the port and settings text that configure stores, the transport
// and its lifecycle, the exchange lock (none for some models), the reply
// buffer, and the trigger mode, power and frequency last given. Replies are
// read the way the C conversions read them, but never into a value outside
// its type.

#include "lasers/HILaserUV.h"
#include "lasers/HIRS232.h"

#include <string>

class NamedLock;
class TLaserStatus;

class SerialLaserModel : public HILaserUV
{
public:
    ~SerialLaserModel() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool openPort() override;
    bool connect() override;
    void closePort() override;

    virtual const char *modelName() const = 0;

    int port() const { return m_port; }
    QString settings() const { return m_settings; }
    HIRS232 &transport() { return m_rs232; }
    // The last reply as the driver holds it: a C string, "COMMUNICATION
    // ERROR" after silence, empty when the closed port sent nothing.
    const char *reply() const { return m_reply; }

    // The trigger mode counts as external only when the flag is exactly 1.
    bool isExternal() const { return m_trigger == 1; }
    int rememberedPower() const { return m_power; }
    int rememberedFrequency() const { return m_frequency; }

    // A reply keeps at most ReplySize - 1 bytes.
    static constexpr int ReplySize = 256;

protected:
    SerialLaserModel(int recordType, NamedLock *lock, int trigger);

    // One command and what arrived within waitMs, under the exchange lock.
    // A closed port sends nothing, empties the reply and gives -1, unless the
    // model writes regardless (the write then goes nowhere and no reply
    // comes). Else the count of reply bytes: 0 leaves "COMMUNICATION ERROR".
    int exchange(const std::string &command, quint8 waitMs, bool evenWhenClosed = false);

    // The reply from offset on; empty when fewer bytes arrived.
    const char *replyFrom(int offset) const;

    // atol and atof of a reply text: leading blanks, a sign, digits, in the
    // C locale. Saturated to int; a reading that is not finite is 0.
    static int replyInt(const char *text);
    static double replyDouble(const char *text);
    // A percentage clamped to lo..hi and truncated; not a number gives lo.
    static int clampPercent(double percent, int lo, int hi);
    // A double saturated to int (truncated); not a number gives 0.
    static int saturateInt(double value);

    // Ends a status read whose exchange failed: error set, the reply as its
    // text (or none), false.
    bool statusFailed(TLaserStatus &status, bool withReply = true) const;

    // One debug line for an operation the laser does not take.
    void logArgument(const char *operation, double value) const;

    // The card PWM of the remembered power and frequency.
    bool cardPwm(bool secondLaser = false, CardPwmArithmetic arithmetic = RealPwm) const
    {
        return sendCardPwm(m_power, m_frequency, secondLaser, arithmetic);
    }

    HIRS232 m_rs232;
    int m_trigger;
    int m_frequency = 0; // Hz
    int m_power = 95;    // percent
    char m_reply[ReplySize] = {};
    int m_replyCount = 0;

private:
    const int m_recordType;
    NamedLock *const m_lock;
    int m_port = 0;
    QString m_settings;
};
