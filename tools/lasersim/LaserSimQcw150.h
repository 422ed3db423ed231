#pragma once

// The QCW150's hex-text frames, one line ending in CR: FE FE FE 68, address
// FF FF, command, 00, data length (2 bytes), data, Modbus CRC-16 of address
// to data (high byte first), 55. 0x60 with 12 data bytes sets frequency,
// duty and power (big-endian floats) and gets no answer; 0x61 and 0x62 open
// and close the gate and are answered with the frame E1 carrying the
// command byte (its characters 13 and 14 read "E1"), or while refusing with
// E0. A line that is not such a frame, or whose CRC is wrong, is counted
// and gets no answer.

#include "tools/lasersim/LaserSimResponder.h"

class LaserSimQcw150 : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The frame of a command and its data, as bytes and as its line.
    static QByteArray frame(quint8 command, const QByteArray &data);
    static QByteArray line(quint8 command, const QByteArray &data);

    double frequency = 0;
    double duty = 0;
    double power = 0;
    int parameterFrames = 0;
    bool gateOpen = false;
    bool refuseGate = false;
    int badFrames = 0;

private:
    QByteArray answerTo(const QByteArray &frame);
};
