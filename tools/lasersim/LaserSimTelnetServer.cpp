/*
 * Serves a line-based TCP service on the loopback address, with one thread that polls the
 * listener, all connections and a wake pipe. Each line received is recorded as a command, and the
 * current mode decides its answer, which waits in pending until due, moves to output and leaves as
 * the socket takes it. The settings, the command list and the counters are shared with the callers
 * under m_mutex, and m_changed wakes those who wait. A command counts as answered once its reply
 * is handed to the socket, needs none or can no longer be sent. start() and stop() frame the
 * thread's life.
 */
#include "tools/lasersim/LaserSimTelnetServer.h"

#include "tools/lasersim/LaserSimEngine.h"
#include "tools/lasersim/LaserSimResponder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int maxLineBytes = 4096; // a telnet service's line buffer

QByteArray repeated(const QByteArray &pattern, int size)
{
    // An empty pattern would add nothing and the loop would never end.
    const QByteArray unit = pattern.isEmpty() ? QByteArray("x") : pattern;
    QByteArray out;
    out.reserve(qMax(0, size));
    // The last copy is cut to fit: "ab" at size 5 gives "ababa".
    while (out.size() < size)
        out.append(unit.left(size - out.size()));
    return out;
}

} // namespace

// One connection. run() creates and deletes it and only that thread touches it, so its fields need
// no lock.
struct LaserSimTelnetServer::Client
{
    int fd = -1;
    int number = 0;
    QByteArray input;
    struct Pending
    {
        qint64 dueNs;
        QByteArray bytes;
    };
    QList<Pending> pending; // answers not yet due
    QByteArray output;      // due, not yet taken by the socket
    int unanswered = 0;     // commands whose answer is not out yet
    bool closing = false;
};

LaserSimTelnetServer::LaserSimTelnetServer() = default;

LaserSimTelnetServer::~LaserSimTelnetServer()
{
    stop();
}

