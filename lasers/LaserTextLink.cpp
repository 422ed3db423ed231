/*
 * Exchanges one command for one reply on a serial port shared by several threads. exchange first
 * queues for a turn within this link, then takes the optional named lock, waits out a possibly
 * late answer to an earlier command, and only then writes and reads. A missing or malformed reply
 * is remembered and delays the next command, so that old bytes are not taken for its answer. The
 * static helpers check and parse the text.
 */
#include "lasers/LaserTextLink.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/LaserReply.h"

#include <QLoggingCategory>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcTextLink, "varnok.lasers.serial")

} // namespace

LaserTextLink::LaserTextLink(const std::string &lockName)
    : m_lock(lockName.empty() ? nullptr : NamedLock::get(lockName))
{
}

void LaserTextLink::Reply::setCommunicationError()
{
    LaserReply::copy(QByteArray(), text, int(sizeof text));
}

void LaserTextLink::configure(int port, const QString &settings)
{
    m_port = port;
    m_settings = settings;
}

bool LaserTextLink::applySettings()
{
    m_rs232.setPort(m_port, m_settings);
    return m_rs232.applySettings();
}

LaserTextLink::Reply LaserTextLink::exchange(const QByteArray &command, int waitMs)
{
    Reply reply;
    if (!m_rs232.isOpen())
        return reply;
    QByteArray bytes;
    {
        if (!takeTurn(LaserReply::LockWaitMs)) {
            qCWarning(lcTextLink, "%s: another exchange holds the line", qPrintable(m_rs232.portName()));
            return reply;
        }
        // Hands the turn on at every exit, including the failed lock below. Declared before the
        // guard, it is destroyed after it, so the named lock is free before the next thread is
        // served.
        struct Turn
        {
            LaserTextLink *link;
            ~Turn() { link->giveTurn(); }
        } turn{this};
        NamedLock::Guard guard(m_lock, LaserReply::LockWaitMs);
        if (!guard.held()) {
            qCWarning(lcTextLink, "%s: exchange lock %s is held elsewhere", qPrintable(m_rs232.portName()),
                      m_lock->name().c_str());
            return reply;
        }
        // Must come before the write: a late answer has to arrive while it can still be discarded.
        awaitTurnaround();
        m_rs232.write(command);
        // The transport waits at most 255 ms per call; a longer test wait is read in steps.
        int left = qMax(waitMs, int(m_minimumWait));
        // Runs at least once, even for a wait of 0; 600 ms is read as 255, 255 and 90.
        do {
            const int step = qMin(left, 255);
            m_rs232.readFor(bytes, quint8(step));
            left -= step;
        } while (left > 0);
        if (!m_lineEnd.isEmpty() && !isOneLine(bytes, m_lineEnd))
            bytes.clear(); // cut, run together with another answer, or noise: no reply
        if (bytes.isEmpty())
            markMissed();
    }
    // The turn and the lock are already released here; only the local bytes are copied.
    reply.count = LaserReply::copy(bytes, reply.text, int(sizeof reply.text));
    return reply;
}

bool LaserTextLink::isOneLine(const QByteArray &bytes, const QByteArray &end)
{
    // The first line end must also be the last thing received: "12\r\n" passes, "1\r\n2\r\n" and a
    // bare "\r\n" do not.
    return !end.isEmpty() && bytes.size() > end.size() && bytes.indexOf(end) == bytes.size() - end.size();
}

bool LaserTextLink::isPlainText(const char *text, int count)
{
    if (!text || count <= 0)
        return false;
    int end = count;
    // Line ends are allowed only at the tail; one in the middle fails the range check below.
    while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    for (int i = 0; i < end; ++i)
        if (quint8(text[i]) < 0x20 || quint8(text[i]) > 0x7E)
            return false;
    return true;
}

bool LaserTextLink::isNumberLine(const char *text, const char *end)
{
    if (!text || !end)
        return false;
    const char *p = text;
    if (*p == '-' || *p == '+')
        ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    // A digit must come before the point: "5." passes, ".5" does not.
    if (p == digits)
        return false;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    while (*p == ' ')
        ++p;
    // After optional spaces the rest must equal end exactly, so trailing garbage fails the line.
    return std::strcmp(p, end) == 0;
}

bool LaserTextLink::takeTurn(int ms)
{
    std::unique_lock<std::mutex> lock(m_turnMutex);
    // Tickets are served in the order they were drawn.
    const quint64 ticket = m_nextTicket++;
    if (m_turnChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_serving == ticket; }))
        return true;
    // Recorded under the same mutex that giveTurn takes; otherwise the queue would stop at a
    // ticket nobody waits for.
    m_abandoned.insert(ticket);
    return false;
}

void LaserTextLink::giveTurn()
{
    {
        std::lock_guard<std::mutex> lock(m_turnMutex);
        ++m_serving;
        // Skips waiters that gave up: after turn 4, with 5 and 6 abandoned, 7 is served.
        while (m_abandoned.erase(m_serving) > 0)
            ++m_serving;
    }
    // All are woken because each waits for its own ticket; waking one could pick the wrong thread.
    m_turnChanged.notify_all();
}

void LaserTextLink::rejectLast()
{
    // For a caller that finds the content of an accepted reply unusable: the next exchange then
    // waits as after a missing one.
    markMissed();
}

void LaserTextLink::markMissed()
{
    std::lock_guard<std::mutex> lock(m_missMutex);
    m_missed = true;
    m_missedClock.start();
}

void LaserTextLink::awaitTurnaround()
{
    qint64 left = 0;
    {
        std::lock_guard<std::mutex> lock(m_missMutex);
        if (!m_missed)
            return;
        // Cleared here, so one miss delays one exchange only.
        m_missed = false;
        // Time already passed counts: with a limit of 300 ms and 120 ms gone, 180 remain.
        left = m_longestAnswerMs - m_missedClock.elapsed();
    }
    // Sleeps after the mutex is released, so markMissed is not blocked meanwhile.
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left));
    // write() discards what arrived meanwhile.
}

long LaserTextLink::leadingLong(const char *text)
{
    if (!text)
        return 0;
    // Stops at the first character that is no digit: "200\r\n" gives 200, and text without a
    // leading number gives 0.
    return std::strtol(text, nullptr, 10); // saturates where atol would overflow
}

int LaserTextLink::leadingInt(const char *text)
{
    return toInt(leadingLong(text));
}

double LaserTextLink::leadingDouble(const char *text)
{
    if (!text)
        return 0;
    const double v = parseDoubleC(text);
    // Infinity and NaN become 0, so callers can calculate with the result.
    return std::isfinite(v) ? v : 0;
}

int LaserTextLink::toInt(long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
