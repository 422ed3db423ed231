/*
 * Handles one line per call and returns its length, or 0 when LaserSimLine takes none; the values
 * set are kept in public members, of which STATUS reports frequency and power.
 */
#include "tools/lasersim/LaserSimBellin.h"

#include "tools/lasersim/LaserSimLine.h"

int LaserSimBellin::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    LaserSimLine line;
    if (!line.take(input))
        return 0;
    if (line.text.trimmed() == "STATUS") {
        answer.bytes = "F=" + QByteArray::number(frequency) + " PWF=" + QByteArray::number(power) + "\r\n";
    } else if (line.intAfter("PWF=", &power) || line.intAfter("F=", &frequency) || line.intAfter("LD.EN=", &emission)
               || line.intAfter("TRIG.MODE=", &triggerMode)) {
        answer.bytes = "OK\r\n";
    } else {
        answer.bytes = "ERROR\r\n";
    }
    return line.length;
}
