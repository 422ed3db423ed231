/*
 * Plays lasers on pseudo-terminals: addLaser opens a pty, links its slave as COM<n> in the serial
 * folder and watches the master with two notifiers. Bytes from a driver go through readMaster to
 * the laser's responder, its answer through applyFaults, and the resulting pieces through schedule
 * and flushOutput back to the master. Each request becomes an exchange that is done once its
 * pieces are written. m_mutex guards the state shared with callers on other threads, and m_changed
 * wakes waitForExchanges. The serial folder must be set before a laser is added.
 */
#include "tools/lasersim/LaserSimEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

constexpr int readChunk = 4096;
constexpr int maxUnansweredInput = 4096; // a laser's receive buffer

// Keeps the length and spoils two bytes of three: "OK\\r\\n" keeps its O, gets 0 for the K and
// 0x8D for the CR, and keeps the LF.
QByteArray garbled(const QByteArray &answer)
{
    // The length is given because the literal starts with a NUL, where a plain string constructor
    // would stop.
    if (answer.isEmpty())
        return QByteArray("\x00\xff\x80?", 4);
    QByteArray out = answer;
    for (int i = 0; i < out.size(); ++i) {
        if (i % 3 == 1)
            out[i] = '\0';
        else if (i % 3 == 2)
            out[i] = char(uchar(out.at(i)) | 0x80);
    }
    return out;
}

// Repeats the pattern and cuts the last copy to reach exactly size bytes: "ab" with size 5 gives
// "ababa". The unit is not empty, or the loop would not end.
QByteArray flood(const QByteArray &pattern, int size)
{
    const QByteArray unit = pattern.isEmpty() ? QByteArray("#") : pattern;
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out.append(unit.left(size - out.size()));
    return out;
}

} // namespace

// State of one simulated laser. addLaser creates it and removeLaser frees it together with its
// notifiers and both descriptors.
struct LaserSimEngine::Laser
{
    int com = 0;
    int serial = 0; // tells a re-added laser from its predecessor
    int master = -1;
    int slave = -1; // kept open so the master never sees a hang-up between driver opens
    QString link;
    QString slaveName;
    std::unique_ptr<LaserSimResponder> responder;
    QSocketNotifier *readNotifier = nullptr;
    QSocketNotifier *writeNotifier = nullptr;
    QByteArray input;
    qint64 lastInputNs = 0;
    // A piece of an answer whose time has come; bytes shrinks as the pty takes them.
    struct Pending
    {
        int exchange;
        QByteArray bytes;
    };
    QList<Pending> output;
    QList<LaserSimFault> faults;
    int replyDelayMs = 0;
    QList<LaserSimRecord> records;
    QList<LaserSimExchange> exchanges;
    QByteArray lastAnswer;      // the responder's answer to the latest request, before faults
    QMap<int, int> outstanding; // exchange number -> pieces not yet written
    int exchangeBase = 0;       // number of the first exchange in the list
};

LaserSimEngine::LaserSimEngine(QObject *parent) : QObject(parent)
{
    m_serialDir = QString::fromLocal8Bit(qgetenv("VARNOK_SERIAL_DIR"));
}

LaserSimEngine::~LaserSimEngine()
{
    // A copy of the keys, because removeLaser changes the map during the loop.
    const QList<int> coms = m_lasers.keys();
    for (int com : coms)
        removeLaser(com);
}

// A steady clock, so intervals survive a change of the system time; the values are not times of
// day.
qint64 LaserSimEngine::nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LaserSimEngine::setSerialDir(const QString &dir)
{
    QMutexLocker locker(&m_mutex);
    m_serialDir = dir;
}

QString LaserSimEngine::serialDir() const
{
    QMutexLocker locker(&m_mutex);
    return m_serialDir;
}

// The caller must hold m_mutex. Gives nullptr for a number that has no laser.
LaserSimEngine::Laser *LaserSimEngine::laserLocked(int com) const
{
    return m_lasers.value(com, nullptr);
}

