/*
 * Controls a laser through numbered registers. write and read build their bytes with frame and
 * pass them to request, where exchangeFrame carries them and a failure leads to reportNoData;
 * frameValid supplies validReply as the test of a reply. m_channel, set by reserved37, steers
 * setCurrent, setDiode and the current readings. m_external moves power and frequency from the
 * laser's registers to the card PWM, and readStatus then reports the remembered values for them.
 */
#include "lasers/LASER_AIO_DSH355.h"

#include "common/TMessageBox.h"
#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>

namespace {

// Whether a "激光器没有接收到数据！" box is queued or on screen: misses meanwhile
// (a sequence of commands to a laser that is off) add no second one.
std::atomic<bool> noDataBoxPending{false};

// Expected reply lengths in characters, CR included.
constexpr int powerReply = 16;
constexpr int frequencyReply = 10;
constexpr int currentReply = 6;
constexpr int switchReply = 8;
// A read reply is 4 leading bytes, the data and a 2-byte sum, two characters each, and CR: (4 + 1
// + 2) * 2 + 1 = 15. Each further data byte adds two characters.
constexpr int byteRead = 15;
constexpr int wordRead = 17;
constexpr int frequencyRead = 19;

constexpr int valueOffset = 8; // text position of a read reply's first data byte

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

LASER_AIO_DSH355::LASER_AIO_DSH355() : ByteFrameLaser("LASER_AIO_DSH355", AIOSDH355Para::Type, std::string(), 0)
{
}

// Builds the text of a request. Setting 50 percent power, frame(0, 0, 0x55, 500, 2), gives the
// bytes 00 02 00 55 01 F4; they add up to 0x014C, so the text is 0002005501F4014C and CR. A read
// carries no data: 010000550056 and CR asks for the same register.
QByteArray LASER_AIO_DSH355::frame(quint8 function, quint8 channel, quint8 reg, quint32 data, int dataBytes)
{
    // A quint32 has four bytes; a larger count would shift past its width, which C++ leaves
    // undefined.
    dataBytes = qBound(0, dataBytes, 4);
    QByteArray bytes;
    bytes.append(char(function)).append(char(dataBytes)).append(char(channel)).append(char(reg));
    for (int i = dataBytes - 1; i >= 0; --i)
        bytes.append(char((data >> (8 * i)) & 0xFF));
    quint16 sum = 0;
    for (const char b : bytes)
        sum = quint16(sum + quint8(b));
    bytes.append(char(sum >> 8)).append(char(sum & 0xFF));
    return bytes.toHex().toUpper() + '\r';
}

quint32 LASER_AIO_DSH355::replyValue(const LaserTextLink::Reply &reply, int dataBytes)
{
    quint32 value = 0;
    for (int i = 0; i < dataBytes; ++i) {
        const int at = valueOffset + 2 * i;
        if (at + 1 >= reply.count || at + 1 >= int(sizeof reply.text))
            break;
        const int hi = hexDigit(reply.text[at]);
        const int lo = hexDigit(reply.text[at + 1]);
        // Each pair moves the earlier ones up a byte: 01F4 gives 1, then 1 * 256 + 244 = 500.
        value = (value << 8) | quint32(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
    }
    return value;
}

bool LASER_AIO_DSH355::validReply(const QByteArray &request, const QByteArray &reply)
{
    const QByteArray asked = QByteArray::fromHex(request.left(request.size() - 1));
    if (asked.size() < 6 || !LaserTextLink::isOneLine(reply, "\r") || reply.size() % 2 != 1)
        return false;
    const QByteArray digits = reply.left(reply.size() - 1);
    // Needed before the conversion because QByteArray::fromHex skips characters that are not hex,
    // so a garbled reply could otherwise shrink to a plausible one.
    for (const char c : digits)
        if (hexDigit(c) < 0)
            return false;
    const QByteArray bytes = QByteArray::fromHex(digits);
    // The frame must be as long as its own count byte says; six bytes are the least, with no data
    // at all.
    if (bytes.size() < 6 || bytes.size() != 6 + quint8(bytes.at(1)))
        return false;
    quint16 sum = 0;
    for (int i = 0; i < bytes.size() - 2; ++i)
        sum = quint16(sum + quint8(bytes.at(i)));
    if (quint8(bytes.at(bytes.size() - 2)) != quint8(sum >> 8) || quint8(bytes.at(bytes.size() - 1)) != quint8(sum))
        return false;
    if (asked.at(0) == 0x00)
        return bytes == asked; // a write is echoed
    // The count must differ from the request's 0, so a read request merely echoed back is not
    // taken for an answer.
    return bytes.at(0) == 0x01 && bytes.at(2) == asked.at(2) && bytes.at(3) == asked.at(3) && bytes.at(1) > 0;
}

bool LASER_AIO_DSH355::frameValid(const QByteArray &request, const QByteArray &reply) const
{
    return validReply(request, reply);
}

LaserTextLink::Reply LASER_AIO_DSH355::request(const QByteArray &frame, int expectedLength)
{
    if (frame.isEmpty())
        return LaserTextLink::Reply();
    const LaserTextLink::Reply reply = exchangeFrame(frame, expectedLength);
    if (!reply.ok)
        reportNoData();
    return reply;
}

void LASER_AIO_DSH355::reportNoData()
{
    // Never a box inside the call: a modal one here would run the operator's
    // input (or wait for the GUI thread on a worker) in the middle of a
    // command. The box is queued on the GUI thread and opens once the call
    // has returned to the event loop.
    bool idle = false;
    // The exchange lets one caller through even when several threads miss at once; the others
    // return without a box.
    if (!noDataBoxPending.compare_exchange_strong(idle, true))
        return;
    auto *box = new TMessageBox(QString(), QCoreApplication::translate("LASER_AIO_DSH355", "激光器没有接收到数据！"));
    // Clears the flag when the box object is destroyed; without this no later miss would be shown.
    QObject::connect(box, &QObject::destroyed, [] { noDataBoxPending = false; });
    box->postWarning(false);
}

bool LASER_AIO_DSH355::write(quint8 reg, quint32 value, int dataBytes, int expectedLength, quint8 channel)
{
    return request(frame(0x00, channel, reg, value, dataBytes), expectedLength).ok;
}

bool LASER_AIO_DSH355::read(quint8 reg, int dataBytes, int expectedLength, quint32 *value, quint8 channel)
{
    const LaserTextLink::Reply reply = request(frame(0x01, channel, reg, 0, 0), expectedLength);
    // Left alone on failure, which is what lets readOr0 return its 0 and readStatus keep a field
    // as it was.
    if (reply.ok)
        *value = replyValue(reply, dataBytes);
    return reply.ok;
}

quint32 LASER_AIO_DSH355::readOr0(quint8 reg, int dataBytes, int expectedLength, quint8 channel)
{
    quint32 value = 0;
    read(reg, dataBytes, expectedLength, &value, channel);
    return value;
}

bool LASER_AIO_DSH355::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    // Below 10 is raised to 10 and fractions are dropped: 5 becomes 10, while 45.7 becomes 45 and
    // goes out in tenths as 450.
    m_power = int(qBound(10.0, percent, 100.0));
    if (m_external)
        return sendRememberedPwm();
    return write(Power, quint32(m_power * 10), 2, powerReply);
}

bool LASER_AIO_DSH355::setFrequency(int hertz)
{
    m_frequency = hertz;
    if (m_external)
        return sendRememberedPwm();
    // The upper limit, 0x1E8480, fits the three data bytes; m_frequency keeps the value as given.
    return write(Frequency, quint32(qBound(0, hertz, 2000000)), 3, frequencyReply);
}

bool LASER_AIO_DSH355::setCurrent(double amperes)
{
    if (std::isnan(amperes))
        return false;
    const double a = qBound(0.0, amperes, 100.0);
    // Read once, so the command and the stored setpoint belong to the same channel even if
    // reserved37 runs on another thread meanwhile.
    const int channel = m_channel;
    const bool done = write(CurrentSetpoint, quint32(a * 100), 2, currentReply, quint8(channel));
    // Kept whether or not the laser answered; the command carried hundredths, 12.5 A as 1250.
    m_setpoint[channel] = a;
    return done;
}

double LASER_AIO_DSH355::currentSetpoint(int channel) const
{
    return channel >= 0 && channel < 3 ? m_setpoint[channel].load() : 0.0;
}

bool LASER_AIO_DSH355::setDiode(bool on)
{
    return write(Diode, on ? 1 : 0, 1, switchReply, quint8(m_channel.load()));
}

bool LASER_AIO_DSH355::setShutter(bool open)
{
    return write(Shutter, open ? 1 : 0, 1, switchReply);
}

bool LASER_AIO_DSH355::setTriggerMode(bool external)
{
    // Stored before the write and kept if that fails, so with external true the next setPower or
    // setFrequency already goes through the card PWM.
    m_external = external;
    write(ExternalTrigger, external ? 1 : 0, 1, switchReply);
    return false;
}

bool LASER_AIO_DSH355::setPC(bool on)
{
    return write(PulseController, on ? 1 : 0, 1, switchReply);
}

bool LASER_AIO_DSH355::setAOM(bool on)
{
    return write(Aom, on ? 1 : 0, 1, switchReply);
}

bool LASER_AIO_DSH355::setQSwitch(bool)
{
    return true;
}

bool LASER_AIO_DSH355::getDiodeState()
{
    return readOr0(Diode, 1, byteRead) != 0;
}

double LASER_AIO_DSH355::getCurrent()
{
    return readOr0(CurrentReading, 2, wordRead, quint8(m_channel.load())) / 100.0;
}

double LASER_AIO_DSH355::getPower()
{
    return readOr0(Power, 2, wordRead) / 10.0;
}

int LASER_AIO_DSH355::getFrequency()
{
    return int(readOr0(Frequency, 3, frequencyRead)); // three bytes: always within int
}

double LASER_AIO_DSH355::getTemperature()
{
    return 0.0;
}

bool LASER_AIO_DSH355::reserved37(int channel)
{
    if (channel < 0 || channel > 2)
        return false; // the laser has three channels; another would address no setpoint
    // Nothing is sent; the next setCurrent, setDiode, getCurrent and current part of readStatus
    // put this channel into their requests.
    m_channel = channel;
    return true;
}

bool LASER_AIO_DSH355::readStatus(TLaserStatus &status, int mask)
{
    // Each field from its own reply; the first read without one ends the
    // status read and leaves its field as it was.
    quint32 v = 0;
    if (mask & TLaserStatus::Diode) {
        if (!read(Diode, 1, byteRead, &v))
            return false;
        status.dio = v != 0 ? 1 : 0;
    }
    // The field names do not tell the source: qsw comes from PulseController and ext from Aom, not
    // from m_external.
    const struct {
        int bit;
        Register reg;
        int TLaserStatus::*field;
    } states[] = {
        {TLaserStatus::QSwitch, PulseController, &TLaserStatus::qsw},
        {TLaserStatus::Shutter, Shutter, &TLaserStatus::sht},
        {TLaserStatus::External, Aom, &TLaserStatus::ext},
    };
    for (const auto &s : states) {
        if (!(mask & s.bit))
            continue;
        if (!read(s.reg, 1, byteRead, &v))
            return false;
        status.*s.field = int(v);
    }
    if (mask & TLaserStatus::Frequency) {
        if (m_external)
            status.prf = m_frequency.load();
        else if (read(Frequency, 3, frequencyRead, &v))
            status.prf = int(v);
        else
            return false;
    }
    if (mask & TLaserStatus::Power) {
        if (m_external)
            status.pwf = m_power.load();
        else if (read(Power, 2, wordRead, &v))
            status.pwf = int(v / 10.0);
        else
            return false;
    }
    if (mask & (TLaserStatus::Current | TLaserStatus::Current2)) {
        const int channel = m_channel;
        if (!read(CurrentReading, 2, wordRead, &v, quint8(channel)))
            return false;
        const double measured = v / 100.0;
        status.ia = measured;
        // Channels 1 and 2 both look at the setpoint of channel 1 to tell whether one was set.
        const double setpoint = channel == 0 ? m_setpoint[0].load() : m_setpoint[1].load();
        // Without a setpoint the measured current stands in for it: a reading of 19.87 A gives
        // 19.87 in both fields, but after setCurrent(20) on channel 0 is becomes 20.
        status.is = setpoint <= 0 ? measured : m_setpoint[channel].load();
    }
    return true;
}
