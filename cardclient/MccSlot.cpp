/*
 * Holds the slot table and carries bytes between a caller and a card over TCP or a serial line, as
 * the configured mode says. exchange() is the full path: it checks the arguments, takes the card
 * lock, sends the command through write() and reads one answer through receive(). write() and the
 * two public receive calls take no lock, so a caller that uses them directly holds it itself. A
 * failed TCP receive shuts the socket but keeps its handle, which makes the next send fail,
 * reconnect and start again. The recovery budget kept by exchange() reaches the waits through
 * boundedWait().
 */
#include "cardclient/MccSlot.h"

#include "cardclient/MccLog.h"
#include "cardclient/MccTimeouts.h"
#include "common/NamedLock.h"
#include "common/SerialPortPath.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int connectTimeoutMs = 3000;

MccSlot slotTable[MccSlot::Count];

int elapsedMs(std::chrono::steady_clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
                   .count());
}

// Waits until fd is ready for events (POLLIN, POLLOUT). 1 ready, 0 time-out,
// -1 error (errno set).
int waitReady(int fd, short events, int timeoutMs)
{
    // The start is fixed once, so a poll() broken off by a signal goes on with the time left: of
    // 5000 ms, 3800 remain after 1200. With nothing left, poll() gets 0 and still checks once.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p{fd, events, 0};
        const int left = timeoutMs - elapsedMs(start);
        const int r = ::poll(&p, 1, left > 0 ? left : 0);
        if (r > 0) {
            // POLLERR and POLLHUP count as ready too, since the send or receive that follows
            // reports the actual error.
            if (p.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            return 1;
        }
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -1;
    }
}

void setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

} // namespace

MccSlot *MccSlot::at(int slot)
{
    if (slot < 0 || slot >= Count)
        return nullptr;
    return &slotTable[slot];
}

int MccSlot::receiveTimeoutMs()
{
    return MccTimeouts::receiveMs();
}

int MccSlot::lockWaitMs()
{
    return MccTimeouts::lockWaitMs();
}

NamedLock *MccSlot::pipeLock()
{
    static NamedLock *const lock = NamedLock::get("MCC_PIPE");
    return lock;
}

// Stores the settings, which open() and each TCP reconnect read afresh; handles already open stay
// as they are. Mode 1 is TCP with value as the port, mode 0 is serial with value choosing the
// device path. A refused call changes nothing. An address of 19 characters still fits, one of 20
// does not.
int MccSlot::config(int mode, int value, const char *address)
{
    if (mode != 0 && mode != 1)
        return -1;
    const char *text = address ? address : "";
    const size_t length = strnlen(text, AddressSize);
    if (length >= size_t(AddressSize))
        return -1; // no room for it: nothing stored
    m_mode = mode;
    m_value = value;
    std::memset(m_address, 0, sizeof m_address);
    std::memcpy(m_address, text, length);
    return 0;
}

int MccSlot::open()
{
    return isTcp() ? netOpen() : comOpen();
}

void MccSlot::close()
{
    // Both handles are released whatever the mode says now, so a slot that
    // was reconfigured between open and close leaks nothing.
    if (m_socket >= 0 || isTcp())
        netClose();
    if (m_port >= 0)
        comClose();
    m_lockHandle = false;
}

// --- TCP -------------------------------------------------------------------

int MccSlot::netOpen()
{
    // Winsock start-up has no counterpart here.
    const int lockError = pipeLock()->create();
    if (lockError != 0) {
        MccLog::log(MccLog::Critical, "pf_net_open", "Create mutex failed::[%d]-[%s]\n", lockError,
                    MccLog::systemErrorText(lockError).c_str());
    }
    m_lockHandle = lockError == 0;
    return netConnect();
}

