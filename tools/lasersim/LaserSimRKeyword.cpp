/*
 * Plays three lasers that share one set of state fields but not their command words. respond()
 * takes one line, hands it to the model's answer method and wraps the result with the line
 * object's answer(). Each of these methods tries the settings first, then the queries, and returns
 * a null array for a text it does not know, which respond() turns into "ER".
 */
#include "tools/lasersim/LaserSimRKeyword.h"

#include "tools/lasersim/LaserSimLine.h"

namespace {

// Pads to at least width digits, so padded(50, 3) gives "050"; a longer number is not cut.
QByteArray padded(int value, int width)
{
    return QByteArray::number(value).rightJustified(width, '0');
}

} // namespace

// The start values follow each model's units: 50 percent and 200 kHz for Kaipulin, 500 per mille
// and 40 kHz for the others.
LaserSimRKeyword::LaserSimRKeyword(Model model)
    : power(model == Kaipulin ? 50 : 500), frequency(model == Kaipulin ? 200000 : 40000), m_model(model)
{
}

int LaserSimRKeyword::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    LaserSimLine line;
    if (!line.take(input))
        return 0;
    if (line.text.isEmpty())
        return line.length; // a bare line end is no request
    QByteArray reply;
    switch (m_model) {
    case Haimuxing: reply = answerHaimuxing(line); break;
    case Luogen: reply = answerLuogen(line); break;
    case Kaipulin: reply = answerKaipulin(line); break;
    }
    // isNull() and not isEmpty() marks the unknown text, so a new branch must return a non-null
    // array to count as understood.
    answer.bytes = line.answer(reply.isNull() ? QByteArray("ER") : reply);
    return line.length;
}

QByteArray LaserSimRKeyword::answerHaimuxing(const LaserSimLine &line)
{
    int v = 0;
    // Out-of-range power is clamped and still answered "OK": 1200 is stored as 1000.
    if (line.intAfter("SFR ", &v))
        power = qBound(0, v, 1000);
    else if (line.intAfter("SF ", &v))
        frequency = v;
    else if (line.intAfter("SC ", &v))
        currentTenths = v;
    else if (line.intAfter("QSW=", &v))
        qswitch = v;
    else if (line.intAfter("SS ", &v))
        shutter = v;
    else if (line.text == "RF")
        return QByteArray::number(frequency);
    else if (line.text == "PFR")
        return QByteArray::number(power);
    else if (line.text == "RCS" || line.text == "RCR")
        return QByteArray::number(currentTenths);
    else
        return QByteArray();
    return "OK";
}

// The same words differ from Haimuxing here: "SC" sets the power, not the current, and "RCS" reads
// that power back while "RCR" reads the current.
QByteArray LaserSimRKeyword::answerLuogen(const LaserSimLine &line)
{
    int v = 0;
    if (line.intAfter("SC ", &v))
        power = qBound(100, v, 1000);
    else if (line.intAfter("SF ", &v))
        frequency = v;
    else if (line.intAfter("SS ", &v))
        shutter = v;
    else if (line.intAfter("TRIG.MODE=", &v))
        trigger = v;
    else if (line.text == "RF")
        return QByteArray::number(frequency);
    else if (line.text == "RCS")
        return QByteArray::number(power);
    else if (line.text == "RSS")
        return QByteArray::number(shutter);
    else if (line.text == "RCR")
        return QByteArray::number(currentTenths);
    else if (line.text == "RHD")
        return QByteArray::number(temperature);
    else
        return QByteArray();
    return "OK";
}

QByteArray LaserSimRKeyword::answerKaipulin(const LaserSimLine &line)
{
    int v = 0;
    if (line.intAfter("PW=", &v))
        power = qBound(0, v, 100);
    else if (line.intAfter("RF=", &v))
        frequency = v * 1000;
    else if (line.text == "?RF")
        return "RF" + padded(frequency / 1000, 4);
    else if (line.text == "?PW")
        return "PW" + padded(power, 3);
    else if (line.text == "?RNS")
        return "RNS" + QByteArray::number(errorCode);
    else
        return QByteArray();
    return "OK";
}
