/*
 * Serves a character device through QIODevice without blocking on reads. open() takes a
 * non-blocking descriptor, sets it raw and hangs a notifier on it, which turns kernel readability
 * into readyRead(); readData() and writeData() then go straight to the descriptor. A negative m_fd
 * means closed, which makes a second close() do nothing.
 */
#include "tools/cardsim/CardSimFdDevice.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

CardSimFdDevice::CardSimFdDevice(const QString &path, QObject *parent) : QIODevice(parent), m_path(path)
{
}

CardSimFdDevice::~CardSimFdDevice()
{
    close();
}

bool CardSimFdDevice::open(OpenMode mode)
{
    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    termios tio{};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        // With both at zero a read returns at once with whatever is there.
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        if (bytesAvailable() > 0) {
            emit readyRead();
            return;
        }
        // A hung-up pty stays readable with nothing in it: stop watching.
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
            m_notifier->setEnabled(false);
    });
    // Unbuffered leaves unread bytes in the kernel, where FIONREAD can count them.
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

void CardSimFdDevice::close()
{
    if (m_fd < 0)
        return;
    emit aboutToClose();
    // The notifier must go before the descriptor it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    QIODevice::close();
}

qint64 CardSimFdDevice::bytesAvailable() const
{
    int n = 0;
    if (m_fd >= 0 && ::ioctl(m_fd, FIONREAD, &n) != 0)
        n = 0;
    return n + QIODevice::bytesAvailable();
}

qint64 CardSimFdDevice::readData(char *data, qint64 maxSize)
{
    const ssize_t r = ::read(m_fd, data, size_t(maxSize));
    // Nothing to read yet counts as 0 bytes, not as a failure.
    if (r < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : -1;
    return r;
}

qint64 CardSimFdDevice::writeData(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t w = ::write(m_fd, data + done, size_t(size - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            // A full output queue is waited on for up to 100 ms, then the write is tried again.
            if (errno == EAGAIN) {
                pollfd p{m_fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return done ? done : -1;
        }
        done += w;
    }
    return done;
}
