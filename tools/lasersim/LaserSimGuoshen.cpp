/*
 * Answers a line-based laser from a map of texts filled with start values, so queries work before
 * any setting. Replies end in CR LF whatever line end the request had.
 */
#include "tools/lasersim/LaserSimGuoshen.h"

#include "tools/lasersim/LaserSimLine.h"

LaserSimGuoshen::LaserSimGuoshen()
{
    m_values = {{"F", "50"}, {"SPO", "100"}, {"ERRLASER", "0"}};
}

int LaserSimGuoshen::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    LaserSimLine line;
    if (!line.take(input))
        return 0;
    answer.bytes = answerTo(line);
    return line.length;
}

QByteArray LaserSimGuoshen::answerTo(const LaserSimLine &line)
{
    if (line.text == "F?")
        return "FREQ:" + m_values.value("F") + "\r\n";
    if (line.text == "SPO?")
        return "SPOWER:" + m_values.value("SPO") + "\r\n";
    if (line.text == "ERRLASER?")
        return "ERRORSTATUS:" + m_values.value("ERRLASER") + "\r\n";
    // The number is stored newly formatted: "F050" is later reported as "FREQ:50", while "F5.5"
    // gets "ERROR".
    for (const char *key : {"SPO", "F"}) {
        int value = 0;
        if (line.intAfter(key, &value)) {
            m_values[key] = QByteArray::number(value);
            return "OK\r\n";
        }
    }
    return "ERROR\r\n";
}
