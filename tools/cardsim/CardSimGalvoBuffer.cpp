/*
 * Takes lines for the galvo, singly or in length-checked packets, and hands them to one line queue
 * that decides when each runs. A packet is checked whole before its first line is queued, so a
 * refused one leaves queue and log untouched. Each accepted line is also logged, and the log
 * survives opening and closing. The calls pass the time scale on because the queue catches up with
 * the clock before it changes.
 */
#include "tools/cardsim/CardSimGalvoBuffer.h"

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
    // With no prefix "$0010|G0|" passes: 9 characters plus 1; behind a 4-character prefix the same
    // packet must say 0014.
    return digits == packet.size() + prefixLength + 1;
}

} // namespace

CardSimGalvoBuffer::CardSimGalvoBuffer()
{
    m_queue.setDwellUnit(1e-6); // the galvo's delays are microseconds
}

QByteArray CardSimGalvoBuffer::open(double timeScale)
{
    m_open = true;
    m_queue.resetExecuted(timeScale);
    return "G" + QByteArray::number(waiting(timeScale));
}

void CardSimGalvoBuffer::close(double timeScale)
{
    m_open = false;
    // Lines already due still run inside this call; only the rest are dropped. Hold and pause are
    // lifted too, so neither carries over to the next opening.
    m_queue.clear(timeScale);
    m_queue.setRunning(false, timeScale);
    m_queue.setHeld(false, timeScale);
    m_queue.setPaused(false, timeScale);
}

QByteArray CardSimGalvoBuffer::take(const QByteArray &request, double timeScale, int prefixLength)
{
    if (!request.startsWith('$')) {
        append(request);
        m_queue.push(request, timeScale);
        return QByteArrayLiteral("[CNC]");
    }
    if (!isWellFormedPacket(request, prefixLength))
        return QByteArrayLiteral("[ERR]");
    // Every line is closed by "|"; the header's own "|" closes nothing.
    int start = headerLength;
    while (start < request.size()) {
        // The check above ensures a final "|", so a bar is always found and the loop ends; "||"
        // queues an empty line.
        const int bar = request.indexOf('|', start);
        const QByteArray line = request.mid(start, bar - start);
        append(line);
        m_queue.push(line, timeScale);
        start = bar + 1;
    }
    return QByteArrayLiteral("[CNC]");
}

void CardSimGalvoBuffer::run(double timeScale)
{
    m_queue.setRunning(true, timeScale);
}

void CardSimGalvoBuffer::hold(double timeScale)
{
    m_queue.setHeld(true, timeScale);
}

void CardSimGalvoBuffer::release(double timeScale)
{
    m_queue.setHeld(false, timeScale);
}

void CardSimGalvoBuffer::pause(double timeScale)
{
    m_queue.setPaused(true, timeScale);
}

void CardSimGalvoBuffer::resume(double timeScale)
{
    m_queue.setPaused(false, timeScale);
}

qint64 CardSimGalvoBuffer::waiting(double timeScale)
{
    return m_queue.waiting(timeScale);
}

void CardSimGalvoBuffer::setWaiting(qint64 lines, double timeScale)
{
    m_queue.setWaiting(lines, timeScale);
}

qint64 CardSimGalvoBuffer::executed(double timeScale)
{
    return m_queue.executed(timeScale);
}

void CardSimGalvoBuffer::setDrainRate(double linesPerSecond, double timeScale)
{
    m_queue.setRate(linesPerSecond, timeScale);
}

void CardSimGalvoBuffer::advance(double timeScale)
{
    m_queue.advance(timeScale);
}

void CardSimGalvoBuffer::append(const QByteArray &line)
{
    // Dropping a tenth at once spares shifting the whole list on each append.
    if (m_lines.size() >= lineLogLimit)
        m_lines.erase(m_lines.begin(), m_lines.begin() + lineLogLimit / 10);
    m_lines.append(line);
}
