/*
 * Plays a laser with fixed-length binary frames: input is cut to a frame start, checked, and then
 * either stored and echoed or answered from the stored values. As long as a frame is incomplete
 * the result is 0 and nothing is used up.
 */
#include "tools/lasersim/LaserSimJptSeal355.h"

#include "tools/lasersim/LaserSimFrame.h"

namespace {

constexpr int frameLength = 11;
const QByteArray header("\xFE\xEF\xFF", 3);

bool isSetting(quint8 command)
{
    return command == 0x01 || command == 0x02 || command == 0x04 || command == 0x05 || command == 0x06
           || command == 0x0A;
}

} // namespace

QByteArray LaserSimJptSeal355::frame(quint8 kind, quint8 command, quint32 data)
{
    QByteArray out = header;
    out.append(char(kind)).append(char(command));
    for (int i = 0; i < 4; ++i)
        out.append(char((data >> (8 * i)) & 0xFF));
    out.append('\0');
    // For kind 01, command 01 and data 50 the XOR of bytes 3 to 9 is 32 hex, and with A1 the check
    // byte is 93.
    return out.append(char(LaserSimFrame::xorOf(out, 3, 9) ^ 0xA1));
}

int LaserSimJptSeal355::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    using F = LaserSimFrame;
    const int junk = F::junkLength(input, header);
    if (junk > 0)
        return junk;
    if (input.size() < frameLength)
        return 0;
    const QByteArray request = input.left(frameLength);
    if (F::at(request, 10) != (F::xorOf(request, 3, 9) ^ 0xA1))
        return frameLength;
    const quint8 kind = F::at(request, 3);
    const quint8 command = F::at(request, 4);
    // The value is built from bytes 5 to 8; byte 9 counts for the check alone.
    quint32 data = 0;
    for (int i = 3; i >= 0; --i)
        data = data << 8 | F::at(request, 5 + i);
    if (kind == 0x02 && isSetting(command)) {
        m_values[command] = data;
        answer.bytes = request;
    } else if (kind == 0x01 && (command == 0x01 || command == 0x02 || command == 0x0F)) {
        answer.bytes = frame(0x01, command, m_values.value(command == 0x0F ? 0x0A : command));
    }
    return frameLength;
}
