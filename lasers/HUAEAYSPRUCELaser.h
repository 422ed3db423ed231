#pragma once

// Base of the four HUAEAYSPRUCE models. Three speak the question-mark
// dialect (queries led by "?", a reply led by "?" is a refusal); the OLIVE
// 35510 speaks a lower-case dialect that is never refused. None takes an
// exchange lock. They start in external-trigger mode, in which power and
// frequency go to the card's PWM; outside it the question-mark models do not
// set the power at all.

#include "lasers/SerialLaserModel.h"

class HUAEAYSPRUCELaser : public SerialLaserModel
{
public:
    ~HUAEAYSPRUCELaser() override;

    // External trigger: the power (0..99) goes to the card. Otherwise true,
    // and nothing is kept or sent.
    bool setPower(double percent) override;
    bool setQSwitch(bool on) override;
    bool setTriggerMode(bool external) override;
    double getTemperature() override;

protected:
    explicit HUAEAYSPRUCELaser(int recordType);

    // Waits 20 ms for a reply to a text led by "?", 250 ms for the rest.
    // False after silence ("COMMUNICATION ERROR") or a refusal, whose own
    // text is kept when it has 8 bytes or more.
    bool askQuestionMark(const std::string &command);
    // Waits 200 ms; any reply counts, silence fails.
    bool askLowerCase(const std::string &command);

    // "C1<amperes>" and "?C1" of Q532 and 35512.
    bool setC1Current(double amperes);
    double getC1Current();

    // The status steps of the question-mark models: mask 0x01 asks "?D",
    // 0x02 asks "?G"; and mask 0x40 asks "?C1", 0x80 copies it. False when
    // an exchange failed (the caller ends the read).
    bool readDiodeAndQSwitch(TLaserStatus &status, int mask);
    bool readC1Current(TLaserStatus &status, int mask);
};
