/*
 * Cuts one request off the input, checks its form and stores the value as text, so leading zeros
 * survive.
 */
#include "tools/lasersim/LaserSimJptFiber.h"

#include <QRegularExpression>

LaserSimJptFiber::LaserSimJptFiber()
{
    m_registers = {{28, "050"}, {29, "001"}};
}

int LaserSimJptFiber::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int star = input.indexOf('*');
    const int line = lineLength(input);
    int length;
    // Whichever end comes first closes the request: "$28;050*" takes 8 bytes, and a line without
    // "*" cannot swallow the request behind it.
    if (star >= 0 && (line == 0 || star < line))
        length = star + 1;
    else if (line > 0)
        length = line;
    else
        return 0;
    static const QRegularExpression form(QStringLiteral("^\\$(28|29);(\\d{3})\\*$"));
    const QByteArray request = input.left(length);
    const auto m = form.match(QString::fromLatin1(request));
    if (!m.hasMatch()) {
        answer.bytes = "$ERR*";
        return length;
    }
    m_registers[m.captured(1).toInt()] = m.captured(2).toLatin1();
    answer.bytes = request;
    return length;
}
