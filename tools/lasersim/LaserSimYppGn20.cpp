/*
 * Simulates a laser that speaks fixed-length binary frames. respond() finds and checks one
 * request, answerTo() looks up its group and command, and both settings and readings live in one
 * map under the combined key. Settings echo the request itself; queries build a new frame from the
 * map.
 */
#include "tools/lasersim/LaserSimYppGn20.h"

#include "tools/lasersim/LaserSimFrame.h"

namespace {

constexpr int frameLength = 9;

QByteArray threeBytes(int a, int b, int c)
{
    QByteArray out;
    return out.append(char(a)).append(char(b)).append(char(c));
}

} // namespace

QByteArray LaserSimYppGn20::frame(quint8 group, quint8 command, const QByteArray &data)
{
    QByteArray out;
    out.append('\x55').append(char(group)).append(char(command)).append(char(data.size())).append(data);
    // Only the data bytes are summed, not the header. For 50 kHz the data 00 32 00 gives the sum
    // bytes 32 00.
    const int sum = LaserSimFrame::sumOf(data, 0, data.size() - 1);
    return out.append(char(sum & 0xFF)).append(char((sum >> 8) & 0xFF));
}

int LaserSimYppGn20::respond(const QByteArray &input, LaserSimAnswer &answer)
{
    using F = LaserSimFrame;
    const int junk = F::junkLength(input, "\x55");
    // Junk is consumed by itself without an answer, so the frame behind it starts at index 0 on
    // the next call.
    if (junk > 0)
        return junk;
    if (input.size() < frameLength)
        return 0;
    const QByteArray request = input.left(frameLength);
    const int sum = F::sumOf(request, 4, 6);
    // Three data bytes sum to at most 765, so the high part fits one byte unmasked. A frame that
    // fails here is still consumed whole.
    if (F::at(request, 3) == 0x03 && F::at(request, 7) == (sum & 0xFF) && F::at(request, 8) == (sum >> 8))
        answer.bytes = answerTo(request);
    return frameLength;
}

QByteArray LaserSimYppGn20::answerTo(const QByteArray &request)
{
    using F = LaserSimFrame;
    const quint8 group = F::at(request, 1);
    const quint8 command = F::at(request, 2);
    const quint8 d4 = F::at(request, 4), d5 = F::at(request, 5), d6 = F::at(request, 6);
    switch (key(group, command)) {
    case key(0x00, 0x84):
    case key(0x46, 0x2D):
    case key(0x46, 0x32):
        setValue(group, command, d5);
        return request;
    case key(0x46, 0x2B):
        // Counts repeats too, even when the mode stays the same.
        ++m_triggerFrames;
        setValue(group, command, d5);
        return request;
    case key(0x41, 0x70):
        if (d4 != 0x09)
            return QByteArray();
        setValue(group, command, d5 | d6 << 8);
        return request;
    case key(0x46, 0x20):
        setValue(group, command, d4 | d5 << 8);
        return request;
    case key(0x46, 0x1F): {
        const int kHz = value(0x46, 0x20);
        return frame(group, command, threeBytes(0, kHz & 0xFF, kHz >> 8));
    }
    case key(0x46, 0x34):
        return frame(group, command, threeBytes(0, value(group, command), 0));
    case key(0x46, 0x5D): {
        int state = value(group, command);
        // Negative means no state was forced; the open shutter then outranks the Q-switch.
        if (state < 0)
            state = value(0x46, 0x32) ? 0x40 : value(0x46, 0x2D) ? 0x20 : 0x00;
        return frame(group, command, threeBytes(0, state, 0));
    }
    case key(0x41, 0x7F):
        // Five zeros put the reading at byte 9 (4 + 5); -1 goes out as FF.
        return frame(group, command, QByteArray(5, '\0') + char(value(group, command)));
    default:
        return QByteArray();
    }
}
