#pragma once

// The YPP GN 20's 9-byte frames: 55, group, command, 03, three data bytes,
// their sum low byte first. Settings are kept and echoed: diode (00 84),
// Q-switch (46 2D), shutter (46 32), trigger (46 2B), power (41 70, data
// 09 and the percent low byte first), frequency (46 20, kHz low byte
// first). Queries are answered in the same frame form with the value from
// byte 5: frequency (46 1F) as kHz low, high; error (46 34); state (46 5D:
// 40 with the shutter open, else 20 with the Q-switch on, else 00, unless
// a test set it). The power query (41 7F) is answered with six data bytes,
// the power a signed byte at byte 9. A broken frame or an unknown command
// gets no answer; bytes before a 55 are passed over.

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimYppGn20 : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // A setting's value: 00 84, 46 2D, 46 32, 46 2B as 0 or 1, 41 70 the
    // percent, 46 20 kHz; 46 34 the error code, 46 5D the state (-1 while
    // it follows shutter and Q-switch), 41 7F the power reading.
    int value(quint8 group, quint8 command) const { return m_values.value(key(group, command)); }
    void setValue(quint8 group, quint8 command, int value) { m_values[key(group, command)] = value; }
    // Frames that set the trigger mode so far.
    int triggerFrames() const { return m_triggerFrames; }

    static QByteArray frame(quint8 group, quint8 command, const QByteArray &data);

private:
    static constexpr int key(quint8 group, quint8 command) { return group << 8 | command; }
    QByteArray answerTo(const QByteArray &request);

    QMap<int, int> m_values{{key(0x46, 0x5D), -1}};
    int m_triggerFrames = 0;
};
