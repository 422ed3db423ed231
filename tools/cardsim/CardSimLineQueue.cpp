/*
 * Works off a count of lines against the wall clock, without a timer: time passes only when a call
 * comes in. Nearly every call runs advance first, so the time gone by is charged to the old rate
 * and flags before they change. The count may exceed the stored texts; these are its last lines,
 * and the surplus runs first as blanks. In manual mode takeNext removes the lines instead.
 */
#include "tools/cardsim/CardSimLineQueue.h"

#include <cmath>

namespace {

// The wait of a "G04D<t>" line in seconds (t in units of unitSeconds); 0 for
// any other line.
double dwellSeconds(const QByteArray &line, double unitSeconds)
{
    if (!line.startsWith("G04D"))
        return 0.0;
    bool ok = false;
    const double t = line.mid(4).toDouble(&ok);
    // With a unit of 0.001, "G04D250" waits 0.25 s; unreadable, negative or infinite times wait
    // nothing.
    return ok && std::isfinite(t) && t > 0 ? t * unitSeconds : 0.0;
}

} // namespace

CardSimLineQueue::CardSimLineQueue()
{
    m_clock.start();
}

void CardSimLineQueue::push(const QByteArray &line, double timeScale)
{
    advance(timeScale);
    m_pending.push_back(line);
    m_waiting += 1.0;
}

void CardSimLineQueue::clear(double timeScale)
{
    advance(timeScale);
    m_pending.clear();
    m_waiting = 0.0;
    m_stall = 0.0;
    m_gated = false;
}

void CardSimLineQueue::openGate(double timeScale)
{
    // While gated only the simulated clock moved on, so the next line starts from now, with no
    // backlog.
    advance(timeScale);
    m_gated = false;
}

qint64 CardSimLineQueue::waiting(double timeScale)
{
    advance(timeScale);
    return qint64(std::ceil(m_waiting));
}

void CardSimLineQueue::setWaiting(qint64 lines, double timeScale)
{
    advance(timeScale);
    m_waiting = double(qMax<qint64>(0, lines));
    // A lower count drops the oldest texts: 5 stored and a count of 2 keep the last two.
    while (double(m_pending.size()) > m_waiting)
        m_pending.pop_front();
}

qint64 CardSimLineQueue::executed(double timeScale)
{
    advance(timeScale);
    return qint64(std::floor(m_executed));
}

void CardSimLineQueue::resetExecuted(double timeScale)
{
    advance(timeScale);
    m_executed = 0.0;
}

void CardSimLineQueue::setRunning(bool running, double timeScale)
{
    advance(timeScale);
    m_running = running;
}

void CardSimLineQueue::setHeld(bool held, double timeScale)
{
    advance(timeScale);
    m_held = held;
}

void CardSimLineQueue::setPaused(bool paused, double timeScale)
{
    advance(timeScale);
    m_paused = paused;
}

void CardSimLineQueue::setRate(double linesPerSecond, double timeScale)
{
    advance(timeScale);
    m_rate = std::isfinite(linesPerSecond) && linesPerSecond > 0 ? linesPerSecond : 0.0;
}

void CardSimLineQueue::advance(double timeScale)
{
    const qint64 now = m_clock.nsecsElapsed();
    // The scale is wall seconds per simulated second: at 0.5, one real second gives two.
    double seconds = double(now - m_clockNs) / 1e9 / timeScale;
    m_clockNs = now;
    while (seconds > 0 && moving()) {
        if (m_stall > 0) {
            const double d = qMin(m_stall, seconds);
            m_stall -= d;
            m_seconds += d;
            seconds -= d;
            continue;
        }
        if (m_waiting <= 0)
            break;
        // The line in progress ends when the count falls to the next whole number.
        const double whole = std::ceil(m_waiting);
        // With 2.4 waiting, 0.4 of a line is left; at 100 lines per second that needs 0.004 s.
        const double part = m_waiting - (whole - 1.0);
        const double need = part / m_rate;
        if (need > seconds) {
            m_waiting -= m_rate * seconds;
            m_executed += m_rate * seconds;
            m_seconds += seconds;
            seconds = 0;
            break;
        }
        m_waiting = whole - 1.0;
        m_executed += part;
        m_seconds += need;
        seconds -= need;
        // With a count of 5 and 3 texts, the falls to 4 and 3 run blanks; the fall to 2 runs the
        // first text.
        if (double(m_pending.size()) > m_waiting) {
            const QByteArray line = m_pending.front();
            m_pending.pop_front();
            if (m_executor)
                m_executor(line, m_seconds);
            m_stall = dwellSeconds(line, m_dwellUnit);
        }
    }
    // Time left over while stopped or empty still moves the clock, but earns no lines.
    m_seconds += qMax(0.0, seconds);
}

bool CardSimLineQueue::takeNext(QByteArray *line)
{
    if (m_waiting < 1.0)
        return false;
    m_waiting -= 1.0;
    m_executed += 1.0;
    line->clear();
    if (double(m_pending.size()) > m_waiting) {
        *line = m_pending.front();
        m_pending.pop_front();
    }
    return true;
}
