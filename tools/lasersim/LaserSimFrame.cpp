/*
 * Finds where a binary frame may start and computes XOR and sum checks over a range of bytes.
 */
#include "tools/lasersim/LaserSimFrame.h"

int LaserSimFrame::junkLength(const QByteArray &input, const QByteArray &header)
{
    for (int i = 0; i < input.size(); ++i) {
        // Near the end fewer bytes are compared: 00 FE against FE EF FF gives 1, keeping the FE.
        const int n = qMin(header.size(), input.size() - i);
        if (input.mid(i, n) == header.left(n))
            return i;
    }
    return input.size();
}

quint8 LaserSimFrame::xorOf(const QByteArray &bytes, int from, int to)
{
    quint8 x = 0;
    for (int i = from; i <= to; ++i)
        x ^= at(bytes, i);
    return x;
}

int LaserSimFrame::sumOf(const QByteArray &bytes, int from, int to)
{
    int sum = 0;
    for (int i = from; i <= to; ++i)
        sum += at(bytes, i);
    return sum;
}
