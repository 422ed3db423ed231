#pragma once

// The simulated laser sources: one pty pair per laser, its slave linked as
// $VARNOK_SERIAL_DIR/COM<n> so that a driver opens "COM<n>" as on a machine,
// its master served by the laser's responder on the engine's event loop.
// Replies go out at once or delayed, or bent by injected faults. Every byte is
// recorded with its time, and the slave's termios settings can be read back.
// Methods marked "engine thread" must run there (LaserSimRunner does that);
// all others are thread-safe.

#include "tools/lasersim/LaserSimResponder.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <termios.h>

// One injected fault: acts on the answers to requests that begin with
// `match` (empty: every request), after `skip` of them went through
// normally, for `times` requests (-1: for ever).
struct LaserSimFault
{
    enum Kind {
        Delay,   // the answer delayMs later than it would go
        Split,   // `at` bytes of the answer, the rest delayMs later
        Silence, // no answer
        Cut,     // only the first `at` bytes; the rest never comes
        Garble,  // `bytes` in place of the answer, or the answer with NULs and bytes above 0x7F mixed in
        Flood,   // `size` bytes made of `bytes` (or of the answer) in place of the answer
        Replace, // `bytes` in place of the answer
        Trickle, // the answer (or `size` bytes of `bytes`) one byte at a time, delayMs apart
        Previous // the answer meant for the request before this one (none for the first)
    };
    Kind kind = Delay;
    QByteArray match;
    int skip = 0;
    int times = 1;
    int delayMs = 0;
    int at = 1;
    int size = 8192;
    QByteArray bytes;
};

// Bytes that crossed the line, as the master saw them.
struct LaserSimRecord
{
    enum Direction { FromDriver, ToDriver };
    qint64 timeNs = 0; // steady clock (CLOCK_MONOTONIC), comparable across processes
    Direction direction = FromDriver;
    QByteArray bytes;
};

// One request and what went back for it.
struct LaserSimExchange
{
    QByteArray request;
    QByteArray reply;     // bytes written so far
    QByteArray planned;   // the whole answer after faults
    qint64 requestNs = 0; // arrival of the request's last chunk
    qint64 replyNs = -1;  // when its last reply byte was written; -1 none yet
    bool done = false;    // every planned byte written (or nothing planned)
};

class LaserSimEngine : public QObject
{
    Q_OBJECT

public:
    explicit LaserSimEngine(QObject *parent = nullptr);
    ~LaserSimEngine() override;

    // Folder of the COM<n> links; defaults to $VARNOK_SERIAL_DIR.
    void setSerialDir(const QString &dir);
    QString serialDir() const;

    // Engine thread. Opens a pty pair, links its slave as COM<com> and serves
    // it with the responder. False when the link or pty cannot be made.
    bool addLaser(int com, std::unique_ptr<LaserSimResponder> responder);
    // Engine thread. Closes the pty and removes the link.
    void removeLaser(int com);

    QString linkPath(int com) const;
    QString slaveName(int com) const; // /dev/pts/<n>
    // The slave's settings as the driver left them (tcgetattr on the master).
    bool slaveTermios(int com, termios *out) const;

    // Runs fn on the laser's responder under the engine lock.
    bool withResponder(int com, const std::function<void(LaserSimResponder &)> &fn);

    void addFault(int com, const LaserSimFault &fault);
    void clearFaults(int com);
    // The faults still to act, their skips and times as counted down so far;
    // setFaults puts such a list back, so a request can be made again under
    // the same faults.
    QList<LaserSimFault> faults(int com) const;
    void setFaults(int com, const QList<LaserSimFault> &faults);
    // Added to every answer's own delay.
    void setReplyDelay(int com, int ms);
    void setTimeScale(double factor);
    // Unanswered input older than this is dropped when new bytes arrive.
    void setStaleInputMs(int ms);

    QList<LaserSimRecord> records(int com) const;
    QList<LaserSimExchange> exchanges(int com) const;
    QByteArray received(int com) const; // every byte from the driver, in order
    void clearRecords(int com);
    // Waits until the laser has at least count exchanges and all their
    // answers are out. False on time-out.
    bool waitForExchanges(int com, int count, int timeoutMs) const;

    static qint64 nowNs();

signals:
    // Engine thread: a request was taken; `answer` is what will go out.
    void requestAnswered(int com, const QByteArray &request, const QByteArray &answer);

private:
    struct Laser;
    Laser *laserLocked(int com) const;
    void readMaster(Laser *laser);
    void flushOutput(Laser *laser);
    void schedule(int com, int exchange, const QByteArray &bytes, int delayMs);
    QList<QPair<int, QByteArray>> applyFaults(Laser *laser, const QByteArray &request, const LaserSimAnswer &answer);

    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    QString m_serialDir;
    double m_timeScale = 1.0;
    int m_staleMs = 200;
    QMap<int, Laser *> m_lasers;
};
