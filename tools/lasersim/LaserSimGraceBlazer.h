#pragma once

// The Grace Blazer's frames: 1A, length code (03 query, 06 setting), AA,
// command, data (four bytes for the frequency 23, else two), the XOR of the
// bytes before it, EF F0. Settings are kept and echoed. The frequency query
// 93 is answered 1A 07 AA 93 with the frequency in bytes 4 to 7, the power
// query 95 with 1A 03 AA 95 and the power as it was set (percent x 100) in
// bytes 4 and 5, each closed by its XOR and EF F0. A broken frame or an
// unknown command gets no answer; bytes before a 1A are passed over.

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimGraceBlazer : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The last data of a setting command as one number (0 when never set).
    quint32 value(quint8 command) const { return m_values.value(command); }
    void setValue(quint8 command, quint32 value) { m_values[command] = value; }

    static QByteArray frame(quint8 lengthCode, quint8 command, const QByteArray &data);

private:
    QMap<quint8, quint32> m_values;
};
