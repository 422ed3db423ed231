#pragma once

// The serial exchange of the text-dialect laser drivers: a command and the
// bytes that arrive within its wait, under the model's exchange lock. Every
// call gets a reply of its own, so the GUI thread and a worker that share a
// driver never read each other's buffer.

#include "lasers/HIRS232.h"

#include <QByteArray>
#include <QString>
#include <atomic>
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
    // wait, if longer), holding the exchange lock throughout.
    Reply exchange(const QByteArray &command, int waitMs);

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
    HIRS232 m_rs232;
    NamedLock *m_lock;
    int m_port = 0;
    QString m_settings;
    std::atomic<int> m_minimumWait{0};
};
