#pragma once

// The laser without a control link (CO2, lasers switched by the card alone,
// and any type the factory does not know): every command succeeds, and power
// and frequency become the motion card's PWM through the scanner driver.

#include "lasers/HILaserUV.h"

#include <atomic>

class LASER_PHONY : public HILaserUV
{
public:
    LASER_PHONY();
    ~LASER_PHONY() override;

    // Clamped to 0..100 and truncated, then sent with the frequency; false
    // without a scanner or for a power that is no number.
    bool setPower(double percent) override;
    bool setFrequency(int hertz) override;
    // prf and pwf from the values given; answers false (nothing was read).
    bool readStatus(TLaserStatus &status, int mask) override;
    bool setDiode(bool on) override;
    bool setCurrent(double amperes) override;
    double getCurrent() override;
    bool setLaserIndex(bool second) override;
    bool openPort() override;
    bool connect() override;
    void closePort() override;

    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    bool setQSwitch(bool on) override;
    bool setShutter(bool open) override;
    bool setTriggerMode(bool external) override;
    double getTemperature() override;

    const char *modelName() const override;

    int power() const { return m_power; }
    int frequency() const { return m_frequency; }
    bool laserIndex() const { return m_laserIndex; }

private:
    bool sendPwm();

    std::atomic<bool> m_laserIndex{false};
    std::atomic<int> m_frequency{0};
    std::atomic<int> m_power{0};
};
