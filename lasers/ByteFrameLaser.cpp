/*
 * Sends binary frames over the text link and turns what arrives into a checked reply of bounded
 * length, which is then read with replyByte.
 */
#include "lasers/ByteFrameLaser.h"

#include "lasers/TLaserUVPara.h"

#include <cstring>

ByteFrameLaser::ByteFrameLaser(const char *name, int recordType, const std::string &lockName, int power)
    : UvSerialLaser(lockName, false, power), m_name(name), m_recordType(recordType)
{
}

ByteFrameLaser::~ByteFrameLaser() = default;

bool ByteFrameLaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

quint8 ByteFrameLaser::replyByte(const LaserTextLink::Reply &reply, int index)
{
    if (index < 0 || index >= reply.count || index >= int(sizeof reply.text))
        return 0;
    // The cast keeps bytes above 127 from turning negative where char is signed.
    return quint8(reply.text[index]);
}

LaserTextLink::Reply ByteFrameLaser::exchangeFrame(const QByteArray &frame, int keep)
{
    LaserTextLink::Reply reply = m_link.exchange(frame, replyWaitMs);
    // The check sees the reply before it is cut to keep, so a model can test its full length and
    // check byte.
    if (reply.count > 0 && !frameValid(frame, QByteArray(reply.text, reply.count))) {
        reply.count = 0;
        reply.setCommunicationError();
        m_link.rejectLast();
    }
    // One byte less than the buffer, so a cut reply still ends in a zero. With keep = 4 and 10
    // bytes received, bytes 4 onwards are zeroed and count becomes 4.
    keep = qBound(0, keep, int(sizeof reply.text) - 1);
    if (reply.count > keep) {
        std::memset(reply.text + keep, 0, sizeof reply.text - size_t(keep));
        reply.count = keep;
    }
    reply.ok = reply.count > 0;
    return reply;
}

bool ByteFrameLaser::frameValid(const QByteArray &, const QByteArray &reply) const
{
    return !reply.isEmpty();
}

LaserTextLink::Reply ByteFrameLaser::exchange(const std::string &frame)
{
    return exchangeFrame(QByteArray(frame.data(), int(frame.size())));
}
