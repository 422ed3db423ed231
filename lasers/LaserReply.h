#pragma once

// How the laser drivers read text replies: the bytes that arrived within the
// wait are copied into a zeroed buffer (at most its size - 1 bytes, so it
// stays a C string), "COMMUNICATION ERROR" stands there when nothing came,
// and a value is the number after the first "=", read in the C locale.

#include <QByteArray>
#include <QtGlobal>

class HIRS232;
class NamedLock;

class LaserReply
{
public:
    static const char *communicationError() { return "COMMUNICATION ERROR"; }

    // Zeroes buffer and copies reply into it; with no byte writes
    // "COMMUNICATION ERROR" instead. Returns the count of reply bytes copied.
    static int copy(const QByteArray &reply, char *buffer, int size);

    // What arrives on the port within waitMs, copied as copy() does.
    static int read(HIRS232 &port, quint8 waitMs, char *buffer, int size);

    // One command and its reply under the model's exchange lock (null: none).
    // -1 and nothing sent when the port is not open or the lock stays held
    // by another exchange past LockWaitMs; else the reply's count.
    static int exchange(HIRS232 &port, NamedLock *lock, const QByteArray &command, quint8 waitMs, char *buffer,
                        int size);

    // The text after the first "=", or null.
    static const char *afterEquals(const char *text);
    // The number after the first "=": 0 when there is none or it does not
    // parse (as the C conversions read it), never a value outside the type.
    static double doubleAfterEquals(const char *text);
    static long longAfterEquals(const char *text);
    static int intAfterEquals(const char *text);

    // The longest wait for a laser's exchange lock: a lock that another
    // thread or process holds longer (a hung peer, a stray lock file) fails
    // the call instead of freezing it.
    static constexpr int LockWaitMs = 1000;

    // A refusal of the UV family: the reply begins with "LOCAL" or "ERROR".
    static bool isRefusal(const char *text);
};
