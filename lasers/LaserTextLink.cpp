#include "lasers/LaserTextLink.h"

#include "common/CLocaleFormat.h"
#include "common/NamedLock.h"
#include "lasers/LaserReply.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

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
        NamedLock::Guard guard(m_lock);
        m_rs232.write(command);
        // The transport waits at most 255 ms per call; a longer test wait is read in steps.
        int left = qMax(waitMs, int(m_minimumWait));
        do {
            const int step = qMin(left, 255);
            m_rs232.readFor(bytes, quint8(step));
            left -= step;
        } while (left > 0);
    }
    reply.count = LaserReply::copy(bytes, reply.text, int(sizeof reply.text));
    return reply;
}

long LaserTextLink::leadingLong(const char *text)
{
    if (!text)
        return 0;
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
    return std::isfinite(v) ? v : 0;
}

int LaserTextLink::toInt(long value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : int(value);
}
