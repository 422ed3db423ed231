#pragma once

// The serial exchange of the text-dialect laser drivers: a command and the
// bytes that arrive within its wait, under the model's exchange lock (waited
// for at most LaserReply::LockWaitMs). Every call gets a reply of its own, so
// the GUI thread and a worker that share a driver never read each other's
// buffer. Replies belong to their request: after a missed reply (none, not
// whole, or rejected by the driver) the next request first waits out the
// model's longest answer time, and what arrived meanwhile is discarded, so a
// late answer never passes for the next one's.

#include "lasers/HIRS232.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

class NamedLock;

class LaserTextLink
{
public:
    // The exchange lock is the process's named lock of lockName; an empty
    // name takes none.
    explicit LaserTextLink(const std::string &lockName);

    struct Reply
    {
        int count = -1;      // bytes that arrived; -1: nothing sent, the port is closed
        char text[256] = {}; // at most 255 of them, zero-terminated; "COMMUNICATION ERROR" when none came
        bool ok = false;     // accepted by the model's rules

        bool sent() const { return count >= 0; }
        // The reply buffer as operators see it: empty when nothing was sent.
        QString toString() const { return QString::fromLatin1(text); }
        void setCommunicationError();
    };

    // Stored for openPort; the transport is not touched.
    void configure(int port, const QString &settings);
    int port() const { return m_port; }
    QString settings() const { return m_settings; }

    // Hands port and settings to the transport (never opens it).
    bool applySettings();
    bool reopen() { return m_rs232.reopen(); }
    void close() { m_rs232.close(); }
    bool isOpen() const { return m_rs232.isOpen(); }
    HIRS232 &transport() { return m_rs232; }

    // Writes command and collects what arrives within waitMs (or the minimum
    // wait, if longer), holding the exchange lock throughout. A lock still
    // held by another exchange after LaserReply::LockWaitMs sends nothing
    // (count -1). With a line end set, a reply that is not exactly one line
    // ending in it counts as none (count 0, "COMMUNICATION ERROR").
    Reply exchange(const QByteArray &command, int waitMs);

    // The model's line end; empty (the default): any bytes are a reply.
    void setLineEnd(const QByteArray &end) { m_lineEnd = end; }
    QByteArray lineEnd() const { return m_lineEnd; }
    // How late the model may answer at most; the wait after a missed reply.
    void setLongestAnswer(int ms) { m_longestAnswerMs = ms < 0 ? 0 : ms; }
    int longestAnswer() const { return m_longestAnswerMs; }
    // The driver's own check refused the last reply (a wrong frame, length
    // or check byte): the next request waits as after a missed one.
    void rejectLast();
    // Whether bytes are exactly one line ending in end.
    static bool isOneLine(const QByteArray &bytes, const QByteArray &end);
    // Whether all count bytes of text (a reply) are printable ASCII but a
    // closing run of CR and LF: a garbled line (a NUL, a byte above 0x7E, a
    // control byte) is no text of a laser.
    static bool isPlainText(const char *text, int count);
    // Whether text is a number (an optional sign, digits, an optional
    // fraction, spaces that pad it) followed by exactly end: what a reply
    // read with atol or atof from its first character must be.
    static bool isNumberLine(const char *text, const char *end);

    static constexpr int DefaultLongestAnswerMs = 250;

    // Test hook: no reply wait is shorter than this. Tests that are not
    // about a laser's timing lengthen its 20 ms waits on a loaded machine.
    void setMinimumWait(int ms) { m_minimumWait = ms < 0 ? 0 : ms; }
    int minimumWait() const { return m_minimumWait; }

    // A number read from the first character, as atol, atoi and atof read
    // it, but never outside its type: integers saturate, and a reading that
    // is not finite is 0.
    static long leadingLong(const char *text);
    static int leadingInt(const char *text);
    static double leadingDouble(const char *text);
    // Saturating conversion of a long reading to an int field.
    static int toInt(long value);

private:
    // The link's turn, first come first served (a thread that sends again
    // at once never starves another), waited for at most ms.
    bool takeTurn(int ms);
    void giveTurn();
    // Marks a miss (from the exchange or the driver).
    void markMissed();
    // Under the turn: sleeps out the rest of the longest answer time after a miss.
    void awaitTurnaround();

    HIRS232 m_rs232;
    NamedLock *m_lock;
    std::mutex m_turnMutex; // guards the tickets
    std::condition_variable m_turnChanged;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;           // the ticket whose exchange may run
    std::set<quint64> m_abandoned;   // tickets whose wait ran out
    bool m_missed = false;           // under the turn, as the clock below
    std::mutex m_missMutex;          // a rejectLast() outside the turn
    QElapsedTimer m_missedClock;
    QByteArray m_lineEnd;
    int m_longestAnswerMs = DefaultLongestAnswerMs;
    int m_port = 0;
    QString m_settings;
    std::atomic<int> m_minimumWait{0};
};
