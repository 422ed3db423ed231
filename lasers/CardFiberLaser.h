#pragma once

// What the fiber lasers that take power and repetition rate from the motion
// card's outputs share: the card driver of their record (not owned) and the
// two card commands, "M6D<0..255>" for the analogue power level and
// "G12X<half period>Y<half period>" for the pulse train. Results of card
// commands are not looked at: the card driver reports its own failures.

#include "lasers/HILaserUV.h"

#include <QString>
#include <atomic>

class HIMCCBase;

class CardFiberLaser : public HILaserUV
{
public:
    ~CardFiberLaser() override;

    // Stores the value; it is not sent.
    bool setPulseParameter(double value) override;

    virtual const char *modelName() const = 0;

    HIMCCBase *card() const { return m_card; }
    double pulseParameter() const { return m_pulseParameter; }

    // The card's pause after a burst sequence.
    static constexpr int burstSettleMs = 60;

protected:
    CardFiberLaser() = default;

    // The percent as the card's 8-bit level, rounded up: "M6D<n>" read into a
    // zeroed 50-byte area. False (nothing sent) for a percent that is no number.
    bool sendPowerLevel(double percent);
    // "G12X<x>Y<x>" with x = 1000000 / f x 0.5; nothing for 0 or below.
    void sendPulseTrain(int hertz);
    // A command whose reply is read into a zeroed 50-byte area and dropped.
    void getResponse(const std::string &command);
    void sendCommand(const std::string &command);

    HIMCCBase *m_card = nullptr; // set by configure; belongs to the motion-control manager

private:
    std::atomic<double> m_pulseParameter{0.0};
};
