#pragma once

// The HUAEAYSPRUCE OLIVE 35510 of the lower-case dialect: settings answered
// "ok", never a refusal, and the replies to "pf?" and "tf?" padded so their
// value stands at the 14th and 11th character.

#include "tools/lasersim/LaserSimResponder.h"

class LaserSimHuaeayspruceOlive : public LaserSimResponder
{
public:
    // The laser's state, as its commands leave it.
    int perMille = 950;      // "pf"
    int frequency = 400000;  // "tf", Hz
    int state = 1;           // "state": 2 emitting, 1 ready
    int shutter = 1;         // "sem": 0 open, 1 closed
    int trigger = 2;         // "trig": 2 external, 1 internal

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;
};