// Replaces the connection. m_socket is set only after the connect succeeded, so after a failure it
// is -1 and the next netSend() gets ENOTCONN and tries to connect again.
int MccSlot::netConnect()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        const int e = errno;
        MccLog::log(MccLog::Error, "pf_net_connect", "Create Socket Failed::[%d]-[%s]\n", e,
                    MccLog::systemErrorText(e).c_str());
        return -1;
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(uint32_t(m_value) & 0xffffu));
    // inet_pton() takes dotted IPv4 numbers only, so a host name ends here without a connection
    // attempt.
    if (::inet_pton(AF_INET, m_address, &target.sin_addr) != 1) {
        MccLog::log(MccLog::Error, "pf_net_connect", "Connect Error::%d\n", EINVAL);
        ::close(s);
        return -1;
    }

    setBlocking(s, false);
    bool ok = false;
    const int connectWaitMs = boundedWait(connectTimeoutMs);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS || errno == EINTR) {
        // After EINPROGRESS, and after EINTR as well, the attempt goes on in the background, so
        // its end is awaited as writability instead of calling connect() again.
        pollfd p{s, POLLOUT, 0};
        int r;
        const auto start = std::chrono::steady_clock::now();
        do {
            const int left = connectWaitMs - elapsedMs(start);
            r = ::poll(&p, 1, left > 0 ? left : 0);
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
            MccLog::log(MccLog::Error, "pf_net_connect", "Connect Timeout!\n");
        } else {
            // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded.
            int error = 0;
            socklen_t length = sizeof error;
            if (r < 0)
                error = errno;
            else if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            if (error != 0)
                MccLog::log(MccLog::Error, "pf_net_connect", "Connect Error::%d\n", error);
            else
                ok = true;
        }
    } else {
        MccLog::log(MccLog::Error, "pf_net_connect", "Connect Error::%d\n", errno);
    }
    setBlocking(s, true);
    if (!ok) {
        ::close(s);
        return -1;
    }
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A card that stops reading must not block a send for ever.
    const int timeout = receiveTimeoutMs();
    timeval tv{timeout / 1000, (timeout % 1000) * 1000};
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    m_socket = s;
    return 0;
}

int MccSlot::netResetWinsock()
{
    // Only the socket goes; there is no socket layer to restart.
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    return 0;
}

// Returns size only when the system took every byte, which does not yet mean that the card read
// them. Each attempt starts again at the first byte, because a new connection knows nothing of the
// part sent before. There are up to three attempts, with a reconnect before the second and the
// third.
int MccSlot::netSend(const char *data, int size)
{
    auto sendAll = [&](int &error) -> bool {
        if (m_socket < 0) {
            error = ENOTCONN;
            return false;
        }
        int done = 0;
        while (done < size) {
            // A card that stops reading holds a send no longer than a receive
            // bound, or than what is left of the recovery budget.
            const int ready = waitReady(m_socket, POLLOUT, boundedWait(receiveTimeoutMs()));
            if (ready <= 0) {
                error = ready == 0 ? ETIMEDOUT : errno;
                return false;
            }
            // MSG_NOSIGNAL turns a broken connection into EPIPE instead of a SIGPIPE, which by
            // default ends the process. MSG_DONTWAIT leaves the waiting to waitReady(): when the
            // send buffer is full again, EAGAIN leads back there.
            const ssize_t r = ::send(m_socket, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (r < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                error = errno;
                return false;
            }
            done += int(r);
        }
        return true;
    };

    int error = 0;
    if (sendAll(error))
        return size;
    MccLog::log(MccLog::Error, "pf_net_send", "Send error::[%d]-[%s]\n", error,
                MccLog::systemErrorText(error).c_str());
    if (netConnect() != 0 && (netResetWinsock() != 0 || netConnect() != 0))
        return -1;
    if (!sendAll(error)) {
        MccLog::log(MccLog::Error, "pf_net_send", "Resend error::[%d]-[%s]\n", error,
                    MccLog::systemErrorText(error).c_str());
        if (netResetWinsock() != 0 || netConnect() != 0)
            return -1;
        if (!sendAll(error)) {
            MccLog::log(MccLog::Error, "pf_net_send", "Resend again error::[%d]-[%s]\n", error,
                        MccLog::systemErrorText(error).c_str());
            return -1;
        }
    }
    MccLog::log(MccLog::Warning, "pf_net_send", "Resend OK!\n");
    return size;
}

void MccSlot::netClose()
{
    if (m_socket >= 0) {
        if (::close(m_socket) != 0) {
            const int e = errno;
            MccLog::log(MccLog::Error, "pf_net_close", "Close socket failed::[%d]-[%s]\n", e,
                        MccLog::systemErrorText(e).c_str());
        }
        m_socket = -1;
    }
}

// --- serial ----------------------------------------------------------------

int MccSlot::comOpen()
{
    if (m_port >= 0)
        comClose();
    const std::string path = serialPortPath(m_value);
    // O_NONBLOCK keeps open() from waiting for a carrier signal, and O_NOCTTY keeps the line from
    // becoming the controlling terminal of the process. Blocking mode returns below, once CLOCAL
    // is set.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        MccLog::log(MccLog::Error, "pf_com_open", "open com failed!\n");
        return -1;
    }
    termios tio{};
    // Not shared: a second open of the same port fails.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        MccLog::log(MccLog::Error, "pf_com_open", "open com failed!\n");
        return -1;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With both at 0, a read() on an empty line returns 0 instead of waiting. receive() reads only
    // after poll() reported the line ready, so it can take a 0 for a hang-up.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0; // gaps are timed with poll()
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        ::close(fd);
        MccLog::log(MccLog::Error, "pf_com_open", "open com failed!\n");
        return -1;
    }
    setBlocking(fd, true);
    ::tcflush(fd, TCIOFLUSH);
    m_port = fd;
    m_lockHandle = pipeLock()->create() == 0;
    return 0;
}

