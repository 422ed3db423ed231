#pragma once

// The card's galvo buffer beside its program buffer: opened by "open gmbuf",
// filled with packets "$nnnn|l1|l2|…|" (nnnn = packet length + 1) or single
// lines, drained after "R" at a settable rate, held from "BSM" until "BSG".
// A two-head card has one per head; their packets carry a head prefix
// ("@G1<", "@G2<") that the length digits count. The lines run in order
// through the executor (see CardSimLineQueue); "RE" pauses them.
// Not thread-safe: the engine calls it under its state lock.

#include "tools/cardsim/CardSimLineQueue.h"

#include <QByteArray>
#include <QList>

class CardSimGalvoBuffer
{
public:
    CardSimGalvoBuffer();

    bool isOpen() const { return m_open; }
    // Opens the buffer; the reply "G<lines waiting>".
    QByteArray open(double timeScale);
    // Closes it and drops what still waits; the card stops running.
    void close(double timeScale);

    // Takes a packet or one line while open; the reply. A packet whose length
    // digits do not match is refused whole. prefixLength: characters of a
    // head prefix that stood before the packet and count in its digits.
    QByteArray take(const QByteArray &request, double timeScale, int prefixLength = 0);

    void run(double timeScale);     // "R": drains unless held
    void hold(double timeScale);    // "BSM"
    void release(double timeScale); // "BSG"
    bool isHeld() const { return m_queue.isHeld(); }
    void pause(double timeScale);  // "RE": no line runs until resume
    void resume(double timeScale); // the "R" after "RE"
    bool isPaused() const { return m_queue.isPaused(); }
    // Receives every line as it runs, with the simulated time.
    void setExecutor(CardSimLineQueue::Executor executor) { m_queue.setExecutor(std::move(executor)); }

    // Lines waiting, brought to the present first.
    qint64 waiting(double timeScale);
    void setWaiting(qint64 lines, double timeScale);
    // Lines run since the buffer was opened.
    qint64 executed(double timeScale);
    // Lines per second of simulated time; 0 never drains.
    void setDrainRate(double linesPerSecond, double timeScale);
    // Brings the drain to the present (before the time scale changes).
    void advance(double timeScale);

    // The lines themselves, for a model that takes them in manual mode.
    CardSimLineQueue &queue() { return m_queue; }

    QList<QByteArray> lines() const { return m_lines; }
    void clearLines() { m_lines.clear(); }

    // Keeps the latest lines of a long run.
    static constexpr int lineLogLimit = 2000000;

private:
    void append(const QByteArray &line);

    bool m_open = false;
    CardSimLineQueue m_queue;
    QList<QByteArray> m_lines;
};
