#pragma once

// The JPT Seal 355's 11-byte frames: FE EF FF, kind (01 query, 02 setting),
// command, five data bytes least significant first, and the XOR of bytes 3
// to 9 with A1. Settings are kept and echoed; a query is answered with a
// frame of kind 01, its command and the value from byte 5 on: the frequency
// (01) in kHz, the power (02) in percent, the current (0F) in tenths of an
// ampere as the current setting (0A) left it. A broken frame or an unknown
// command gets no answer; bytes before FE EF FF are passed over.

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimJptSeal355 : public LaserSimResponder
{
public:
    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The last setting of a command (0 when never set).
    quint32 value(quint8 command) const { return m_values.value(command); }
    void setValue(quint8 command, quint32 value) { m_values[command] = value; }

    static QByteArray frame(quint8 kind, quint8 command, quint32 data);

private:
    QMap<quint8, quint32> m_values;
};
