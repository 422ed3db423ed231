/*
 * Turns raw reply bytes into C strings and numbers for the drivers. exchange takes the lock,
 * writes the command and passes on to read, which collects the bytes and lets copy fill the
 * buffer. The parsing helpers then work on that text and accept null.
 */
#include "lasers/LaserReply.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/HIRS232.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

int LaserReply::copy(const QByteArray &reply, char *buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    std::memset(buffer, 0, size_t(size));
    if (reply.isEmpty()) {
        // The text is in the buffer but the count stays 0, so callers can tell it from a real
        // reply.
        std::strncpy(buffer, communicationError(), size_t(size - 1));
        return 0;
    }
    // The last byte stays zero as terminator: 200 bytes into a buffer of 128 leave 127.
    const int n = qMin(reply.size(), size - 1);
    std::memcpy(buffer, reply.constData(), size_t(n));
    return n;
}

int LaserReply::read(HIRS232 &port, quint8 waitMs, char *buffer, int size)
{
    QByteArray reply;
    port.readFor(reply, waitMs);
    return copy(reply, buffer, size);
}

int LaserReply::exchange(HIRS232 &port, NamedLock *lock, const QByteArray &command, quint8 waitMs, char *buffer,
                         int size)
{
    if (!port.isOpen()) {
        copy(QByteArray(), buffer, size);
        return -1;
    }
    // Held until the reply is read, so no other holder of this lock can write in between.
    NamedLock::Guard guard(lock, LockWaitMs);
    if (!guard.held()) {
        copy(QByteArray(), buffer, size);
        return -1;
    }
    port.write(command);
    return read(port, waitMs, buffer, size);
}

const char *LaserReply::afterEquals(const char *text)
{
    if (!text)
        return nullptr;
    const char *eq = std::strchr(text, '=');
    // Only the first sign counts: "A=1=2" gives "1=2", and "A=" gives an empty string, which
    // parses as 0.
    return eq ? eq + 1 : nullptr;
}

double LaserReply::doubleAfterEquals(const char *text)
{
    const char *value = afterEquals(text);
    if (!value)
        return 0;
    const double v = parseDoubleC(value);
    return std::isfinite(v) ? v : 0; // "nan" and "inf" are garbage here, not readings
}

long LaserReply::longAfterEquals(const char *text)
{
    const char *value = afterEquals(text);
    if (!value)
        return 0;
    errno = 0;
    return std::strtol(value, nullptr, 10); // saturates at LONG_MIN/LONG_MAX
}

int LaserReply::intAfterEquals(const char *text)
{
    const long v = longAfterEquals(text);
    // Limits instead of wrapping where long is wider than int.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

bool LaserReply::isRefusal(const char *text)
{
    // Compares the first five characters, in capitals, so any text may follow.
    return text && (std::strncmp(text, "LOCAL", 5) == 0 || std::strncmp(text, "ERROR", 5) == 0);
}
