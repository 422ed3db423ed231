#include "tools/lasersim/LaserSimGuoshen.h"

namespace {

bool isInteger(const QByteArray &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.startsWith('+') && !text.startsWith(' ');
}

} // namespace

LaserSimGuoshen::LaserSimGuoshen()
{
    m_values = {{"F", "50"}, {"SPO", "100"}, {"ERRLASER", "0"}};
}

int LaserSimGuoshen::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int length = lineLength(input);
    if (length == 0)
        return 0;
    QByteArray line = input.left(length);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    answer.bytes = answerTo(line);
    return length;
}

QByteArray LaserSimGuoshen::answerTo(const QByteArray &line)
{
    if (line == "F?")
        return "FREQ:" + m_values.value("F") + "\r\n";
    if (line == "SPO?")
        return "SPOWER:" + m_values.value("SPO") + "\r\n";
    if (line == "ERRLASER?")
        return "ERRORSTATUS:" + m_values.value("ERRLASER") + "\r\n";
    for (const char *key : {"SPO", "F"}) {
        const QByteArray value = line.mid(int(qstrlen(key)));
        if (line.startsWith(key) && isInteger(value)) {
            m_values[key] = value;
            return "OK\r\n";
        }
    }
    return "ERROR\r\n";
}