bool LaserSimTelnetServer::start(quint16 port)
{
    // Ends a running server first, since assigning to a thread that is still joinable would
    // terminate the program.
    stop();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the system choose a free port; getsockname() then writes the real one into
    // address, from where m_port takes it.
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0
        || ::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    {
        // The listener is published before the thread starts, because run() reads m_listenFd only
        // once.
        QMutexLocker locker(&m_mutex);
        m_listenFd = fd;
        m_port = ntohs(address.sin_port);
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void LaserSimTelnetServer::stop()
{
    if (!m_thread.joinable())
        return;
    // One byte in the pipe ends a poll that may have no time-out. The descriptors are closed only
    // after the join, as the thread uses them without the lock.
    const char c = 1;
    [[maybe_unused]] const ssize_t w = ::write(m_wakePipe[1], &c, 1);
    m_thread.join();
    ::close(m_wakePipe[0]);
    ::close(m_wakePipe[1]);
    m_wakePipe[0] = m_wakePipe[1] = -1;
    QMutexLocker locker(&m_mutex);
    ::close(m_listenFd);
    m_listenFd = -1;
    m_changed.wakeAll();
}

quint16 LaserSimTelnetServer::port() const
{
    QMutexLocker locker(&m_mutex);
    return m_port;
}

// Binds a port briefly and releases it, so nothing reserves it afterwards. Returns 1 if no server
// could be started.
quint16 LaserSimTelnetServer::unusedPort()
{
    LaserSimTelnetServer probe;
    if (!probe.start())
        return 1;
    const quint16 port = probe.port();
    probe.stop();
    return port;
}

void LaserSimTelnetServer::setMode(Mode mode)
{
    QMutexLocker locker(&m_mutex);
    m_mode = mode;
}

void LaserSimTelnetServer::setReply(const QByteArray &reply)
{
    QMutexLocker locker(&m_mutex);
    m_reply = reply;
}

void LaserSimTelnetServer::setStatusReply(const QByteArray &reply)
{
    QMutexLocker locker(&m_mutex);
    m_statusReply = reply;
}

void LaserSimTelnetServer::setFlood(int size, const QByteArray &pattern)
{
    QMutexLocker locker(&m_mutex);
    m_floodSize = qMax(0, size);
    m_floodPattern = pattern;
}

void LaserSimTelnetServer::setReplyDelay(int ms)
{
    QMutexLocker locker(&m_mutex);
    m_replyDelayMs = qMax(0, ms);
}

QList<LaserSimTelnetServer::Command> LaserSimTelnetServer::commands() const
{
    QMutexLocker locker(&m_mutex);
    return m_commands;
}

QList<QByteArray> LaserSimTelnetServer::commandTexts() const
{
    QMutexLocker locker(&m_mutex);
    QList<QByteArray> out;
    for (const Command &c : m_commands)
        out.append(c.text);
    return out;
}

void LaserSimTelnetServer::clearCommands()
{
    QMutexLocker locker(&m_mutex);
    // Keeps the count in step with commands still in flight: with 3 commands of which 2 are
    // answered it becomes -1, and reaches 0 when the third answer is out.
    m_answered -= m_commands.size();
    m_commands.clear();
}

// Counts accepted connections, closed ones included; a restart does not reset it.
int LaserSimTelnetServer::connectionCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_connections;
}

bool LaserSimTelnetServer::waitForCommands(int count, int timeoutMs) const
{
    const qint64 deadline = LaserSimEngine::nowNs() + qint64(timeoutMs) * 1000000;
    QMutexLocker locker(&m_mutex);
    // Waits for the replies to all recorded commands, not just the first count of them. The
    // condition is tested before the time, so a time-out of 0 works as a plain check.
    while (m_commands.size() < count || m_answered < m_commands.size()) {
        // Recomputed after every wake-up, so unrelated changes do not extend the wait. Less than a
        // whole millisecond left counts as timed out.
        const qint64 left = (deadline - LaserSimEngine::nowNs()) / 1000000;
        if (left <= 0)
            return false;
        m_changed.wait(&m_mutex, ulong(left));
    }
    return true;
}

// Under the lock.
QByteArray LaserSimTelnetServer::answerFor(const QByteArray &command) const
{
    switch (m_mode) {
    case Silent:
    case CloseOnCommand: return QByteArray();
    case Flood: return repeated(m_floodPattern, m_floodSize);
    case Answer: break;
    }
    // In Answer mode a command beginning with exactly "UserStatus" gets the status reply, any
    // other the normal one.
    return command.startsWith("UserStatus") ? m_statusReply : m_reply;
}

void LaserSimTelnetServer::run()
{
    int listenFd = -1;
    {
        QMutexLocker locker(&m_mutex);
        listenFd = m_listenFd;
    }
    QList<Client *> clients;
    for (;;) {
        // Due answers move to the output; the next one decides the poll's time-out.
        const qint64 now = LaserSimEngine::nowNs();
        // -1 lets poll() sleep until something happens, which is right while no answer is pending.
        int timeoutMs = -1;
        for (Client *c : clients) {
            while (!c->pending.isEmpty() && c->pending.first().dueNs <= now)
                c->output += c->pending.takeFirst().bytes;
            if (!c->pending.isEmpty()) {
                // Rounds up: 1.2 ms becomes 2. Rounding down would wake the poll too early and
                // make it spin with a time-out of 0 until the answer is due.
                const int ms = int((c->pending.first().dueNs - now + 999999) / 1000000);
                timeoutMs = timeoutMs < 0 ? ms : qMin(timeoutMs, ms);
            }
        }
        std::vector<pollfd> fds;
        fds.push_back({m_wakePipe[0], POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        // POLLOUT is asked for only while there is output; an idle socket is nearly always
        // writable and would end every poll at once.
        for (Client *c : clients)
            fds.push_back({c->fd, short(POLLIN | (c->output.isEmpty() ? 0 : POLLOUT)), 0});
        if (::poll(fds.data(), nfds_t(fds.size()), timeoutMs) < 0 && errno != EINTR)
            break;
        // The byte is not read, since the pipe is closed after the thread has ended.
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            // A connection accepted here has no entry in fds yet and is first read in the next
            // round.
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                auto *c = new Client;
                c->fd = fd;
                QMutexLocker locker(&m_mutex);
                c->number = ++m_connections;
                clients.append(c);
                m_changed.wakeAll();
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // fds[i] belongs to clients[i - 2], the first two entries being the pipe and the
            // listener. This holds because new clients are appended at the end and closed ones
            // removed only at the bottom of the round.
            Client *c = clients.at(int(i - 2));
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buffer[4096];
                const ssize_t r = ::recv(c->fd, buffer, sizeof buffer, 0);
                // 0 means the peer has closed; EAGAIN and EINTR only mean that there is nothing to
                // read now.
                if (r > 0)
                    c->input.append(buffer, int(r));
                else if (r == 0 || (errno != EAGAIN && errno != EINTR))
                    c->closing = true;
            }
            QMutexLocker locker(&m_mutex);
            int line = 0;
            // One receive can bring several lines, or only part of one, which then stays in input.
            while (!c->closing && (line = LaserSimResponder::lineLength(c->input)) > 0) {
                const QByteArray text = c->input.left(line);
                c->input.remove(0, line);
                m_commands.append({LaserSimEngine::nowNs(), c->number, text});
                // The command is still recorded and counted as answered, but setting closing ends
                // this loop, and the connection is dropped at the end of the round.
                if (m_mode == CloseOnCommand)
                    c->closing = true;
                const QByteArray answer = answerFor(text);
                // Without a reply there is nothing to wait for; counting it here keeps
                // waitForCommands() from running into its time-out in Silent mode.
                if (answer.isEmpty()) {
                    ++m_answered;
                    continue;
                }
                ++c->unanswered;
                c->pending.append({LaserSimEngine::nowNs() + qint64(m_replyDelayMs) * 1000000, answer});
                // Without a delay the answer goes to output at once and is sent in this same
                // round.
                if (m_replyDelayMs == 0)
                    c->output += c->pending.takeLast().bytes;
            }
            // Complete lines are gone by now, so this drops an overlong line that has not ended,
            // and keeps input bounded.
            if (c->input.size() > maxLineBytes)
                c->input.clear();
            m_changed.wakeAll();
        }
        for (Client *c : clients) {
            while (!c->output.isEmpty() && !c->closing) {
                // MSG_NOSIGNAL turns writing to a closed connection into an error instead of a
                // SIGPIPE that could end the process. The socket may take only part, as with a
                // large flood; the rest stays in output until POLLOUT reports room.
                const ssize_t w = ::send(c->fd, c->output.constData(), size_t(c->output.size()), MSG_NOSIGNAL);
                if (w <= 0) {
                    if (w < 0 && errno != EAGAIN && errno != EINTR)
                        c->closing = true;
                    break;
                }
                c->output.remove(0, int(w));
            }
            // Settles the client's commands together once nothing of theirs is left in pending or
            // output.
            if (c->output.isEmpty() && c->pending.isEmpty() && c->unanswered > 0) {
                QMutexLocker locker(&m_mutex);
                m_answered += c->unanswered;
                c->unanswered = 0;
                m_changed.wakeAll();
            }
        }
        // Runs backwards so that removing a client does not shift those still to be visited.
        for (int i = clients.size() - 1; i >= 0; --i) {
            Client *c = clients.at(i);
            if (!c->closing)
                continue;
            ::close(c->fd);
            QMutexLocker locker(&m_mutex);
            m_answered += c->unanswered; // what can no longer go out counts as settled
            m_changed.wakeAll();
            delete clients.takeAt(i);
        }
    }
    // Connections still open when the loop ends are closed here without sending what they had
    // left.
    for (Client *c : clients) {
        ::close(c->fd);
        delete c;
    }
}
