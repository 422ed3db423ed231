/*
 * Plays a laser that speaks binary frames, answering settings with an echo and queries from the
 * values the settings left. Input is handled one step per call: a result of 0 asks for more bytes,
 * any other is the count used up, with or without an answer. Values live in one map keyed by the
 * setting's command byte, which the queries read.
 */
#include "tools/lasersim/LaserSimGraceBlazer.h"

#include "tools/lasersim/LaserSimFrame.h"

namespace {

constexpr quint8 frequency = 0x23;
constexpr quint8 power = 0x25;
constexpr quint8 frequencyQuery = 0x93;
constexpr quint8 powerQuery = 0x95;

bool isSetting(quint8 command)
{
    return command == 0x01 || command == 0x1E || command == 0x21 || command == 0x22 || command == frequency
           || command == power;
}

QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

QByteArray LaserSimGraceBlazer::frame(quint8 lengthCode, quint8 command, const QByteArray &data)
{
    QByteArray out;
    out.append('\x1A').append(char(lengthCode)).append('\xAA').append(char(command)).append(data);
    out.append(char(LaserSimFrame::xorOf(out, 0, out.size() - 1)));
    return out.append("\xEF\xF0", 2);
}

int LaserSimGraceBlazer::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    using F = LaserSimFrame;
    const int junk = F::junkLength(input, "\x1A");
    if (junk > 0)
        return junk;
    if (input.size() < 4)
        return 0;
    const quint8 command = F::at(input, 3);
    // Four bytes of head, the data, then XOR, EF and F0: a frequency setting takes 11 bytes, the
    // others and both queries 9.
    const int dataBytes = command == frequency ? 4 : 2;
    const int length = 4 + dataBytes + 3;
    if (input.size() < length)
        return 0;
    const QByteArray request = input.left(length);
    const bool query = command == frequencyQuery || command == powerQuery;
    if (!query && !isSetting(command))
        return length;
    // A frame that fails a check is still used up whole, so the next call starts behind it.
    if (F::at(request, 1) != (query ? 0x03 : 0x06) || F::at(request, 2) != 0xAA
        || F::at(request, length - 3) != F::xorOf(request, 0, length - 4) || F::at(request, length - 2) != 0xEF
        || F::at(request, length - 1) != 0xF0)
        return length;

    if (command == frequencyQuery) {
        answer.bytes = frame(0x07, command, bigEndian(m_values.value(frequency), 4));
    } else if (command == powerQuery) {
        answer.bytes = frame(0x03, command, bigEndian(m_values.value(power), 2));
    } else {
        // The most significant byte comes first: data 00 00 75 30 gives 30000.
        quint32 value = 0;
        for (int i = 0; i < dataBytes; ++i)
            value = value << 8 | F::at(request, 4 + i);
        m_values[command] = value;
        answer.bytes = request;
    }
    return length;
}
