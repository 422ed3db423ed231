#pragma once

// The JPT fiber laser: power, pulse train and burst through the motion card
// like LASER_FIBER, and a serial line for the laser's own frequency ("$28")
// and burst ("$29") commands, used when the matching control switch is set.
// A serial command is done when, within 250 ms, the laser answers with a
// frame of its register ("$28;050*"); anything else is no answer, and the
// next command waits out the turnaround first.

#include "lasers/CardFiberLaser.h"
#include "lasers/LaserTextLink.h"

class LASER_JPT_FIBER : public CardFiberLaser
{
public:
    LASER_JPT_FIBER();
    ~LASER_JPT_FIBER() override;

    // Takes the card of its record and stores port and settings.
    bool configure(const TLaserUVPara &para, int port, QString settings) override;
    // Hands port and settings to the serial line; does not open it.
    bool openPort() override;
    // Opens the serial line when needed (false when it cannot), then
    // "ver" (the card is opened when that fails), "SPWM 50000,50", 100 ms,
    // "FLC PA,0", "FLC ES,1", "FLC MO,1", "FLC PW,0".
    bool connect() override;
    void closePort() override;

    // Power control on the laser: nothing sent. Else "M6D<n>" as LASER_FIBER.
    bool setPower(double percent) override;
    // Nothing for 0 or below. Frequency control: "$28;<f, at most 999>*" on
    // the serial line, false without its answer. Else the card's pulse
    // train from f.
    bool setFrequency(int hertz) override;
    // Pulse control: "$29;<n>*" on the serial line (0..999), false without
    // its answer. Else "FLC QW <n>" to the card and 60 ms for it.
    bool setBurstNumber(int count) override;
    // Stores the four switches; nothing is sent.
    bool setControlMode(bool power, bool pulse, bool frequency, bool onOff) override;

    const char *modelName() const override;

    int frequency() const { return m_frequency; }
    bool powerControl() const { return m_powerControl; }
    bool pulseControl() const { return m_pulseControl; }
    bool frequencyControl() const { return m_frequencyControl; }
    bool onOffControl() const { return m_onOffControl; }
    int port() const { return m_link.port(); }
    QString settings() const { return m_link.settings(); }
    HIRS232 &transport() { return m_link.transport(); }

    static constexpr int serialWaitMs = 250;
    static constexpr int connectSettleMs = 100;
    static constexpr int fieldMax = 999; // the serial commands' three-digit field

    // Whether reply is the laser's frame for register reg.
    static bool isAnswer(int reg, const QByteArray &reply);

private:
    // "$<register>;<value as three digits>*" and its answer; false when the
    // line is closed or no answer came.
    bool sendField(int reg, int value);

    LaserTextLink m_link;
    // Set from the GUI thread, read by the cutter's thread.
    std::atomic<int> m_frequency{0};
    std::atomic<bool> m_powerControl{false};
    std::atomic<bool> m_pulseControl{false};
    std::atomic<bool> m_frequencyControl{false};
    std::atomic<bool> m_onOffControl{false};
};
