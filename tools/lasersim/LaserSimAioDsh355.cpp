/*
 * Answers register frames that arrive as hex text. respond cuts one line off the input and checks
 * that it is hex, answerTo validates the decoded frame and reads or writes m_values, and frameText
 * adds the sum and turns the reply back into text. A refused frame yields an empty answer but
 * still counts as consumed, so the next line is not held up.
 */
#include "tools/lasersim/LaserSimAioDsh355.h"

#include "tools/lasersim/LaserSimFrame.h"

namespace {

// One row per known register; width is both the data count a write must carry and the number of
// bytes a read returns.
struct Register
{
    quint8 number;
    int width;       // data bytes
    bool perChannel; // addressed by channels 0..2
};

const Register registers[] = {
    {0x04, 1, false}, {0x10, 1, true},  {0x11, 2, true},  {0x12, 2, true}, {0x21, 3, false},
    {0x24, 1, false}, {0x55, 2, false}, {0x65, 1, false}, {0x66, 1, false},
};

const Register *findRegister(quint8 number)
{
    for (const Register &r : registers)
        if (r.number == number)
            return &r;
    return nullptr;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

QByteArray LaserSimAioDsh355::frameText(const QByteArray &bytes)
{
    // The last index is inclusive: here it is the final byte, in answerTo it is size - 3, just
    // before the two sum bytes.
    const int sum = LaserSimFrame::sumOf(bytes, 0, bytes.size() - 1) & 0xFFFF;
    QByteArray frame = bytes;
    frame.append(char(sum >> 8)).append(char(sum & 0xFF));
    return frame.toHex().toUpper() + '\r';
}

int LaserSimAioDsh355::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    const int cr = input.indexOf('\r');
    if (cr < 0)
        return 0;
    QByteArray text = input.left(cr);
    while (text.startsWith('\n'))
        text.remove(0, 1); // the end of a line that closed with CR LF
    // fromHex skips characters that are not hex, so bad text has to be caught before decoding.
    bool hex = text.size() % 2 == 0;
    for (const char c : text)
        hex = hex && isHex(c);
    if (hex)
        answer.bytes = answerTo(QByteArray::fromHex(text));
    return cr + 1;
}

QByteArray LaserSimAioDsh355::answerTo(const QByteArray &frame)
{
    using F = LaserSimFrame;
    if (frame.size() < 6)
        return QByteArray();
    // Six bytes surround the data: function, count, channel, register and two for the sum.
    const int n = F::at(frame, 1);
    if (frame.size() != 6 + n)
        return QByteArray();
    const int sum = F::sumOf(frame, 0, frame.size() - 3) & 0xFFFF;
    if (F::at(frame, frame.size() - 2) != (sum >> 8) || F::at(frame, frame.size() - 1) != (sum & 0xFF))
        return QByteArray();
    const Register *reg = findRegister(F::at(frame, 3));
    const int channel = F::at(frame, 2);
    if (!reg || channel > (reg->perChannel ? 2 : 0))
        return QByteArray();

    switch (F::at(frame, 0)) {
    case 0x00: { // write
        if (n != reg->width)
            return QByteArray();
        // Data bytes 01 F4 give 0x01F4 = 500.
        quint32 value = 0;
        for (int i = 0; i < n; ++i)
            value = value << 8 | F::at(frame, 4 + i);
        setValue(reg->number, channel, value);
        if (reg->number == 0x11)
            setValue(0x12, channel, value);
        // The sum is computed anew and the text is upper case, even when the request came in lower
        // case.
        return frameText(frame.left(frame.size() - 2));
    }
    case 0x01: { // read
        if (n != 0)
            return QByteArray();
        QByteArray reply;
        reply.append('\x01').append(char(reg->width)).append(char(channel)).append(char(reg->number));
        // A register that was not set reads as 0.
        const quint32 value = m_values.value(key(reg->number, channel));
        for (int i = reg->width - 1; i >= 0; --i)
            reply.append(char((value >> (8 * i)) & 0xFF));
        return frameText(reply);
    }
    default:
        return QByteArray();
    }
}
