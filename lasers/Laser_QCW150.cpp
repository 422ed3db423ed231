/*
 * Drives a laser over a serial descriptor of its own. The setters store their values and call
 * sendParameters, which puts all three into one frame; frame builds the bytes, lineText turns them
 * into hex text and writeLocked sends it. Only setGate goes on to readReplyLocked and judges an
 * answer. Calls that touch the descriptor or the stored values take m_mutex, and sendParameters
 * and the helpers ending in Locked rely on their caller holding it.
 */
#include "lasers/Laser_QCW150.h"

#include "common/SerialPortPath.h"
#include "lasers/ModbusConnect.h"
#include "lasers/SerialSettings.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QtEndian>
#include <QCoreApplication>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

int truncated(double value)
{
    // The bounds lie one outside the int range because the cast drops the fraction: 2147483647.9
    // still fits and gives 2147483647. NaN fails the comparison too and becomes 0; casting such
    // values directly would be undefined.
    if (!(value > std::numeric_limits<int>::min() - 1.0 && value < std::numeric_limits<int>::max() + 1.0))
        return std::isnan(value) ? 0 : value < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return int(value);
}

int remaining(const QElapsedTimer &clock)
{
    // Clamped at 0 because poll takes a negative time-out as no limit; 120 ms into a write or read
    // this gives 180.
    return int(std::max<qint64>(0, Laser_QCW150::TimeoutMs - clock.elapsed()));
}

} // namespace

Laser_QCW150::Laser_QCW150() = default;

Laser_QCW150::~Laser_QCW150()
{
    QMutexLocker lock(&m_mutex);
    closeLocked();
}

quint16 Laser_QCW150::crc16(const char *data, int size)
{
    // The Modbus line's tables give the CRC with its bytes swapped for RTU frames.
    return qbswap(ModbusConnect::crc16(reinterpret_cast<const quint8 *>(data), quint16(size)));
}

QByteArray Laser_QCW150::frame(quint8 command, const QByteArray &data)
{
    QByteArray bytes("\xFE\xFE\xFE\x68\xFF\xFF", 6);
    bytes.append(char(command)).append('\0');
    bytes.append(char((data.size() >> 8) & 0xFF)).append(char(data.size() & 0xFF));
    bytes.append(data);
    // The CRC skips the lead bytes FE FE FE 68 and starts at the address, and it is taken before
    // its own bytes and the closing 55 are appended. Without data the frame is 13 bytes long,
    // which lineText makes 27 characters.
    const quint16 crc = crc16(bytes.constData() + 4, bytes.size() - 4);
    bytes.append(char(crc >> 8)).append(char(crc & 0xFF));
    return bytes.append('\x55');
}

QByteArray Laser_QCW150::lineText(const QByteArray &frame)
{
    return frame.toHex().toUpper() + '\r';
}

QByteArray Laser_QCW150::parameterData(double frequency, double duty, double power)
{
    QByteArray data(12, '\0');
    const float values[3] = {float(frequency), float(duty), float(power)};
    for (int i = 0; i < 3; ++i) {
        // Copies the float's bit pattern instead of converting its value: 1000 is 0x447A0000 and
        // goes out as 44 7A 00 00.
        quint32 bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        qToBigEndian(bits, data.data() + 4 * i);
    }
    return data;
}

bool Laser_QCW150::connect(const QString &connectInfo)
{
    QMutexLocker lock(&m_mutex);
    // The earlier line is given up even if the new name proves unusable, so after a failed connect
    // the handle is -1 and the setters return false.
    closeLocked();
    // Only serial port names: the text comes from the settings and must not
    // open anything else.
    const std::string path = serialPortPath(connectInfo.toLocal8Bit().toStdString());
    if (!path.empty()) {
        SerialSettings line;
        line.baudRate = 9600;
        line.parity = SerialSettings::NoParity;
        line.dataBits = 8;
        line.stopBits = 1;
        QString problem;
        m_handle = line.openLine(path, &problem);
        if (m_handle < 0 && !problem.isEmpty())
            qDebug().noquote() << "QCW150:" << problem;
    }
    if (m_handle < 0) {
        qInfo().noquote() << QCoreApplication::translate("Laser_QCW150", "QCW150 连接失败 ");
        return false;
    }
    qInfo().noquote() << QCoreApplication::translate("Laser_QCW150", "QCW150 连接成功 ");
    return true;
}

