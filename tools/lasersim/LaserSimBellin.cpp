#include "tools/lasersim/LaserSimBellin.h"

namespace {

// The integer after "<key>=" at the start of line, or false.
bool setting(const QByteArray &line, const char *key, int *value)
{
    const QByteArray prefix = QByteArray(key) + '=';
    if (!line.startsWith(prefix))
        return false;
    bool ok = false;
    const int v = line.mid(prefix.size()).trimmed().toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

int LaserSimBellin::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int length = lineLength(input);
    if (length == 0)
        return 0;
    const QByteArray line = input.left(length).trimmed();
    if (line == "STATUS") {
        answer.bytes = "F=" + QByteArray::number(frequency) + " PWF=" + QByteArray::number(power) + "\r\n";
    } else if (setting(line, "PWF", &power) || setting(line, "F", &frequency) || setting(line, "LD.EN", &emission)
               || setting(line, "TRIG.MODE", &triggerMode)) {
        answer.bytes = "OK\r\n";
    } else {
        answer.bytes = "ERROR\r\n";
    }
    return length;
}
