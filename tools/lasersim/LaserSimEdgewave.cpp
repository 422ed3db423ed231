/*
 * Serves numbered registers over text lines. respond cuts a request at the first CR or LF and
 * returns the bytes used, and answerTo parses it and reads or changes m_registers. The
 * constructor's entries decide which registers a request can reach, since a write does not create
 * one.
 */
#include "tools/lasersim/LaserSimEdgewave.h"

namespace {

// Register number at the front of text, -1 when there is none.
int registerNumber(const QByteArray &text, int *length)
{
    int i = 0;
    // Four digits at most keep the number within 9999, so toInt cannot overflow.
    while (i < text.size() && i < 4 && text.at(i) >= '0' && text.at(i) <= '9')
        ++i;
    *length = i;
    return i > 0 ? text.left(i).toInt() : -1;
}

} // namespace

LaserSimEdgewave::LaserSimEdgewave()
{
    m_registers = {{60, "0"}, {61, "20.0"}, {73, "50000"}, {172, "10"}, {175, "30.0"}};
}

int LaserSimEdgewave::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int cr = input.indexOf('\r');
    const int lf = input.indexOf('\n');
    if (cr < 0 && lf < 0)
        return 0;
    // The earlier of the two line ends wins; -1 means that one is absent.
    int end = cr >= 0 && (lf < 0 || cr < lf) ? cr : lf;
    const QByteArray line = input.left(end);
    if (input.at(end) == '\r' && end + 1 < input.size() && input.at(end + 1) == '\n')
        ++end;
    answer.bytes = answerTo(line);
    return end + 1;
}

QByteArray LaserSimEdgewave::answerTo(const QByteArray &line)
{
    if (line.isEmpty() || (line.at(0) != 'r' && line.at(0) != 'w'))
        return "ERR\r\n";
    int digits = 0;
    const int reg = registerNumber(line.mid(1), &digits);
    if (reg < 0 || !m_registers.contains(reg))
        return "ERR\r\n";
    const QByteArray rest = line.mid(1 + digits);
    if (line.at(0) == 'r') {
        if (!rest.trimmed().isEmpty())
            return "ERR\r\n";
        return "r" + QByteArray::number(reg) + "=" + m_registers.value(reg) + "\r\n";
    }
    if (!rest.startsWith(' '))
        return "ERR\r\n";
    // For "w73 50000" digits is 2, so rest is " 50000" and the value "50000".
    const QByteArray value = rest.mid(1);
    bool ok = false;
    value.toDouble(&ok);
    if (!ok || value.startsWith(' ') || value.startsWith('+'))
        return "ERR\r\n";
    // Kept as the text received, so "20.0" reads back as "20.0" and not as 20.
    m_registers[reg] = value;
    return "OK\r\n";
}