bool Laser_QCW150::isConnected()
{
    QMutexLocker lock(&m_mutex);
    return m_handle >= 0;
}

QByteArray Laser_QCW150::lastReply()
{
    QMutexLocker lock(&m_mutex);
    return m_lastReply;
}

bool Laser_QCW150::setGate(bool open)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle < 0)
        return false;
    // Cleared before the write, so a failed send leaves an empty reply instead of the previous
    // gate command's.
    m_lastReply.clear();
    if (!writeLocked(lineText(frame(open ? 0x61 : 0x62)))) {
        qInfo().noquote() << QCoreApplication::translate("Laser_QCW150", "打开光闸失败 ");
        return false;
    }
    const QByteArray reply = readReplyLocked();
    m_lastReply = reply;
    // Two hex characters make one byte, so indexes 12 and 13 are byte 6, where a sent frame has
    // its command. The size test comes first because a reply cut short by the time-out may not
    // reach that far.
    return reply.size() >= 14 && reply.at(12) == 'E' && reply.at(13) == '1';
}

bool Laser_QCW150::setFreq(double frequency)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle < 0)
        return false;
    // Stored before sending: if the write fails, the new value stays and goes out with the next
    // parameter frame. While disconnected, nothing is stored.
    m_frequency = frequency;
    return sendParameters();
}

bool Laser_QCW150::setPower(double power)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle < 0)
        return false;
    m_power = power;
    return sendParameters();
}

bool Laser_QCW150::setDuty(double duty)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle < 0)
        return false;
    m_duty = duty;
    return sendParameters();
}

bool Laser_QCW150::setFpd(double frequency, double power, double duty)
{
    QMutexLocker lock(&m_mutex);
    if (m_handle < 0)
        return false;
    // Zero is stored like a positive value. setFpd(-1, 40, -1) changes only the power, and the
    // frame still carries the stored frequency and duty.
    if (!(frequency < 0))
        m_frequency = frequency;
    if (!(power < 0))
        m_power = power;
    if (!(duty < 0))
        m_duty = duty;
    return sendParameters();
}

int Laser_QCW150::freq()
{
    QMutexLocker lock(&m_mutex);
    return truncated(m_frequency);
}

int Laser_QCW150::power()
{
    QMutexLocker lock(&m_mutex);
    return truncated(m_power);
}

int Laser_QCW150::duty()
{
    QMutexLocker lock(&m_mutex);
    return truncated(m_duty);
}

// The laser does not answer parameter frames: a frame that left is success.
bool Laser_QCW150::sendParameters()
{
    if (writeLocked(lineText(frame(0x60, parameterData(m_frequency, m_duty, m_power)))))
        return true;
    qInfo().noquote() << QCoreApplication::translate("Laser_QCW150", "设置功率或频率失败 ");
    return false;
}

void Laser_QCW150::closeLocked()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

bool Laser_QCW150::writeLocked(const QByteArray &text)
{
    // A late answer to an earlier frame must not pass for this one's.
    ::tcflush(m_handle, TCIFLUSH);
    // One clock covers all partial writes, so progress does not renew the 300 ms.
    QElapsedTimer clock;
    clock.start();
    int written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(m_handle, text.constData() + written, size_t(text.size() - written));
        if (n > 0) {
            written += int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const int left = remaining(clock);
        if (left == 0)
            return false;
        pollfd p{m_handle, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    ::tcdrain(m_handle);
    return true;
}

// What arrives within the read time-out, up to the reply's CR or the most a
// reply read takes. Bytes after the CR are dropped, as the next write's
// flush would drop them.
QByteArray Laser_QCW150::readReplyLocked()
{
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    char buffer[MaxReplyBytes];
    while (reply.size() < MaxReplyBytes && !reply.endsWith('\r')) {
        const int left = remaining(clock);
        if (left == 0)
            break;
        pollfd p{m_handle, POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || (p.revents & (POLLERR | POLLNVAL)))
            break;
        const ssize_t n = ::read(m_handle, buffer, size_t(MaxReplyBytes - reply.size()));
        if (n > 0) {
            const int cr = int(QByteArray::fromRawData(buffer, int(n)).indexOf('\r'));
            // Cutting right after the CR lets the loop's endsWith test see it even when more bytes
            // came in the same read.
            reply.append(buffer, cr >= 0 ? cr + 1 : int(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            break;
        }
    }
    return reply;
}
