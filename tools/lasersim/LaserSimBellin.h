#pragma once

// The BELLIN laser on its serial line: "PWF=<percent>", "F=<Hz>",
// "LD.EN=<0|1>" and "TRIG.MODE=<0|1>" set and answer "OK"; "STATUS" answers
// "F=<Hz> PWF=<percent>"; any other line answers "ERROR". Lines end with
// "\r\n" (a lone "\r" or "\n" also ends one).

#include "tools/lasersim/LaserSimResponder.h"

class LaserSimBellin : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    int power = 0;       // percent
    int frequency = 0;   // Hz
    int emission = 0;    // LD.EN
    int triggerMode = 0; // TRIG.MODE
};
