/*
 * Relays between a client and the card on one worker thread, which alone uses the link sockets and
 * the parse state while it runs. run() polls the sockets and gathers client bytes in m_in; pass()
 * cuts whole requests out of them, records each and either forwards it or applies the armed fault,
 * while card replies are copied through unparsed. Callers on other threads share only the request
 * list and the fault record with the worker, under m_mutex, so a fault can be armed while traffic
 * flows. The destructor must join the worker before it closes any descriptor.
 */
#include "CardLinkProxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int connectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Closed with a reset rather than an orderly end.
void resetAndClose(int fd)
{
    if (fd < 0)
        return;
    // Lingering on with a time of zero makes close() drop unsent data and send a reset, so the
    // peer's read fails instead of seeing an end of stream.
    const linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

} // namespace

CardLinkProxy::CardLinkProxy(quint16 cardPort)
    : m_cardPort(cardPort)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname() below reads back which one.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // On any failure m_port stays 0 and no thread starts; the destructor closes whatever was
    // opened.
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 4) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::pipe(m_wake) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

CardLinkProxy::~CardLinkProxy()
{
    // Set before the byte is written, so the woken thread finds it true. Without the byte, poll()
    // could sleep on for up to its 1000 ms.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 0;
        (void)!::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    closeLink();
    for (const int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

// Restarts the counting but keeps m_requests, so faultedRequest() still indexes the whole list
// since the last clear().
void CardLinkProxy::arm(Fault fault, Select select, int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
    m_select = std::move(select);
    m_armedIndex = index;
    m_selected = 0;
    m_faultedRequest = -1;
    m_selectedAfter = 0;
}

QList<QByteArray> CardLinkProxy::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

// Does not re-arm: after a fault m_selected is already past m_armedIndex, so no further request is
// spoiled until arm() is called.
void CardLinkProxy::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    m_faultedRequest = -1;
}

bool CardLinkProxy::faulted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faultedRequest >= 0;
}

// Has a meaning only while faulted() is true, since arm() and clear() leave the old time in place.
CardLinkProxy::Clock::time_point CardLinkProxy::faultedAt() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faultedAt;
}

int CardLinkProxy::faultedRequest() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faultedRequest;
}

int CardLinkProxy::selectedAfterFault() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_selectedAfter;
}

// Also drops a half-received request and the download count, which would otherwise be taken as the
// start of the next client's traffic. It takes no lock, so it is for the worker, or for the
// destructor after the join.
void CardLinkProxy::closeLink()
{
    for (int *fd : {&m_client, &m_card}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_in.clear();
    m_downloadLeft = 0;
}

void CardLinkProxy::writeAll(int fd, const char *data, size_t size)
{
    while (fd >= 0 && size > 0) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed peer into an error instead of a SIGPIPE that ends the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// True also means that the rest of m_in is an incomplete request, kept until more bytes arrive.
bool CardLinkProxy::pass()
{
    for (;;) {
        QByteArray request;
        QByteArray wire;
        // "!E" may come between the blocks; anything else that is no block
        // ends the download, as on the card.
        if (m_downloadLeft > 0 && m_in.size() >= 2 && !m_in.startsWith("!R") && !m_in.startsWith(QByteArray("!E", 3)))
            m_downloadLeft = 0;
        if (m_downloadLeft > 0 && m_in.startsWith("!R")) {
            // A block is the two bytes "!R" plus its data, and the last one may be short: after
            // "!D1000-402" the blocks are 402, 402 and 202 bytes long.
            const int size = int(std::min<long long>(m_downloadLeft, m_downloadBlock - 2)) + 2;
            if (m_in.size() < size)
                return true;
            request = wire = m_in.left(size);
            m_in.remove(0, size);
            m_downloadLeft -= size - 2;
        } else {
            const int nul = m_in.indexOf('\0');
            if (nul < 0)
                return true;
            request = m_in.left(nul);
            wire = m_in.left(nul + 1);
            m_in.remove(0, nul + 1);
            long long total = 0;
            int block = 0;
            if (std::sscanf(request.constData(), "!D%lld-%d", &total, &block) == 2 && total > 0 && block > 2) {
                m_downloadLeft = total;
                m_downloadBlock = block;
            }
        }

        bool spoil = false;
        Fault fault = Fault::Refuse;
        {
            // select runs under this lock, so it must not call the proxy's own methods. The lock
            // ends before any socket is written, so a slow peer does not hold up the accessors.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests << request;
            if (m_select && m_select(request)) {
                // With index 2 the first two selected requests pass, the third is spoiled, and
                // later ones are only counted.
                if (m_faultedRequest >= 0)
                    ++m_selectedAfter;
                else if (m_selected++ == m_armedIndex) {
                    spoil = true;
                    fault = m_fault;
                    m_faultedRequest = m_requests.size() - 1;
                    m_faultedAt = Clock::now();
                }
            }
        }
        if (!spoil) {
            writeAll(m_card, wire.constData(), size_t(wire.size()));
            continue;
        }
        switch (fault) {
        case Fault::Refuse:
            writeAll(m_client, "[ERR]", 6);
            break;
        case Fault::Lose:
            resetAndClose(m_client);
            resetAndClose(m_card);
            // Cleared first so that closeLink() does not close the same descriptor numbers twice;
            // it is still needed to empty the parse state.
            m_client = m_card = -1;
            closeLink();
            return false;
        case Fault::Silence:
            break;
        }
    }
}

void CardLinkProxy::run()
{
    char buffer[65536];
    while (!m_stop) {
        // poll() skips negative descriptors and reports no events for them, so an absent client or
        // card needs no special case.
        pollfd fds[4] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}, {m_client, POLLIN, 0}, {m_card, POLLIN, 0}};
        const int ready = ::poll(fds, 4, 1000);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0 || (fds[0].revents & POLLIN))
            continue;
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // The card client has one link: a new one replaces it.
                closeLink();
                m_client = client;
                const int one = 1;
                ::setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                m_card = connectTo(m_cardPort);
                if (m_card < 0)
                    closeLink();
            }
            // The other entries of fds may name sockets that closeLink() has just closed, so poll
            // again before reading.
            continue;
        }
        // A hang-up or error is read too, so that recv() reports it and both sides are closed
        // together.
        if (m_client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(m_client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closeLink();
                continue;
            }
            m_in.append(buffer, int(n));
            if (!pass())
                continue;
        }
        if (m_card >= 0 && (fds[3].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(m_card, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closeLink();
                continue;
            }
            writeAll(m_client, buffer, size_t(n));
        }
    }
}