bool LaserSimEngine::addLaser(int com, std::unique_ptr<LaserSimResponder> responder)
{
    static int serials = 0;
    if (!responder || com < 1)
        return false;
    // Frees the number and its link first, so a failure further down leaves this com without a
    // laser.
    removeLaser(com);
    const QString dir = serialDir();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    const QString link = dir + QStringLiteral("/COM%1").arg(com);
    const QFileInfo existing(link);
    // The link test comes first because exists() follows the link and is false for one left
    // dangling by an earlier run.
    if (existing.isSymLink())
        QFile::remove(link);
    else if (existing.exists())
        return false; // not ours to replace

    // Raw mode from the start: otherwise the terminal would echo the laser's answers back to it
    // and change CR and LF on the way.
    termios tio{};
    ::cfmakeraw(&tio);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, &tio, nullptr) != 0)
        return false;
    char name[256] = {};
    if (::ptsname_r(master, name, sizeof name) != 0) {
        ::close(master);
        ::close(slave);
        return false;
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    if (!QFile::link(QString::fromLocal8Bit(name), link)) {
        ::close(master);
        ::close(slave);
        return false;
    }

    // Created after the last step that can fail, so the failure branches above have just the two
    // descriptors to close.
    auto *laser = new Laser;
    laser->com = com;
    laser->serial = ++serials;
    laser->master = master;
    laser->slave = slave;
    laser->link = link;
    laser->slaveName = QString::fromLocal8Bit(name);
    laser->responder = std::move(responder);
    laser->readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    laser->writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    // A pty is nearly always ready for writing; left on with nothing to send, this notifier would
    // fire without pause.
    laser->writeNotifier->setEnabled(false);
    // Both lambdas hold the raw pointer, which works because removeLaser deletes the notifiers
    // before the Laser.
    connect(laser->readNotifier, &QSocketNotifier::activated, this, [this, laser] { readMaster(laser); });
    connect(laser->writeNotifier, &QSocketNotifier::activated, this, [this, laser] {
        QMutexLocker locker(&m_mutex);
        flushOutput(laser);
    });
    QMutexLocker locker(&m_mutex);
    m_lasers.insert(com, laser);
    return true;
}

void LaserSimEngine::removeLaser(int com)
{
    Laser *laser = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        // Once out of the map, the laser is no longer found by delayed pieces or by other callers,
        // and the rest can be torn down without the lock.
        laser = m_lasers.take(com);
        m_changed.wakeAll();
    }
    if (!laser)
        return;
    // The notifiers go before the descriptors are closed, so they do not watch a closed or reused
    // number.
    delete laser->readNotifier;
    delete laser->writeNotifier;
    ::close(laser->master);
    ::close(laser->slave);
    // The link is removed only while it still points to this pty; one that was replaced meanwhile
    // is left alone.
    if (QFileInfo(laser->link).symLinkTarget() == laser->slaveName)
        QFile::remove(laser->link);
    delete laser;
}

QString LaserSimEngine::linkPath(int com) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    return laser ? laser->link : QString();
}

QString LaserSimEngine::slaveName(int com) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    return laser ? laser->slaveName : QString();
}

bool LaserSimEngine::slaveTermios(int com, termios *out) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    // On a pty the master reports the slave's settings, so this shows the line settings the driver
    // chose.
    return laser && out && ::tcgetattr(laser->master, out) == 0;
}

bool LaserSimEngine::withResponder(int com, const std::function<void(LaserSimResponder &)> &fn)
{
    QMutexLocker locker(&m_mutex);
    Laser *laser = laserLocked(com);
    if (!laser)
        return false;
    // Runs with m_mutex held, so fn must not call engine methods that lock it.
    fn(*laser->responder);
    return true;
}

void LaserSimEngine::addFault(int com, const LaserSimFault &fault)
{
    QMutexLocker locker(&m_mutex);
    if (Laser *laser = laserLocked(com))
        laser->faults.append(fault);
}

