/*
 * Controls the laser with binary frames addressed by a group and a command byte, each closed by a
 * 16-bit sum. The setters and queries go through send, which builds the frame and hands it to
 * exchangeFrame; validReply holds the rules for accepting an answer. With m_external set, setPower
 * and setFrequency go to the card's PWM instead, using the values they have just remembered.
 * readStatus keeps querying after a failure and reports it at the end.
 */
#include "lasers/LASER_YPP_GN_20.h"

#include "lasers/TLaserStatus.h"
#include "lasers/TLaserUVPara.h"

#include <cmath>

namespace {

// These three values are the group byte at index 1 of a frame.
constexpr quint8 general = 0x46;
constexpr quint8 powerGroup = 0x41;
constexpr quint8 diodeGroup = 0x00;

} // namespace

LASER_YPP_GN_20::LASER_YPP_GN_20() : ByteFrameLaser("LASER_YPP_GN_20", LASER_YPP_GN_20Para::Type, std::string(), 95)
{
}

QByteArray LASER_YPP_GN_20::frame(quint8 group, quint8 command, quint8 d4, quint8 d5, quint8 d6)
{
    // Summed as int, because three bytes can reach 765 and need the second sum byte. Power 50 has
    // the data 09 32 00, sum 3B, and goes out as 55 41 70 03 09 32 00 3B 00.
    const int sum = d4 + d5 + d6;
    const char bytes[] = {'\x55', char(group), char(command), '\x03', char(d4), char(d5), char(d6),
                          char(sum & 0xFF), char(sum >> 8)};
    return QByteArray(bytes, int(sizeof bytes));
}

bool LASER_YPP_GN_20::validReply(const QByteArray &request, const QByteArray &reply)
{
    // Plain char may be signed; without the cast a byte such as 0x90 would compare and add as a
    // negative number.
    const auto at = [&](int i) { return quint8(reply.at(i)); };
    // The size tests come first to keep the indexes in range. The total is four leading bytes, the
    // counted data and two sum bytes: a count of 3 needs exactly 9 bytes.
    if (request.size() < 3 || reply.size() < 6 || at(0) != 0x55 || reply.at(1) != request.at(1)
        || reply.at(2) != request.at(2) || reply.size() != 4 + at(3) + 2)
        return false;
    int sum = 0;
    // The length check above keeps this loop inside the data. At most 255 bytes of 255 add up to
    // 65025, which fits the two sum bytes.
    for (int i = 4; i < 4 + at(3); ++i)
        sum += at(i);
    return at(reply.size() - 2) == quint8(sum & 0xFF) && at(reply.size() - 1) == quint8(sum >> 8);
}

bool LASER_YPP_GN_20::frameValid(const QByteArray &request, const QByteArray &reply) const
{
    return validReply(request, reply);
}

LaserTextLink::Reply LASER_YPP_GN_20::send(quint8 group, quint8 command, quint8 d4, quint8 d5, quint8 d6)
{
    return exchangeFrame(frame(group, command, d4, d5, d6));
}

bool LASER_YPP_GN_20::setDiode(bool on)
{
    return send(diodeGroup, 0x84, 0, on ? 1 : 0).ok;
}

bool LASER_YPP_GN_20::setQSwitch(bool on)
{
    return send(general, 0x2D, 0, on ? 1 : 0).ok;
}

bool LASER_YPP_GN_20::setShutter(bool open)
{
    return send(general, 0x32, 0, open ? 1 : 0).ok;
}

bool LASER_YPP_GN_20::setTriggerMode(bool external)
{
    // Stored before the frame is sent, so the route for power and frequency changes even if no
    // reply comes.
    m_external = external;
    return send(general, 0x2B, 0, 1).ok;
}

bool LASER_YPP_GN_20::setPower(double percent)
{
    if (std::isnan(percent))
        return false;
    const int p = int(qBound(0.0, percent, 99.0));
    m_power = p;
    if (m_external)
        return sendRememberedPwm();
    // With p at most 99, the high byte is always 0.
    return send(powerGroup, 0x70, 0x09, quint8(p), quint8(p >> 8)).ok;
}

bool LASER_YPP_GN_20::setFrequency(int hertz)
{
    m_frequency = qBound(400000, hertz, 1000000);
    if (m_external)
        return sendRememberedPwm();
    const int kHz = hertz / 1000;
    // Low byte first: 500 kHz is 0x01F4 and goes out as F4 01.
    return send(general, 0x20, quint8(kHz), quint8(kHz >> 8), 0).ok;
}

int LASER_YPP_GN_20::getFrequency()
{
    const LaserTextLink::Reply reply = send(general, 0x1F);
    // Byte 5 is the low half and byte 6 the high half: F4 01 gives 1 * 256 + 244 = 500.
    return replyByte(reply, 6) * 256 + replyByte(reply, 5);
}

double LASER_YPP_GN_20::getPower()
{
    // Read as a signed byte: 0xFF gives -1, not 255.
    return qint8(replyByte(send(powerGroup, 0x7F), 9));
}

int LASER_YPP_GN_20::getErrorStatus()
{
    return qint8(replyByte(send(general, 0x34), 5));
}

quint8 LASER_YPP_GN_20::state(bool *ok)
{
    const LaserTextLink::Reply reply = send(general, 0x5D);
    *ok = reply.ok;
    return replyByte(reply, 5);
}

bool LASER_YPP_GN_20::readStatus(TLaserStatus &status, int mask)
{
    // A field whose query got no valid reply keeps its value, and the read fails.
    bool ok = true;
    bool answered = false;
    if (mask & TLaserStatus::Diode)
        status.dio = 0;
    if (mask & TLaserStatus::QSwitch) {
        // Q-switch and shutter each ask for the state anew, so a mask with both costs two
        // exchanges.
        const quint8 s = state(&answered);
        if (answered)
            status.qsw = s >= 0x20 ? 1 : 0;
        ok = ok && answered;
    }
    if (mask & TLaserStatus::Shutter) {
        const quint8 s = state(&answered);
        if (answered)
            status.sht = s >= 0x40 ? 1 : 0;
        ok = ok && answered;
    }
    if (mask & TLaserStatus::External)
        status.ext = m_external ? 0 : 1;
    if (mask & TLaserStatus::Frequency) {
        const LaserTextLink::Reply reply = send(general, 0x1F);
        // The laser answers in kHz and prf is in Hz, hence the factor 1000 that getFrequency does
        // not apply.
        if (reply.ok)
            status.prf = (replyByte(reply, 6) * 256 + replyByte(reply, 5)) * 1000;
        ok = ok && reply.ok;
    }
    if (mask & TLaserStatus::Power) {
        const LaserTextLink::Reply reply = send(powerGroup, 0x7F);
        if (reply.ok)
            status.pwf = qint8(replyByte(reply, 9));
        ok = ok && reply.ok;
    }
    return ok;
}

bool LASER_YPP_GN_20::setCurrent(double)
{
    return true;
}

double LASER_YPP_GN_20::getCurrent()
{
    return 1.0;
}

double LASER_YPP_GN_20::getTemperature()
{
    return 0.0;
}
