#include "lasers/RKeywordLaser.h"

#include "lasers/TLaserUVPara.h"

RKeywordLaser::RKeywordLaser(const Model &model) : UvSerialLaser(model.name, false, 95), m_model(model)
{
}

RKeywordLaser::~RKeywordLaser() = default;

bool RKeywordLaser::configure(const TLaserUVPara &para, int port, QString settings)
{
    if (para.type != m_model.recordType)
        return false;
    m_link.configure(port, settings);
    return true;
}

bool RKeywordLaser::setLaserIndex(bool second)
{
    return m_model.takesLaserIndex && UvSerialLaser::setLaserIndex(second);
}

const char *RKeywordLaser::modelName() const
{
    return m_model.name;
}

LaserTextLink::Reply RKeywordLaser::exchange(const std::string &command)
{
    // On a closed port a model that does not check it writes into nothing:
    // the link sends nothing, and no reply comes either way.
    LaserTextLink::Reply reply = m_link.exchange(QByteArray::fromStdString(command), m_model.waitMs);
    reply.ok = reply.count > 0;
    return reply;
}
