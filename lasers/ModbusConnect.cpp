/*
 * Runs one serial port for requests and replies: open parses the settings and takes the
 * descriptor, write drops stale input and sends, read collects the answer. Two locks divide the
 * work: m_fdMutex is taken inside each call that uses the descriptor, while the exchange mutex is
 * left to the caller, to be held from awaitTurnaround through write and read to a possible
 * markMissed. crc16 works from tables computed at compile time and touches no line state.
 */
#include "lasers/ModbusConnect.h"

#include "common/SerialPortPath.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcModbus, "varnok.lasers.modbus")

// The standard's two tables: entry i is the reflected CRC of byte i, split
// into the byte that goes to the running low byte (Hi, as the standard names
// it) and the one that becomes the running high byte (Lo).
struct CrcTables
{
    std::array<quint8, 256> hi{};
    std::array<quint8, 256> lo{};
};

constexpr CrcTables makeCrcTables()
{
    CrcTables t;
    for (int i = 0; i < 256; ++i) {
        quint16 crc = quint16(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        // Byte 1 gives the CRC 0xC0C1, so hi[1] is its low byte C1 and lo[1] its high byte C0.
        t.hi[size_t(i)] = quint8(crc & 0xFF);
        t.lo[size_t(i)] = quint8(crc >> 8);
    }
    return t;
}

constexpr CrcTables crcTables = makeCrcTables();
static_assert(crcTables.hi[1] == 0xC1 && crcTables.lo[1] == 0xC0, "the standard's tables begin 00 C1 / 00 C0");
static_assert(crcTables.hi[255] == 0x40 && crcTables.lo[255] == 0x40, "and end 40 / 40");

qint64 remainingMs(const QElapsedTimer &clock, qint64 limitMs)
{
    return qMax<qint64>(0, limitMs - clock.elapsed());
}

} // namespace

qint64 ModbusConnect::characterMicroseconds(const SerialSettings &s)
{
    // The leading 1 is the start bit. With 8 data bits, no parity and one stop bit a character has
    // 10 bits, which at 9600 baud take 1041 microseconds, rounded down.
    const int bits = 1 + s.dataBits + (s.parity == SerialSettings::NoParity ? 0 : 1) + s.stopBits;
    return qMax<qint64>(1, qint64(bits) * 1000000 / qMax(1, s.baudRate));
}

void ModbusConnect::markMissed()
{
    m_missed = true;
    m_missedAtMs = QDateTime::currentMSecsSinceEpoch();
}

void ModbusConnect::awaitTurnaround(int longestAnswerMs)
{
    if (!m_missed)
        return;
    m_missed = false;
    const qint64 left = longestAnswerMs - (QDateTime::currentMSecsSinceEpoch() - m_missedAtMs);
    // A miss 100 ms ago with a longest answer of 250 ms leaves 150 ms to sleep. The times come
    // from the system clock, so qMin caps the sleep at the longest answer should that clock have
    // been set back.
    if (left > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(qMin<qint64>(left, longestAnswerMs)));
}

ModbusConnect::ModbusConnect(QObject *parent) : QObject(parent)
{
}

ModbusConnect::~ModbusConnect()
{
    close();
}

ModbusConnect *ModbusConnect::instance()
{
    static ModbusConnect line;
    return &line;
}

quint16 ModbusConnect::crc16(const quint8 *data, quint16 count)
{
    quint8 crcHi = 0xFF;
    quint8 crcLo = 0xFF;
    for (quint16 i = 0; data && i < count; ++i) {
        // For the single byte 00 the index is FF, crcHi becomes FF ^ 40 = BF and crcLo 40, so the
        // result is 0xBF40 and a frame carries BF, then 40. A null pointer or a count of 0 gives
        // the start value 0xFFFF.
        const quint8 index = crcHi ^ data[i];
        crcHi = crcLo ^ crcTables.hi[index];
        crcLo = crcTables.lo[index];
    }
    return quint16(crcHi << 8 | crcLo);
}