void LaserSimEngine::clearFaults(int com)
{
    QMutexLocker locker(&m_mutex);
    if (Laser *laser = laserLocked(com))
        laser->faults.clear();
}

QList<LaserSimFault> LaserSimEngine::faults(int com) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    // A copy with the counters as they stand now: applyFaults counts skip and times down in the
    // stored list.
    return laser ? laser->faults : QList<LaserSimFault>();
}

void LaserSimEngine::setFaults(int com, const QList<LaserSimFault> &faults)
{
    QMutexLocker locker(&m_mutex);
    if (Laser *laser = laserLocked(com))
        laser->faults = faults;
}

void LaserSimEngine::setReplyDelay(int com, int ms)
{
    QMutexLocker locker(&m_mutex);
    if (Laser *laser = laserLocked(com))
        laser->replyDelayMs = qMax(0, ms);
}

void LaserSimEngine::setTimeScale(double factor)
{
    QMutexLocker locker(&m_mutex);
    // A negative factor or NaN falls back to 1; 0 is allowed and makes each piece go out at once.
    m_timeScale = factor >= 0 ? factor : 1.0;
}

void LaserSimEngine::setStaleInputMs(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_staleMs = qMax(0, ms);
}

QList<LaserSimRecord> LaserSimEngine::records(int com) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    return laser ? laser->records : QList<LaserSimRecord>();
}

QList<LaserSimExchange> LaserSimEngine::exchanges(int com) const
{
    QMutexLocker locker(&m_mutex);
    const Laser *laser = laserLocked(com);
    return laser ? laser->exchanges : QList<LaserSimExchange>();
}

// Joins the driver's bytes in order of arrival, including those later dropped from the input as
// stale or too long.
QByteArray LaserSimEngine::received(int com) const
{
    QMutexLocker locker(&m_mutex);
    QByteArray out;
    if (const Laser *laser = laserLocked(com))
        for (const LaserSimRecord &r : laser->records)
            if (r.direction == LaserSimRecord::FromDriver)
                out += r.bytes;
    return out;
}

void LaserSimEngine::clearRecords(int com)
{
    QMutexLocker locker(&m_mutex);
    if (Laser *laser = laserLocked(com)) {
        laser->records.clear();
        // Numbers keep counting across a clear: after three exchanges the base goes from 0 to 3. A
        // late piece of exchange 1 then gets index -2 and flushOutput leaves the new list alone.
        laser->exchangeBase += laser->exchanges.size();
        laser->exchanges.clear();
    }
}

// Waits until at least count exchanges are listed and all listed ones are done, not just the first
// count. Call it from a thread other than the engine's, whose notifiers and timers have to run
// meanwhile.
bool LaserSimEngine::waitForExchanges(int com, int count, int timeoutMs) const
{
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1000000;
    QMutexLocker locker(&m_mutex);
    for (;;) {
        if (const Laser *laser = laserLocked(com)) {
            bool allDone = laser->exchanges.size() >= count;
            for (const LaserSimExchange &e : laser->exchanges)
                allDone = allDone && e.done;
            if (allDone)
                return true;
        }
        // Rounded down, so less than a millisecond left counts as timed out.
        const qint64 left = (deadline - nowNs()) / 1000000;
        if (left <= 0)
            return false;
        // Releases the mutex while waiting; the loop then tests again, since a wake-up tells of
        // some change and not of the awaited one.
        m_changed.wait(&m_mutex, ulong(left));
    }
}

