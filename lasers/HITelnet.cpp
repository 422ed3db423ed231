/*
 * Keeps one TCP socket to a device that takes text commands and lets several threads take turns on
 * it. telnetConnect and exchange both send with sendLocked, sleep for a fixed time and collect
 * with receiveLocked; no end of reply is looked for. One mutex is held for the whole of an
 * exchange, sleeps included, so even isConnected and host wait for a running one. The Locked
 * methods expect that mutex to be held already, and a descriptor of -1 means no connection.
 */
#include "lasers/HITelnet.h"

#include "common/KWait.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcTelnet, "varnok.lasers.telnet")

constexpr int discardLimit = 65536; // an endless stream cannot hold a command

// A non-blocking connect to one address, given up at the deadline.
int connectTo(const addrinfo *a, const QElapsedTimer &clock, int *error)
{
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
        return fd;
    if (errno != EINPROGRESS) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    // The clock covers the whole connection attempt, so each pass polls only for what is left of
    // it; a signal that interrupts poll does not start the wait anew.
    for (;;) {
        const qint64 left = HITelnet::ConnectTimeoutMs - clock.elapsed();
        if (left <= 0) {
            *error = ETIMEDOUT;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = ETIMEDOUT;
            break;
        }
        // A failed connect makes the socket writable too, so SO_ERROR has to tell success from
        // refusal.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0)
            soError = errno;
        if (soError == 0)
            return fd;
        *error = soError;
        break;
    }
    ::close(fd);
    return -1;
}

} // namespace

HITelnet::HITelnet(QObject *parent) : QObject(parent)
{
}

HITelnet::~HITelnet()
{
    close();
}

void HITelnet::setHost(QString host, int port)
{
    QMutexLocker locker(&m_mutex);
    m_host = host;
    m_port = port;
}

QString HITelnet::host() const
{
    QMutexLocker locker(&m_mutex);
    return m_host;
}

int HITelnet::port() const
{
    QMutexLocker locker(&m_mutex);
    return m_port;
}

bool HITelnet::isConnected() const
{
    QMutexLocker locker(&m_mutex);
    return m_fd >= 0;
}

void HITelnet::close()
{
    QMutexLocker locker(&m_mutex);
    closeLocked();
}

void HITelnet::closeLocked()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool HITelnet::telnetConnect()
{
    QMutexLocker locker(&m_mutex);
    closeLocked();
    const QByteArray host = m_host.trimmed().toUtf8();
    if (host.isEmpty() || m_port < 1 || m_port > 65535) {
        qCWarning(lcTelnet, "telnet: no host or port to connect to (\"%s\", %d)", host.constData(), m_port);
        return false;
    }
    // Started before the lookup, so a name that takes 1000 ms to resolve leaves 2000 ms for
    // connecting.
    QElapsedTimer clock;
    clock.start();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.constData(), QByteArray::number(m_port).constData(), &hints, &found);
    if (rc != 0) {
        qCWarning(lcTelnet, "telnet: cannot resolve %s: %s", host.constData(), gai_strerror(rc));
        return false;
    }
    int error = 0;
    // Takes the first address that connects. One that stays silent can use up the whole time, and
    // the later ones are then not tried.
    for (const addrinfo *a = found; a && m_fd < 0 && clock.elapsed() < ConnectTimeoutMs; a = a->ai_next)
        m_fd = connectTo(a, clock, &error);
    ::freeaddrinfo(found);
    if (m_fd < 0) {
        qCWarning(lcTelnet, "telnet: cannot connect to %s:%d: %s", host.constData(), m_port,
                  strerror(error ? error : ETIMEDOUT));
        return false;
    }
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    static const char greeting[] = "UserStatus\r\n";
    if (sendLocked(greeting, int(sizeof greeting - 1))) {
        KWait::sleep(ConnectWaitMs);
        char status[ConnectReplySize + 1] = {};
        receiveLocked(status, ConnectReplySize);
    }
    return true;
}

int HITelnet::exchange(const char *command, int count, int waitMs, char *reply, int most)
{
    QMutexLocker locker(&m_mutex);
    if (m_fd < 0 || count < 0 || (count > 0 && !command))
        return -1;
    // If the silent exchange ended 120 ms ago, 380 ms are slept. This is wall-clock time, so a
    // clock set back would give a huge remainder; qMin caps it at 500 ms.
    if (m_missed) {
        m_missed = false;
        const qint64 left = TurnaroundMs - (QDateTime::currentMSecsSinceEpoch() - m_missedAtMs);
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(left, TurnaroundMs)));
    }
    receiveLocked(nullptr, discardLimit);
    // Dropping the old input may have found the peer gone and closed the socket, hence the second
    // look at m_fd.
    if (m_fd < 0 || !sendLocked(command, count))
        return -1;
    KWait::sleep(waitMs);
    const int n = reply && most > 0 ? receiveLocked(reply, most) : 0;
    // A caller that passes 0 for most wants no reply, so its empty result is not a miss.
    if (n == 0 && most > 0) {
        m_missed = true;
        m_missedAtMs = QDateTime::currentMSecsSinceEpoch();
    }
    return n;
}

bool HITelnet::sendLocked(const char *data, int count)
{
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    while (done < count) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; SIGPIPE would by
        // default end the process.
        const ssize_t w = ::send(m_fd, data + done, size_t(count - done), MSG_NOSIGNAL);
        if (w > 0) {
            done += int(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // A full send buffer is waited for within one limit of 1000 ms for the whole command. The
        // result of poll is not needed, as the next send shows whether there is room.
        const qint64 left = SendTimeoutMs - clock.elapsed();
        if (w < 0 && errno == EAGAIN && left > 0) {
            pollfd p{m_fd, POLLOUT, 0};
            ::poll(&p, 1, int(left));
            continue;
        }
        qCWarning(lcTelnet, "telnet: %s:%d: sending failed: %s", qPrintable(m_host), m_port,
                  w < 0 ? strerror(errno) : "nothing taken");
        closeLocked();
        return false;
    }
    return true;
}

int HITelnet::receiveLocked(char *buffer, int most)
{
    char scratch[4096];
    int n = 0;
    // Takes what the kernel already holds, without waiting, until it runs dry, most is reached or
    // the peer closes. The close shows as a recv of 0, and bytes taken before it are still
    // returned.
    while (m_fd >= 0 && n < most) {
        char *to = buffer ? buffer + n : scratch;
        const int room = buffer ? most - n : qMin(int(sizeof scratch), most - n);
        const ssize_t r = ::recv(m_fd, to, size_t(room), MSG_DONTWAIT);
        if (r > 0) {
            n += int(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        qCWarning(lcTelnet, "telnet: %s:%d closed the connection", qPrintable(m_host), m_port);
        closeLocked();
    }
    return n;
}

bool telnetCommand(HITelnet *socket, const char *command, int count, char *reply, int replySize)
{
    if (!command || count < 0)
        return false;
    qInfo("CmdText=%s", QByteArray(command, count).constData());
    char none[1];
    if (!reply || replySize <= 0) {
        reply = none;
        replySize = 1;
    }
    const int n = socket ? socket->exchange(command, count, HITelnet::CommandWaitMs, reply, replySize - 1) : -1;
    // exchange fills at most replySize - 1 bytes, so the terminator fits; the -1 of a failure
    // becomes index 0, an empty string.
    reply[qMax(n, 0)] = 0;
    return n >= 0;
}
