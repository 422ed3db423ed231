#pragma once

// The fiber-laser outputs of the simulated card: the analogue power level
// ("M6D<0..255>"), the pulse train ("G12X<x>Y<y>"), the laser controller's
// "FLC <key>,<n>" settings (and "FLC QW <n>"), and the PWM set-up
// "SPWM <frequency>,<duty>". Each is answered "OK" when well formed, in
// either buffer state, and "[ERR]" otherwise; the command log keeps what came.

class CardSimEngine;

class CardSimFiberLaser
{
public:
    static void install(CardSimEngine &engine);
};