// Unlike netSend() it does not reopen or resend: the first error other than EINTR ends it.
// tcdrain() waits until the last byte has left, so the time-out of the answer does not run while
// the command is still going out.
int MccSlot::comWrite(const char *data, int size)
{
    if (m_port < 0) {
        MccLog::log(MccLog::Error, "pf_com_write", "write com failed!\n");
        return -1;
    }
    ::tcflush(m_port, TCIFLUSH); // a late answer to an earlier request must not pass for this one's
    int done = 0;
    while (done < size) {
        const ssize_t r = ::write(m_port, data + done, size_t(size - done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            MccLog::log(MccLog::Error, "pf_com_write", "write com failed!\n");
            return -1;
        }
        done += int(r);
    }
    ::tcdrain(m_port);
    return size;
}

void MccSlot::comClose()
{
    if (m_port >= 0) {
        ::close(m_port);
        m_port = -1;
    }
}

// --- both transports -------------------------------------------------------

int MccSlot::write(const void *data, int size)
{
    if (size < 0)
        return -1;
    const char *bytes = static_cast<const char *>(data);
    return isTcp() ? netSend(bytes, size) : comWrite(bytes, size);
}

int MccSlot::receiveReply(char *buffer, int capacity)
{
    return receive(buffer, capacity, true);
}

int MccSlot::receiveRaw(char *buffer, int capacity)
{
    return receive(buffer, capacity, false);
}

// Serves both receive calls. A reply collects pieces until its NUL, a raw TCP read ends after one
// recv(), and a raw serial read collects until a pause. Each failure goes through receiveFailed()
// and gives -1, even when part of the data had arrived.
int MccSlot::receive(char *buffer, int capacity, bool reply)
{
    const bool tcp = isTcp();
    const int fd = tcp ? m_socket : m_port;
    const int timeout = receiveTimeoutMs();
    int total = 0;
    while (total < capacity) {
        // A card answer is read up to its NUL, each piece bounded by the
        // time-out; a raw serial read ends at the first pause of 50 ms once
        // something has arrived.
        const bool gapEnds = !tcp && !reply && total > 0;
        const int wait = gapEnds ? SerialGapMs : boundedWait(timeout);
        // poll() ignores a negative descriptor and would wait out the full time-out, so a slot
        // that is not open is turned into EBADF at once.
        const int ready = fd < 0 ? (errno = EBADF, -1) : waitReady(fd, POLLIN, wait);
        if (ready == 0) {
            if (gapEnds)
                return total; // end of a raw serial read
            receiveFailed(ETIMEDOUT);
            return -1;
        }
        if (ready < 0) {
            receiveFailed(errno);
            return -1;
        }
        ssize_t r;
        do {
            r = tcp ? ::recv(fd, buffer + total, size_t(capacity - total), 0)
                    : ::read(fd, buffer + total, size_t(capacity - total));
        } while (r < 0 && errno == EINTR);
        if (r < 0) {
            receiveFailed(errno);
            return -1;
        }
        if (r == 0) {
            if (tcp) {
                // Only a raw read reports a closed peer as 0, which upload() tells apart from an
                // error. For a reply it is a failure, since the NUL has not come.
                if (!reply && total == 0) {
                    ::shutdown(m_socket, SHUT_RDWR);
                    return 0; // the peer closed the connection
                }
                receiveFailed(ECONNRESET);
                return -1;
            }
            receiveFailed(EIO); // a serial line that hung up
            return -1;
        }
        if (reply) {
            // Only the new piece is searched, but the result counts from the start of the buffer:
            // with 3 bytes from before and the NUL as third byte of this piece, it sits at index 5
            // and 6 is returned.
            const void *nul = std::memchr(buffer + total, 0, size_t(r));
            if (nul)
                return int(static_cast<const char *>(nul) - buffer) + 1; // bytes behind it are dropped
        }
        total += int(r);
        if (!reply && tcp)
            return total; // raw data: one receive
    }
    // The capacity is used up. A reply that gets here has no NUL, so its callers set the last byte
    // themselves.
    return total;
}

// The end time is at max outside exchange() and while no failure is pending, and then ms passes
// unchanged. Otherwise the smaller bound wins: 700 ms left of the budget cut a wait of 5000 to
// 700. A budget already used up gives 0, which makes the poll a single check.
int MccSlot::boundedWait(int ms) const
{
    if (m_waitEnd == Clock::time_point::max())
        return ms;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_waitEnd - Clock::now()).count();
    return left <= 0 ? 0 : left < ms ? int(left) : ms;
}

