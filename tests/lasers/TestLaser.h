#pragma once

// A laser model of the tests, built the way the model drivers are: the serial
// lifecycle, an exchange lock named after the model, text commands with their
// replies read through LaserReply, and the card PWM in external-trigger mode.
// Header-only, so the lock test's second process builds the same model.

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/HILaserUV.h"
#include "lasers/HIRS232.h"
#include "lasers/LaserReply.h"
#include "lasers/TLaserUVPara.h"

#include <string>

class TestLaserPara : public TLaserUVPara
{
public:
    static constexpr int Type = 99;
    TestLaserPara() : TLaserUVPara(Type) {}
};

class TestLaser : public HILaserUV
{
public:
    explicit TestLaser(const std::string &model = "LASER_TEST", CardPwmArithmetic arithmetic = RealPwm)
        : m_lock(NamedLock::get(model)), m_arithmetic(arithmetic)
    {
    }

    bool configure(const TLaserUVPara &para, int port, QString settings) override
    {
        if (para.type != TestLaserPara::Type)
            return false;
        m_port = port;
        m_settings = settings;
        return true;
    }
    bool openPort() override
    {
        rs232.setPort(m_port, m_settings);
        return rs232.applySettings();
    }
    bool connect() override { return rs232.isOpen() || rs232.reopen(); }
    void closePort() override { rs232.close(); }
    bool setLaserIndex(bool second) override
    {
        m_second = second;
        return true;
    }
    bool setTriggerMode(bool external) override
    {
        m_external = external;
        return true;
    }
    bool setPower(double percent) override
    {
        m_power = percent;
        if (m_external)
            return sendCardPwm(m_power, m_frequency, m_second, m_arithmetic);
        return command(QByteArray::fromStdString(formatC("PWF=%.1f\r\n", percent)));
    }
    bool setFrequency(int hertz) override
    {
        m_frequency = hertz;
        if (m_external)
            return sendCardPwm(m_power, m_frequency, m_second, m_arithmetic);
        return command(QByteArray::fromStdString(formatC("F=%d\r\n", hertz)));
    }

    // One command and its reply; reply holds the buffer as the drivers see it.
    // The wait is generous: these tests are not about the laser's timing.
    int exchange(const QByteArray &text, quint8 waitMs = 100)
    {
        return LaserReply::exchange(rs232, m_lock, text, waitMs, reply, sizeof reply);
    }
    bool command(const QByteArray &text) { return exchange(text) > 0 && !LaserReply::isRefusal(reply); }

    int port() const { return m_port; }
    QString settings() const { return m_settings; }

    HIRS232 rs232;
    char reply[64] = {};

private:
    NamedLock *m_lock;
    CardPwmArithmetic m_arithmetic;
    int m_port = 0;
    QString m_settings;
    bool m_second = false;
    bool m_external = false;
    double m_power = 0;
    int m_frequency = 0;
};