bool ModbusConnect::open(int port, const QString &settings)
{
    QMutexLocker locker(&m_fdMutex);
    // The settings are not looked at in this case either: to change the baud rate or the port,
    // close the line first.
    if (m_fd >= 0) {
        if (port != m_port)
            qCWarning(lcModbus, "Modbus line COM%d is open; COM%d ignored", m_port, port);
        return true;
    }
    if (port < 1) {
        qCWarning(lcModbus, "Modbus line: no port COM%d", port);
        return false;
    }
    const QString name = QStringLiteral("COM%1").arg(port);
    QStringList problems;
    const SerialSettings serial = SerialSettings::fromText(settings, &problems);
    for (const QString &p : problems)
        qCWarning(lcModbus, "%s: %s in \"%s\" is not valid, kept as before", qPrintable(name), qPrintable(p),
                  qPrintable(settings));

    const std::string path = serialPortPath(port);
    QString problem;
    const int fd = serial.openLine(path, &problem);
    if (fd < 0) {
        qCWarning(lcModbus, "%s: %s (\"%s\")", qPrintable(name), qPrintable(problem), qPrintable(settings));
        return false;
    }
    // The members change only after a successful open, so a failure leaves the line closed with
    // port 0.
    m_fd = fd;
    m_port = port;
    m_serial = serial;
    return true;
}

void ModbusConnect::close()
{
    QMutexLocker locker(&m_fdMutex);
    closeLocked();
}

void ModbusConnect::closeLocked()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_port = 0;
}

bool ModbusConnect::isOpen() const
{
    QMutexLocker locker(&m_fdMutex);
    return m_fd >= 0;
}

int ModbusConnect::port() const
{
    QMutexLocker locker(&m_fdMutex);
    return m_port;
}

SerialSettings ModbusConnect::serialSettings() const
{
    QMutexLocker locker(&m_fdMutex);
    return m_serial;
}

int ModbusConnect::write(int count, const char *bytes)
{
    QMutexLocker locker(&m_fdMutex);
    if (m_fd < 0 || count < 0 || (count > 0 && !bytes))
        return -1;
    ::tcflush(m_fd, TCIFLUSH);
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    while (done < count) {
        const ssize_t w = ::write(m_fd, bytes + done, size_t(count - done));
        if (w > 0) {
            done += int(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN)
            break;
        // Reached when the output buffer is full: the loop polls for room until the 1000 ms,
        // shared by all partial writes, have run out.
        const qint64 left = remainingMs(clock, WriteTimeoutMs);
        if (left <= 0)
            break;
        pollfd p{m_fd, POLLOUT, 0};
        ::poll(&p, 1, int(left));
    }
    if (done < count) {
        qCWarning(lcModbus, "COM%d: %d of %d bytes written", m_port, done, count);
        return -1;
    }
    ::tcdrain(m_fd);
    return done;
}

int ModbusConnect::read(unsigned size, char *buffer, int waitMs)
{
    QMutexLocker locker(&m_fdMutex);
    if (!buffer || size == 0)
        return -1;
    // Set before the line is checked, so a caller finds an empty string even when the line is
    // closed. A size of 1 has room for the NUL alone and counts as a failure.
    buffer[0] = 0;
    if (m_fd < 0 || size < 2)
        return -1;
    const int most = int(qMin<unsigned>(size - 1, 1u << 20));
    const qint64 wait = qMax(0, waitMs);
    // Once bytes flow, a pause as long as the wait ends the reply; the whole
    // read never takes longer than the wait plus the time the buffer's bytes
    // need on the line (rounded up), so a trickling line cannot hold it.
    const qint64 limitMs = wait + (qint64(most) * characterMicroseconds(m_serial) + 999) / 1000;
    // For 255 bytes of 10 bits each at 9600 baud, a wait of 100 ms gives a limit of 100 + 266 =
    // 366 ms.
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    while (n < most) {
        const qint64 timeout = n == 0 ? remainingMs(clock, wait) : qMin(wait, remainingMs(clock, limitMs));
        pollfd p{m_fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(timeout));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(p.revents & POLLIN))
            break; // quiet for the wait, or the line is gone
        const ssize_t r = ::read(m_fd, buffer + n, size_t(most - n));
        if (r > 0)
            n += int(r);
        else if (!(r < 0 && (errno == EINTR || errno == EAGAIN)))
            break;
    }
    buffer[n] = 0;
    return n > 0 ? n : -1;
}
