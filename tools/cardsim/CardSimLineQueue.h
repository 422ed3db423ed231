#pragma once

// The lines a buffer of the card still has to work off, in order. Once
// running, one line leaves every 1/rate seconds of simulated time (not while
// held or paused); a "G04D<t>" line then waits its time before the next (t in
// ms for the motion program, in µs for a galvo buffer).
// Each line that leaves goes to the executor with the simulated time it ran
// at. The count may also be set without lines (flow-control tests): those
// lines run first and execute nothing.
// Not thread-safe: the engine calls it under its state lock.

#include <QByteArray>
#include <QElapsedTimer>
#include <deque>
#include <functional>

class CardSimLineQueue
{
public:
    using Executor = std::function<void(const QByteArray &line, double seconds)>;

    CardSimLineQueue();

    void setExecutor(Executor executor) { m_executor = std::move(executor); }

    void push(const QByteArray &line, double timeScale);
    // Drops every line still waiting and a wait in progress.
    void clear(double timeScale);

    // Lines waiting, rounded up, brought to the present first.
    qint64 waiting(double timeScale);
    void setWaiting(qint64 lines, double timeScale);
    // Lines run since the last resetExecuted.
    qint64 executed(double timeScale);
    void resetExecuted(double timeScale);

    void setRunning(bool running, double timeScale);
    bool isRunning() const { return m_running; }
    void setHeld(bool held, double timeScale); // "BSM" / "BSG"
    bool isHeld() const { return m_held; }
    void setPaused(bool paused, double timeScale); // "RE" / "R"
    bool isPaused() const { return m_paused; }
    // A line that waits for another side: from inside the executor the next
    // line stays until the gate opens (clear opens it too).
    void closeGate() { m_gated = true; }
    void openGate(double timeScale);
    bool isGated() const { return m_gated; }
    // Lines per second of simulated time; 0 never runs a line.
    void setRate(double linesPerSecond, double timeScale);
    // Seconds per unit of a "G04D" wait (0.001: ms, the default).
    void setDwellUnit(double seconds) { m_dwellUnit = seconds; }

    // Runs what is due by now (before the time scale changes, too).
    void advance(double timeScale);

    // Manual mode: nothing runs by the rate; a model of its own takes the
    // lines one by one when it is ready for them.
    void setManual(bool manual) { m_manual = manual; }
    bool isManual() const { return m_manual; }
    // Running, and neither held nor paused (manual mode ignores the hold).
    bool mayRun() const { return m_running && !m_paused && (m_manual || !m_held); }
    // The next line; an empty one for a line of the count set without text;
    // false when nothing waits.
    bool takeNext(QByteArray *line);

private:
    bool moving() const { return !m_manual && m_running && !m_held && !m_paused && !m_gated && m_rate > 0; }

    Executor m_executor;
    std::deque<QByteArray> m_pending; // the last lines of the count, in order
    double m_waiting = 0.0;           // fractions of a line while running
    double m_executed = 0.0;
    double m_stall = 0.0; // simulated seconds a "G04D" still waits
    bool m_running = false;
    bool m_held = false;
    bool m_paused = false;
    bool m_gated = false;
    bool m_manual = false;
    double m_rate = 0.0;
    double m_dwellUnit = 0.001;
    double m_seconds = 0.0; // simulated time
    QElapsedTimer m_clock;
    qint64 m_clockNs = 0;
};
