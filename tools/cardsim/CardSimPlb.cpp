/*
 * Answers text requests for numbered line buffers and plays their programs in simulated time. A
 * buffer goes through define, load and start in that order, each refusing a buffer that is
 * running, and load and start also refusing one the step before has not prepared. request() first
 * brings the named buffer up to the current time, so that the verb acts on its state at that
 * moment. The private advance() is where time passes: it merges the program's lines with the
 * delayed laser switches and hands each to the executor with the time it was due.
 */
#include "tools/cardsim/CardSimPlb.h"

#include <cmath>
#include <limits>

namespace {

QByteArray ok()
{
    return QByteArrayLiteral("OK");
}

bool toInteger(const QByteArray &text, qint64 *value)
{
    // toLongLong() yields 0 for unreadable text, so *value is overwritten even when the result is
    // false.
    bool good = false;
    *value = text.trimmed().toLongLong(&good);
    return good;
}

// The µs of a laser switch "M1D<t>"/"M2D<t>"; -1 for any other line.
double switchDelayUs(const QByteArray &line)
{
    if (!line.startsWith("M1D") && !line.startsWith("M2D"))
        return -1.0;
    bool good = false;
    const double us = line.mid(3).toDouble(&good);
    // "M1D250" gives 250. An unreadable, negative or zero delay gives 0, which advance() runs at
    // once like an ordinary line.
    return good && std::isfinite(us) && us > 0 ? us : 0.0;
}

} // namespace

QByteArray CardSimPlb::request(const QByteArray &request, double now, const QByteArray &download)
{
    // "<plb|PLB> <verb> <buffer>[,<argument>…]"
    const QList<QByteArray> words = request.simplified().split(' ');
    // The buffer and its arguments form one word, as in "plb start 3,10,50"; a space after a comma
    // makes a fourth word and is refused.
    if (words.size() != 3)
        return "[ERR] syntax";
    const QByteArray verb = words.at(1).toLower();
    const QList<QByteArray> args = words.at(2).split(',');
    qint64 n = 0;
    if (!toInteger(args.at(0), &n) || n < 1 || n > bufferCount)
        return "[ERR] buffer";
    Buffer &b = m_buffers[n];
    // Must come before the verb: a run that has ended by now no longer blocks define or load, and
    // stop drops just what is still to come.
    advance(int(n), b, now);
    if (verb == "def")
        return define(b, args);
    if (verb == "load")
        return load(b, args, download);
    if (verb == "start")
        return start(int(n), b, args, now);
    if (verb == "stop") {
        stop(int(n), b, now);
        return ok();
    }
    if (verb == "info" && args.size() == 1)
        return "PLB" + QByteArray::number(n) + " IsRunning:[" + (b.running ? "1" : "0") + "] Loop:["
               + QByteArray::number(b.loops) + "]";
    return "[ERR] syntax";
}

QByteArray CardSimPlb::define(Buffer &b, const QList<QByteArray> &args)
{
    qint64 size = 0;
    if (args.size() != 2 || !toInteger(args.at(1), &size) || size < 1)
        return "[ERR] size";
    if (b.running)
        return "[ERR] running";
    // A buffer defined anew is empty.
    b = Buffer();
    b.size = size;
    return ok();
}

QByteArray CardSimPlb::load(Buffer &b, const QList<QByteArray> &args, const QByteArray &download)
{
    const QByteArray id = args.value(1).trimmed();
    if (args.size() != 2 || id.isEmpty())
        return "[ERR] syntax";
    if (b.size < 1)
        return "[ERR] not defined";
    if (b.running)
        return "[ERR] running";
    if (download.isEmpty())
        return "[ERR] no download";
    const QByteArray head = "open prog " + id + "\r\n";
    const QByteArray tail = "close";
    if (!download.startsWith(head))
        return "[ERR] not program " + id;
    if (download.size() < head.size() + tail.size() || !download.endsWith(tail))
        return "[ERR] no close";
    const QByteArray body = download.mid(head.size(), download.size() - head.size() - tail.size());
    if (!body.isEmpty() && !body.endsWith("\r\n"))
        return "[ERR] no close";
    QList<QByteArray> lines;
    bool hasSteps = false;
    for (int at = 0; at < body.size();) {
        // Found on each turn, because the body is known to end with a line break.
        const int end = body.indexOf("\r\n", at);
        lines.append(body.mid(at, end - at));
        hasSteps = hasSteps || lines.last().startsWith("G00");
        if (lines.size() > b.size)
            return "[ERR] too long";
        at = end + 2;
    }
    // Stored after the last check, so a refused load leaves the earlier program in place.
    b.hasSteps = hasSteps;
    b.id = id;
    b.lines = lines;
    return ok();
}

