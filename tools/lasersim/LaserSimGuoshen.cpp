#include "tools/lasersim/LaserSimGuoshen.h"

#include <QRegularExpression>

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
    static const QRegularExpression setting(QStringLiteral("^(SPO|F)(-?\\d+)$"));
    const auto m = setting.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return "ERROR\r\n";
    m_values[m.captured(1).toLatin1()] = m.captured(2).toLatin1();
    return "OK\r\n";
}