void MccSlot::receiveFailed(int error)
{
    if (isTcp()) {
        MccLog::log(MccLog::Error, "pf_net_recv", "Recv failed::[%d]-[%s]\n", error,
                    MccLog::systemErrorText(error).c_str());
        // The rest of a late reply would be taken for the next one: drop the
        // connection, the next send reconnects.
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    } else {
        MccLog::log(MccLog::Error, "pf_com_read", "read com failed!\n");
        if (m_port >= 0)
            ::tcflush(m_port, TCIFLUSH);
    }
}

// --- the exchange ----------------------------------------------------------

int MccSlot::exchange(const char *command, char *reply, int replySize)
{
    const size_t length = command ? strnlen(command, BlockSize) : 0;
    if (length >= size_t(BlockSize)) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-2][the cmd text is too long!\n");
        return -2;
    }
    if (length == 0) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-2]empty command!\n");
        return -2;
    }
    if (!reply || replySize < 1) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-2]no room for the response!\n");
        return -2;
    }

    // Taken before the wait for the lock, so that a later m_lastFailure shows a failure that
    // happened during that wait.
    const Clock::time_point called = Clock::now();
    NamedLock::Guard guard(pipeLock(), lockWaitMs());
    if (!guard.held()) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-4]the card lock MCC_PIPE is held elsewhere!\n");
        return -4;
    }
    // Too little of the budget left for an answer: an exchange queued behind
    // the failures fails with them, one called after them counts anew.
    if (m_inDoubt && Clock::now() + std::chrono::milliseconds(receiveTimeoutMs() / 10) >= m_doubtEnd) {
        // With a receive bound of 5000 ms the budget is 2000 ms and the tenth is 500 ms, so this
        // point is reached from 1500 ms after the first failure on.
        if (m_lastFailure > called) {
            MccLog::log(MccLog::Critical, "mcc_get_response", "[-4]mcc did not answer the exchanges before!\n");
            return -4;
        }
        m_inDoubt = false;
    }
    m_waitEnd = m_inDoubt ? m_doubtEnd : Clock::time_point::max();
    // Settles the doubt on every way out after this point, a failed send included. It is declared
    // after guard and so destroyed before it, which keeps these changes to the slot under the
    // lock.
    struct WaitScope
    {
        MccSlot *slot;
        bool answered = false;
        ~WaitScope()
        {
            slot->m_waitEnd = Clock::time_point::max();
            if (answered) {
                slot->m_inDoubt = false;
                return;
            }
            slot->m_lastFailure = Clock::now();
            // Later failures leave the end time where the first one put it; moving it each time
            // would give a dead card a fresh budget with each exchange.
            if (!slot->m_inDoubt) {
                slot->m_inDoubt = true;
                slot->m_doubtEnd =
                    slot->m_lastFailure + std::chrono::milliseconds(receiveTimeoutMs() * RecoverySharePercent / 100);
            }
        }
    } scope{this};
    if (write(command, int(length) + 1) < 0) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-1]send data to mcc failed!\n");
        return -1;
    }
    char buffer[BlockSize];
    std::memset(buffer, 0, sizeof buffer);
    const int n = receiveReply(buffer, BlockSize);
    // Set before the size check: a reply too long for the caller still proves that the card
    // answers.
    scope.answered = n >= 0;
    if (n < 0) {
        MccLog::log(MccLog::Critical, "mcc_get_response", "[-4]recv data from mcc failed!\n");
        return -4;
    }
    // The beginning of the reply is kept: with 10 bytes received and room for 4, the caller gets
    // three characters, a NUL and the result -3.
    if (n > replySize) {
        std::memcpy(reply, buffer, size_t(replySize));
        reply[replySize - 1] = 0;
        MccLog::log(MccLog::Critical, "mcc_get_response", "the response buffer is too small!\n");
        return -3;
    }
    std::memcpy(reply, buffer, size_t(n));
    if (n >= 1)
        reply[n - 1] = 0;
    return 0;
}
