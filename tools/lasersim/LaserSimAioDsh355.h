#pragma once

// The AIO DSH355's register protocol: byte frames as upper-case hex text
// ended by CR (function 00 write / 01 read, data count, channel, register,
// data most significant first, 16-bit sum most significant first). A write
// is kept and echoed; a read is answered 01, the register's width, channel,
// register, value, sum. Lower-case hex is read too. A frame whose sum,
// count, register or channel is wrong, or text that is not hex, gets no
// answer. Writing the current setpoint (11) also sets the current reading
// (12) of that channel; tests set any register with setValue.

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimAioDsh355 : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    quint32 value(quint8 reg, int channel = 0) const { return m_values.value(key(reg, channel)); }
    void setValue(quint8 reg, int channel, quint32 value) { m_values[key(reg, channel)] = value; }

    // bytes with their 16-bit sum, as hex text and CR.
    static QByteArray frameText(const QByteArray &bytes);

private:
    static int key(quint8 reg, int channel) { return reg << 8 | channel; }
    QByteArray answerTo(const QByteArray &frame);

    QMap<int, quint32> m_values;
};
