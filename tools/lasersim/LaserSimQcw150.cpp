/*
 * Answers the driver's CR-ended lines of hex text by turning them back into bytes, checking the
 * frame around them and acting on the command. respond() finds and validates the line, answerTo()
 * changes the public state and builds the reply, and frame() and line() make such frames for
 * replies and for callers. A frame has 13 bytes besides its data: 10 before it, then two CRC bytes
 * and the 0x55.
 */
#include "tools/lasersim/LaserSimQcw150.h"

#include "tools/lasersim/LaserSimFrame.h"

#include <QtEndian>
#include <cstring>

namespace {

// The CRC runs over bytes from to to, both included; 0xA001 is the bit-reversed Modbus polynomial,
// as bits go out low end first.
quint16 modbusCrc(const QByteArray &bytes, int from, int to)
{
    quint16 crc = 0xFFFF;
    for (int i = from; i <= to; ++i) {
        crc ^= quint8(bytes.at(i));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

float floatAt(const QByteArray &bytes, int at)
{
    // Goes through an integer and memcpy because the data is big-endian and may lie unaligned.
    const quint32 bits = qFromBigEndian<quint32>(bytes.constData() + at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

QByteArray LaserSimQcw150::frame(quint8 command, const QByteArray &data)
{
    QByteArray out("\xFE\xFE\xFE\x68\xFF\xFF", 6);
    out.append(char(command)).append('\0').append(char(data.size() >> 8)).append(char(data.size() & 0xFF));
    out.append(data);
    const quint16 crc = modbusCrc(out, 4, out.size() - 1);
    return out.append(char(crc >> 8)).append(char(crc & 0xFF)).append('\x55');
}

QByteArray LaserSimQcw150::line(quint8 command, const QByteArray &data)
{
    return frame(command, data).toHex().toUpper() + '\r';
}

int LaserSimQcw150::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int end = input.indexOf('\r');
    if (end < 0)
        return 0;
    const QByteArray text = input.left(end);
    // fromHex() skips characters that are not hex, so a damaged line has to be caught here before
    // it is converted.
    bool hex = text.size() % 2 == 0;
    for (const char c : text)
        hex = hex && isHex(c);
    const QByteArray bytes = hex ? QByteArray::fromHex(text) : QByteArray();
    using F = LaserSimFrame;
    const bool framed = bytes.size() >= 13 && bytes.startsWith(QByteArray("\xFE\xFE\xFE\x68\xFF\xFF", 6))
                        && F::at(bytes, 7) == 0 && (F::at(bytes, 8) << 8 | F::at(bytes, 9)) == bytes.size() - 13
                        && F::at(bytes, bytes.size() - 1) == 0x55
                        && modbusCrc(bytes, 4, bytes.size() - 4)
                               == (F::at(bytes, bytes.size() - 3) << 8 | F::at(bytes, bytes.size() - 2));
    if (framed)
        answer.bytes = answerTo(bytes);
    else
        ++badFrames;
    // A bad line is consumed as well, otherwise it would block the requests behind it.
    return end + 1;
}

QByteArray LaserSimQcw150::answerTo(const QByteArray &bytes)
{
    const quint8 command = LaserSimFrame::at(bytes, 6);
    const int length = bytes.size() - 13;
    // The length belongs to the match: an intact frame with a known command but another data
    // length ends at the bad-frame count below.
    if (command == 0x60 && length == 12) {
        frequency = floatAt(bytes, 10);
        duty = floatAt(bytes, 14);
        power = floatAt(bytes, 18);
        ++parameterFrames;
        return QByteArray();
    }
    if ((command == 0x61 || command == 0x62) && length == 0) {
        // A refusal leaves gateOpen as it was.
        if (refuseGate)
            return line(0xE0, QByteArray(1, char(command)));
        gateOpen = command == 0x61;
        return line(0xE1, QByteArray(1, char(command)));
    }
    ++badFrames;
    return QByteArray();
}
