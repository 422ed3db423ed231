#include "tools/cardsim/CardSimGalvoBuffer.h"

#include <cmath>

namespace {

constexpr int headerLength = 6; // "$nnnn|"

// "$nnnn|" with nnnn the packet's length plus one (its NUL), a head prefix
// before it counted.
bool isWellFormedPacket(const QByteArray &packet, int prefixLength)
{
    if (packet.size() < headerLength || packet.at(0) != '$' || packet.at(5) != '|' || !packet.endsWith('|'))
        return false;
    int digits = 0;
    for (int i = 1; i <= 4; ++i) {
        const char c = packet.at(i);
        if (c < '0' || c > '9')
            return false;
        digits = digits * 10 + (c - '0');
    }
    return digits == packet.size() + prefixLength + 1;
}

} // namespace

CardSimGalvoBuffer::CardSimGalvoBuffer()
{
    m_clock.start();
}

QByteArray CardSimGalvoBuffer::open(double timeScale)
{
    advance(timeScale);
    m_open = true;
    m_executed = 0.0;
    return "G" + QByteArray::number(waiting(timeScale));
}

void CardSimGalvoBuffer::close(double timeScale)
{
    advance(timeScale);
    m_open = false;
    m_running = false;
    m_held = false;
    m_waiting = 0.0;
}

QByteArray CardSimGalvoBuffer::take(const QByteArray &request, double timeScale, int prefixLength)
{
    advance(timeScale);
    if (!request.startsWith('$')) {
        append(request);
        m_waiting += 1.0;
        return QByteArrayLiteral("[CNC]");
    }
    if (!isWellFormedPacket(request, prefixLength))
        return QByteArrayLiteral("[ERR]");
    // Every line is closed by "|"; the header's own "|" closes nothing.
    int start = headerLength;
    while (start < request.size()) {
        const int bar = request.indexOf('|', start);
        append(request.mid(start, bar - start));
        m_waiting += 1.0;
        start = bar + 1;
    }
    return QByteArrayLiteral("[CNC]");
}

void CardSimGalvoBuffer::run(double timeScale)
{
    advance(timeScale);
    m_running = true;
}

void CardSimGalvoBuffer::hold(double timeScale)
{
    advance(timeScale);
    m_held = true;
}

void CardSimGalvoBuffer::release(double timeScale)
{
    advance(timeScale);
    m_held = false;
}

qint64 CardSimGalvoBuffer::waiting(double timeScale)
{
    advance(timeScale);
    return qint64(std::ceil(m_waiting));
}

void CardSimGalvoBuffer::setWaiting(qint64 lines, double timeScale)
{
    advance(timeScale);
    m_waiting = double(qMax<qint64>(0, lines));
}

qint64 CardSimGalvoBuffer::executed(double timeScale)
{
    advance(timeScale);
    return qint64(std::floor(m_executed));
}

void CardSimGalvoBuffer::setDrainRate(double linesPerSecond, double timeScale)
{
    advance(timeScale);
    m_drainRate = std::isfinite(linesPerSecond) && linesPerSecond > 0 ? linesPerSecond : 0.0;
}

void CardSimGalvoBuffer::advance(double timeScale)
{
    const qint64 now = m_clock.nsecsElapsed();
    const double seconds = double(now - m_clockNs) / 1e9 / timeScale;
    m_clockNs = now;
    if (m_running && !m_held && m_drainRate > 0) {
        const double drained = qMin(m_waiting, m_drainRate * seconds);
        m_waiting -= drained;
        m_executed += drained;
    }
}

void CardSimGalvoBuffer::append(const QByteArray &line)
{
    if (m_lines.size() >= lineLogLimit)
        m_lines.erase(m_lines.begin(), m_lines.begin() + lineLogLimit / 10);
    m_lines.append(line);
}
