/*
 * Carries bytes between a laser driver and a serial line. setPort() stores the port and settings,
 * applySettings() parses them, and reopen() opens the line with the result; after that write() and
 * readFor() form an exchange. The descriptor is used only under m_fdMutex, and -1 marks it closed.
 */
#include "lasers/HIRS232.h"

#include "common/SerialPortPath.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcSerial, "varnok.lasers.serial")

constexpr int writeTimeoutMs = 1000; // a line that takes no byte for this long is given up

// Blocks the calling thread: a local event loop here would deliver the
// operator's input in the middle of an exchange, and a second command (or a
// release of this driver) would run inside the first.
void waitMilliseconds(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

HIRS232::HIRS232(QObject *parent) : QObject(parent)
{
}

HIRS232::~HIRS232()
{
    // Within a destructor this virtual call runs this class's own close(), not an override.
    close();
}

bool HIRS232::setPort(int port, QString settings)
{
    m_port = port;
    // A line already open keeps its old settings until applySettings() and reopen() have run.
    m_settings = settings;
    return true;
}

bool HIRS232::applySettings()
{
    m_portName = QStringLiteral("COM%1").arg(m_port);
    QStringList problems;
    // Invalid parts are only logged and keep their earlier values, so the result is still true.
    m_serial.read(m_settings, &problems);
    for (const QString &p : problems)
        qCWarning(lcSerial, "%s: %s in \"%s\" is not valid, kept as before", qPrintable(m_portName), qPrintable(p),
                  qPrintable(m_settings));
    return true;
}

bool HIRS232::reopen()
{
    QMutexLocker locker(&m_fdMutex);
    // Cleared first, because isOpen() reads it without the mutex and must not report a line that
    // is being replaced. It stays false on each failure below.
    m_isOpen = false;
    closeLocked();
    const QString name = m_portName.isEmpty() ? QStringLiteral("COM%1").arg(m_port) : m_portName;
    const std::string path = serialPortPath(name.toStdString());
    if (path.empty())
        return false;
    QString problem;
    const int fd = m_serial.openLine(path, &problem);
    if (fd < 0) {
        qCWarning(lcSerial, "%s: %s (\"%s\")", qPrintable(name), qPrintable(problem), qPrintable(m_settings));
        return false;
    }
    m_fd = fd;
    m_isOpen = true;
    return true;
}

void HIRS232::close()
{
    QMutexLocker locker(&m_fdMutex);
    closeLocked();
    m_isOpen = false;
}

void HIRS232::closeLocked()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    // Reset so that a second close cannot hit an unrelated file that was given the same descriptor
    // number.
    m_fd = -1;
}

int HIRS232::writeText(QString text)
{
    return write(text.toUtf8());
}

int HIRS232::write(QByteArray data)
{
    // Held until the output is drained, so a close from another thread waits for the whole
    // command.
    QMutexLocker locker(&m_fdMutex);
    if (m_fd < 0)
        return 0;
    ::tcflush(m_fd, TCIFLUSH);
    QElapsedTimer clock;
    clock.start();
    qint64 done = 0;
    while (done < data.size()) {
        // May take only part of the data; the loop continues from the first byte not yet written.
        const ssize_t w = ::write(m_fd, data.constData() + done, size_t(data.size() - done));
        if (w > 0) {
            done += w;
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            break;
        // Counted from the start of the write: after 400 ms the poll below waits at most 600 ms.
        const int left = writeTimeoutMs - int(clock.elapsed());
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    if (done < data.size())
        qCWarning(lcSerial, "%s: %lld of %d bytes written", qPrintable(m_portName), qint64(done), int(data.size()));
    ::tcdrain(m_fd);
    return 0;
}

int HIRS232::readFor(QByteArray &reply, quint8 waitMs)
{
    // Waits before taking the mutex, so another thread can close the line meanwhile; the
    // descriptor is therefore checked only afterwards.
    waitMilliseconds(waitMs);
    QMutexLocker locker(&m_fdMutex);
    if (m_fd < 0)
        return 0;
    int total = 0;
    char chunk[4096];
    while (total < MaxReadBytes) {
        // The request shrinks near the limit, so total never passes MaxReadBytes: with 65000 bytes
        // taken, at most 536 more are asked for.
        const ssize_t r = ::read(m_fd, chunk, size_t(qMin(int(sizeof chunk), MaxReadBytes - total)));
        if (r > 0) {
            reply.append(chunk, int(r));
            total += int(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        break; // nothing more buffered (EAGAIN), or the line is gone
    }
    return total;
}