// Turns one answer into pieces of delay and bytes. The first fault that matches and is not
// skipping decides alone; without one the answer goes out whole.
QList<QPair<int, QByteArray>> LaserSimEngine::applyFaults(Laser *laser, const QByteArray &request,
                                                          const LaserSimAnswer &answer)
{
    const int base = answer.delayMs + laser->replyDelayMs;
    QList<QPair<int, QByteArray>> pieces;
    for (LaserSimFault &f : laser->faults) {
        // times 0 is used up and a negative value does not run out. An empty match fits any
        // request.
        if (f.times == 0 || !request.startsWith(f.match))
            continue;
        // With skip 2 the fault lets two matching requests pass and acts on the third; later
        // faults in the list still get their chance at the skipped ones.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.times > 0)
            --f.times;
        // An at beyond the answer is cut to its length: 10 on a 4-byte answer becomes 4, and a
        // Split then has an empty second piece.
        const int at = qBound(0, f.at, answer.bytes.size());
        switch (f.kind) {
        case LaserSimFault::Delay: pieces.append({base + f.delayMs, answer.bytes}); break;
        case LaserSimFault::Split:
            pieces.append({base, answer.bytes.left(at)});
            pieces.append({base + f.delayMs, answer.bytes.mid(at)});
            break;
        // No pieces at all, so readMaster marks the exchange done at once with nothing planned.
        case LaserSimFault::Silence: break;
        case LaserSimFault::Cut: pieces.append({base, answer.bytes.left(at)}); break;
        case LaserSimFault::Garble:
            pieces.append({base, f.bytes.isEmpty() ? garbled(answer.bytes) : f.bytes});
            break;
        case LaserSimFault::Flood:
            pieces.append({base, flood(f.bytes.isEmpty() ? answer.bytes : f.bytes, qMax(0, f.size))});
            break;
        case LaserSimFault::Replace: pieces.append({base, f.bytes}); break;
        // One piece per byte: with base 0 and delayMs 20 they are due at 0, 20, 40 ms and so on.
        case LaserSimFault::Trickle: {
            const QByteArray bytes = f.bytes.isEmpty() ? answer.bytes : flood(f.bytes, qMax(0, f.size));
            for (int i = 0; i < bytes.size(); ++i)
                pieces.append({base + i * f.delayMs, bytes.mid(i, 1)});
            break;
        }
        // Still the answer to the request before, because readMaster updates lastAnswer after this
        // call; empty for the first request.
        case LaserSimFault::Previous: pieces.append({base, laser->lastAnswer}); break;
        }
        return pieces;
    }
    pieces.append({base, answer.bytes});
    return pieces;
}

void LaserSimEngine::readMaster(Laser *laser)
{
    struct Answered
    {
        QByteArray request;
        QByteArray answer;
    };
    // Collected under the lock and emitted after it is released, so a directly connected slot can
    // call locking methods such as records().
    QList<Answered> answered;
    {
        QMutexLocker locker(&m_mutex);
        char buffer[readChunk];
        // Reads until the non-blocking master has no more; EAGAIN is the normal way out.
        for (;;) {
            const ssize_t r = ::read(laser->master, buffer, sizeof buffer);
            if (r > 0) {
                const qint64 now = nowNs();
                laser->records.append({now, LaserSimRecord::FromDriver, QByteArray(buffer, int(r))});
                // A partial request followed by too long a pause is dropped, so its remains do not
                // spoil the next one.
                if (!laser->input.isEmpty() && now - laser->lastInputNs > qint64(m_staleMs) * 1000000)
                    laser->input.clear();
                laser->input.append(buffer, int(r));
                laser->lastInputNs = now;
                continue;
            }
            if (r < 0 && errno == EINTR)
                continue;
            // Left on, the notifier would keep firing for a descriptor that has nothing more to
            // give.
            if (r == 0 || (r < 0 && errno != EAGAIN))
                laser->readNotifier->setEnabled(false); // the pty is gone
            break;
        }

        // One read may hold several requests, so the responder is asked until it takes nothing; an
        // unfinished request stays in input for the next read.
        while (!laser->input.isEmpty()) {
            LaserSimAnswer answer;
            int n = laser->responder->respond(laser->input, answer);
            if (n <= 0)
                break;
            n = qMin(n, laser->input.size());
            const QByteArray request = laser->input.left(n);
            laser->input.remove(0, n);

            const int number = laser->exchangeBase + laser->exchanges.size();
            LaserSimExchange exchange;
            exchange.request = request;
            exchange.requestNs = laser->lastInputNs;
            const auto pieces = applyFaults(laser, request, answer);
            laser->lastAnswer = answer.bytes;
            int count = 0;
            for (const auto &piece : pieces) {
                exchange.planned += piece.second;
                count += piece.second.isEmpty() ? 0 : 1;
            }
            exchange.done = count == 0;
            laser->exchanges.append(exchange);
            // The exchange and its count must be in place before schedule runs: a piece without
            // delay is written right there, and flushOutput looks up both.
            if (count > 0)
                laser->outstanding.insert(number, count);
            // The scale covers the whole delay: 100 ms at 0.5 becomes 50.
            for (const auto &piece : pieces)
                if (!piece.second.isEmpty())
                    schedule(laser->com, number, piece.second, int(piece.first * m_timeScale));
            answered.append({request, exchange.planned});
        }
        // What remains here was not accepted as a request; past the limit it is dropped whole.
        if (laser->input.size() > maxUnansweredInput)
            laser->input.clear();
        m_changed.wakeAll();
    }
    for (const Answered &a : answered)
        emit requestAnswered(laser->com, a.request, a.answer);
}

