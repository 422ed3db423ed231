/*
 * Turns a register read or write into one locked request and reply on the shared Modbus line.
 * readRegister and writeRegister build a frame with request and give exchange the expected length
 * and a check to run on the reply. exchange then takes the line, waits out an earlier miss,
 * writes, pauses and reads, and judged logs a failure on the way out. A caller gets true only
 * after the check has passed.
 */
#include "lasers/ModbusRegisterLink.h"

#include "common/KWait.h"
#include "lasers/LaserReply.h"
#include "lasers/ModbusConnect.h"

#include <QLoggingCategory>
#include <cstring>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcModbusLink, "varnok.lasers.modbus")

bool crcMatches(const quint8 *frame, int count)
{
    // Two CRC bytes need at least one byte before them, which also keeps count - 2 positive for
    // crc16.
    if (count < 3)
        return false;
    const quint16 crc = ModbusConnect::crc16(frame, quint16(count - 2));
    return frame[count - 2] == quint8(crc >> 8) && frame[count - 1] == quint8(crc & 0xFF);
}

QByteArray hex(const char *bytes, int count)
{
    return QByteArray(bytes, qBound(0, count, 16)).toHex(' ') + (count > 16 ? " ..." : "");
}

} // namespace

QByteArray ModbusRegisterLink::request(quint8 slave, Function function, quint16 reg, quint16 value)
{
    quint8 frame[8] = {slave, quint8(function), quint8(reg >> 8), quint8(reg & 0xFF), quint8(value >> 8),
                       quint8(value & 0xFF), 0, 0};
    const quint16 crc = ModbusConnect::crc16(frame, 6);
    frame[6] = quint8(crc >> 8);
    frame[7] = quint8(crc & 0xFF);
    return QByteArray(reinterpret_cast<const char *>(frame), 8);
}

bool ModbusRegisterLink::readReply(const char *reply, int count, quint8 slave, quint16 *value)
{
    const auto *frame = reinterpret_cast<const quint8 *>(reply);
    if (!reply || count != 7 || frame[0] != slave || frame[1] != ReadHoldingRegisters || frame[2] != 2
        || !crcMatches(frame, count))
        return false;
    // Bytes 0x01 0xF4 give 500; with a null value the frame is only validated.
    if (value)
        *value = quint16(frame[3] << 8 | frame[4]);
    return true;
}

bool ModbusRegisterLink::exchange(const QByteArray &request, int expected, const ReplyCheck &check) const
{
    // The register is taken back out of the frame for the log; the quint8 casts keep a byte such
    // as 0xF0 from being sign-extended.
    quint16 reg = quint16(quint8(request.at(2)) << 8 | quint8(request.at(3)));
    char reply[ReplyBufferSize];
    reply[0] = 0;
    ModbusConnect *line = ModbusConnect::instance();
    if (!line->exchangeMutex()->tryLock(LaserReply::LockWaitMs)) {
        qCWarning(lcModbusLink, "Modbus slave %d, register 0x%04X: another exchange holds the line", m_slave, reg);
        return false;
    }
    // tryLock already owns the mutex, so the guard adopts it and releases it on each return below.
    std::unique_lock<QMutex> locker(*line->exchangeMutex(), std::adopt_lock);
    line->awaitTurnaround(TurnaroundMs);
    if (line->write(request.size(), request.constData()) < 0)
        return judged(reg, reply, -1, false);
    KWait::sleep(m_pauseMs);
    // For a 7-byte reply the limit is 9, so an overlong reply can show as a count other than 7.
    const int n = line->read(unsigned(qMin(expected + 2, ReplyBufferSize)), reply, ReplyWaitMs);
    // The length test comes first, so a check never sees a negative count or a partial frame.
    const bool valid = n == expected && check(reply, n);
    if (!valid)
        line->markMissed();
    return judged(reg, reply, n, valid);
}

bool ModbusRegisterLink::readRegister(quint16 reg, quint16 *value) const
{
    return exchange(request(m_slave, ReadHoldingRegisters, reg, 1), 7, [&](const char *reply, int n) {
        return readReply(reply, n, m_slave, value);
    });
}

bool ModbusRegisterLink::writeRegister(quint16 reg, quint16 value) const
{
    const QByteArray frame = request(m_slave, WriteSingleRegister, reg, value);
    return exchange(frame, int(frame.size()), [&](const char *reply, int n) {
        return std::memcmp(reply, frame.constData(), size_t(n)) == 0;
    });
}

bool ModbusRegisterLink::judged(quint16 reg, const char *reply, int count, bool valid) const
{
    if (valid)
        return true;
    if (count < 0)
        qCWarning(lcModbusLink, "Modbus slave %d, register 0x%04X: no reply", m_slave, reg);
    else
        qCWarning(lcModbusLink, "Modbus slave %d, register 0x%04X: not a valid reply (%s)", m_slave, reg,
                  hex(reply, count).constData());
    return false;
}
