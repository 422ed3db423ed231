#pragma once

// Helpers of the byte-frame responders: where the next frame begins and the
// checks the lasers compute.

#include <QByteArray>
#include <QtGlobal>

class LaserSimFrame
{
public:
    // Bytes at the front of input that cannot begin a frame starting with
    // header: up to the first place where header (or, at the end of input,
    // a beginning of it) stands.
    static int junkLength(const QByteArray &input, const QByteArray &header);
    // XOR and sum of bytes from..to (inclusive).
    static quint8 xorOf(const QByteArray &bytes, int from, int to);
    static int sumOf(const QByteArray &bytes, int from, int to);
    static quint8 at(const QByteArray &bytes, int index) { return quint8(bytes.at(index)); }
};
