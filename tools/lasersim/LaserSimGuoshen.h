#pragma once

// The GUOSHEN picosecond laser's dialect, lines ending in CR LF: "F<kHz>"
// and "SPO<percent>" set the repetition rate and the power ("OK"); "F?",
// "SPO?" and "ERRLASER?" are answered "FREQ:<kHz>", "SPOWER:<percent>" and
// "ERRORSTATUS:<code>" (the value at the sixth, eighth and thirteenth
// character, where the driver reads it). Anything else gets "ERROR".

#include "tools/lasersim/LaserSimResponder.h"

#include <QMap>

class LaserSimLine;

class LaserSimGuoshen : public LaserSimResponder
{
public:
    LaserSimGuoshen();

    int respond(const QByteArray &input, LaserSimAnswer &answer) override;

    // "F", "SPO" or "ERRLASER" as the laser holds it.
    QByteArray value(const QByteArray &key) const { return m_values.value(key); }
    void setValue(const QByteArray &key, const QByteArray &value) { m_values[key] = value; }

private:
    QByteArray answerTo(const LaserSimLine &line);

    QMap<QByteArray, QByteArray> m_values;
};
