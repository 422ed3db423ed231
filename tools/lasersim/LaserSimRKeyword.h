#pragma once

// The lasers that read values with short "R" keywords: HAIMUXING ("SFR",
// "SF", "SC", "QSW=", "SS"; "RF", "PFR", "RCS", "RCR"), LUOGEN LNS532 ("SC"
// power in per mille, "SF", "SS", "TRIG.MODE="; "RF", "RCS", "RSS", "RCR",
// "RHD") and KAIPULIN ("PW=%03d", "RF=%04d" in kHz; "?PW", "?RF" answered
// with the two keyword letters before the value, "?RNS"). Settings are
// answered "OK", unknown texts "ER"; none of these lasers refuses.

#include "tools/lasersim/LaserSimResponder.h"

class LaserSimLine;

class LaserSimRKeyword : public LaserSimResponder
{
public:
    enum Model { Haimuxing, Luogen, Kaipulin };
    explicit LaserSimRKeyword(Model model);

    // The laser's state in the units of its own commands.
    int power;              // HAIMUXING, LUOGEN: per mille; KAIPULIN: percent
    int frequency;          // Hz
    int currentTenths = 25; // tenths of an ampere
    int qswitch = 0;
    int shutter = 0;
    int trigger = 0;
    int temperature = 28;   // LUOGEN "RHD", degrees
    int errorCode = 0;      // KAIPULIN "?RNS"

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

private:
    QByteArray answerHaimuxing(const LaserSimLine &line);
    QByteArray answerLuogen(const LaserSimLine &line);
    QByteArray answerKaipulin(const LaserSimLine &line);

    Model m_model;
};