// Engine thread, under the lock.
void LaserSimEngine::schedule(int com, int exchange, const QByteArray &bytes, int delayMs)
{
    Laser *laser = laserLocked(com);
    if (!laser)
        return;
    // Pieces join the output when they fall due, so an undelayed answer can overtake an earlier
    // one that is still waiting.
    if (delayMs <= 0) {
        laser->output.append({exchange, bytes});
        flushOutput(laser);
        return;
    }
    // The timer keeps com and serial instead of the pointer: by the time it fires the laser may be
    // gone or another may have taken its number.
    const int serial = laser->serial;
    QTimer::singleShot(delayMs, Qt::PreciseTimer, this, [this, com, serial, exchange, bytes] {
        QMutexLocker locker(&m_mutex);
        Laser *laser = laserLocked(com);
        if (!laser || laser->serial != serial)
            return;
        laser->output.append({exchange, bytes});
        flushOutput(laser);
    });
}

// Engine thread, under the lock. Writes what the pty takes; the rest waits
// for the write notifier.
void LaserSimEngine::flushOutput(Laser *laser)
{
    while (!laser->output.isEmpty()) {
        Laser::Pending &front = laser->output.first();
        const ssize_t w = ::write(laser->master, front.bytes.constData(), size_t(front.bytes.size()));
        if (w < 0 && errno == EINTR)
            continue;
        // A full pty ends the loop here and the rest stays queued.
        if (w <= 0)
            break;
        const qint64 now = nowNs();
        const QByteArray written = front.bytes.left(int(w));
        laser->records.append({now, LaserSimRecord::ToDriver, written});
        // Out of range when clearRecords dropped the exchange meanwhile; the bytes are still sent
        // and recorded.
        const int index = front.exchange - laser->exchangeBase;
        if (index >= 0 && index < laser->exchanges.size()) {
            LaserSimExchange &e = laser->exchanges[index];
            e.reply += written;
            e.replyNs = now;
        }
        // After a partial write the remainder stays at the front, which keeps the byte order.
        front.bytes.remove(0, int(w));
        if (!front.bytes.isEmpty())
            continue;
        // Copied because removeFirst ends the life of the entry that front refers to.
        const int exchange = front.exchange;
        laser->output.removeFirst();
        auto it = laser->outstanding.find(exchange);
        // The count falls by one per finished piece, and the last one completes the exchange.
        if (it != laser->outstanding.end() && --it.value() <= 0) {
            laser->outstanding.erase(it);
            if (index >= 0 && index < laser->exchanges.size())
                laser->exchanges[index].done = true;
        }
    }
    laser->writeNotifier->setEnabled(!laser->output.isEmpty());
    m_changed.wakeAll();
}
