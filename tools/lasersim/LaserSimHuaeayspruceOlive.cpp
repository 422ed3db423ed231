/*
 * Answers a laser whose settings and queries are plain lower-case lines, keeping the values in
 * public fields and sending each reply with the request's own line end.
 */
#include "tools/lasersim/LaserSimHuaeayspruceOlive.h"

#include "tools/lasersim/LaserSimLine.h"

int LaserSimHuaeayspruceOlive::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    LaserSimLine line;
    if (!line.take(input))
        return 0;
    if (line.text.isEmpty())
        return line.length; // a bare line end is no request
    int v = 0;
    QByteArray reply = "ok";
    if (line.text == "pf?") {
        reply = "power factor:" + QByteArray::number(perMille); // 13 characters before the value
    } else if (line.text == "tf?") {
        reply = "frequency:" + QByteArray::number(frequency); // 10 characters before the value
    } else if (line.intAfter("pf ", &v)) {
        // A value out of range leaves the old one in place but is still answered "ok"; "pf abc" is
        // no integer and falls through to "unknown command".
        if (v >= 0 && v <= 1000)
            perMille = v;
    } else if (line.intAfter("tf ", &v)) {
        if (v >= 400000 && v <= 10000000)
            frequency = v;
    } else if (line.intAfter("state ", &v)) {
        state = v;
    } else if (line.intAfter("sem ", &v)) {
        shutter = v;
    } else if (line.intAfter("trig ", &v)) {
        trigger = v;
    } else {
        reply = "unknown command";
    }
    answer.bytes = line.answer(reply);
    return line.length;
}