QByteArray CardSimPlb::start(int n, Buffer &b, const QList<QByteArray> &args, double now)
{
    qint64 repeats = 0;
    bool good = false;
    const double stepUs = args.value(2).trimmed().toDouble(&good);
    if (args.size() != 3 || !toInteger(args.at(1), &repeats) || repeats < 1 || !good || !std::isfinite(stepUs)
        || stepUs <= 0)
        return "[ERR] syntax";
    if (b.lines.isEmpty())
        return "[ERR] no program";
    if (b.running)
        return "[ERR] running";
    b.running = true;
    b.repeats = repeats;
    b.loops = 0;
    b.next = 0;
    b.due = now;
    b.step = stepUs / 1e6;
    // A finished run may have left switches waiting; they must not fire into the new one.
    b.switches.clear();
    // Lines due at the start time itself run before the reply.
    advance(n, b, now);
    return ok();
}

void CardSimPlb::stop(int n, Buffer &b, double now)
{
    // A run whose lines are finished can still have switches waiting, and stopping it has to
    // cancel those too.
    if (!b.running && b.switches.empty())
        return;
    b.running = false;
    b.switches.clear();
    run(n, "PLB STOP", now);
}

void CardSimPlb::advance(double now)
{
    // Buffers are caught up one after another, so the executor gets times in order within a buffer
    // but not across buffers.
    for (int n = 1; n <= bufferCount; ++n)
        advance(n, m_buffers[n], now);
}

void CardSimPlb::advance(int n, Buffer &b, double now)
{
    constexpr double never = std::numeric_limits<double>::infinity();
    for (;;) {
        const double lineAt = b.running ? b.due : never;
        const double switchAt = b.switches.empty() ? never : b.switches.begin()->first;
        if (std::min(lineAt, switchAt) > now)
            return;
        // On a tie the switch goes first, so the laser changes before the step due at the same
        // moment.
        if (switchAt <= lineAt) {
            // Copied, since the erase destroys the stored line.
            const QByteArray line = b.switches.begin()->second;
            b.switches.erase(b.switches.begin());
            run(n, line, switchAt);
            continue;
        }
        if (b.next >= b.lines.size()) {
            // A pass ends when its last step has run out.
            ++b.loops;
            b.next = 0;
            // A pass without steps takes no time: the rest of the loops would
            // do the same again, so they count at once.
            if (!b.hasSteps)
                b.loops = b.repeats;
            // The loop goes on after this: switches still waiting fire at their own times.
            if (b.loops >= b.repeats)
                b.running = false;
            continue;
        }
        const QByteArray &line = b.lines.at(b.next++);
        const double delayUs = switchDelayUs(line);
        if (delayUs > 0) {
            // With 100 µs steps, "M1D250" reached at 0 fires at 250 µs, between the steps at 200
            // and 300; due stays unchanged.
            b.switches.emplace(b.due + delayUs / 1e6, line);
            continue;
        }
        run(n, line, b.due);
        // Lines that are not steps leave due alone, so they share the time of the step after them.
        if (line.startsWith("G00"))
            b.due += b.step;
    }
}

void CardSimPlb::run(int n, const QByteArray &line, double seconds)
{
    // Without an executor the lines are dropped, but time and loop counts still advance.
    if (m_executor)
        m_executor(n, line, seconds);
}

const CardSimPlb::Buffer *CardSimPlb::find(int buffer) const
{
    return buffer >= 1 && buffer <= bufferCount ? &m_buffers[buffer] : nullptr;
}

QList<QByteArray> CardSimPlb::programLines(int buffer) const
{
    const Buffer *b = find(buffer);
    return b ? b->lines : QList<QByteArray>();
}

qint64 CardSimPlb::definedSize(int buffer) const
{
    const Buffer *b = find(buffer);
    return b ? b->size : 0;
}

QByteArray CardSimPlb::programId(int buffer) const
{
    const Buffer *b = find(buffer);
    return b ? b->id : QByteArray();
}

bool CardSimPlb::isRunning(int buffer) const
{
    const Buffer *b = find(buffer);
    return b && b->running;
}

qint64 CardSimPlb::loopsDone(int buffer) const
{
    const Buffer *b = find(buffer);
    return b ? b->loops : 0;
}
