#pragma once

// The colon dialect of the SP Pulseo 355: "?KEY\r" asks a value (answered
// "<value>\r"), "KEY:<number>\r" sets one, "ON\r" and "OFF\r" switch the
// diode (D); settings are answered "OK\r". The gate commands go without a
// terminator: "SHGD?" and "THGD?" ask, "SHGD<n>", "THGD<n>" and
// "CONT:THGD:AUTO<n>" set; their number ends where the bytes that arrived
// end (the driver writes a command in one go). "?C" reads the current set
// with "C1". Unknown keywords, read-only ones and malformed requests get
// "ERROR\r".

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>
#include <QSet>

class LaserSimSpPulseo355 : public LaserSimResponder
{
public:
    LaserSimSpPulseo355();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // The keyword's value as the laser holds it ("" when unknown); the
    // automatic THGD value is "THGD:AUTO".
    QByteArray value(const QByteArray &keyword) const { return m_values.value(keyword); }
    // Sets any keyword, the read-only ones (T1, MTR:THR) included.
    void setValue(const QByteArray &keyword, const QByteArray &value) { m_values[keyword] = value; }

private:
    int respondUnterminated(const QByteArray &input, LaserSimAnswer &answer, bool *handled);
    QByteArray answerTo(const QByteArray &line);

    QMap<QByteArray, QByteArray> m_values;
    QSet<QByteArray> m_readOnly;
};
